/*
 * Tests a table of person records, the Qt item model laid over it and its TSV reader and writer.
 * Rows enter through an append buffer that becomes a row only when posted, or whole through
 * AppendRecord. A filter then hides rows without removing them, so two numberings run side by
 * side: visible rows, and table indexes that count hidden rows too. The model tests watch which
 * signals a table change brings about, and the TSV tests go through real files in a temporary
 * folder. Tests share no table: those that need one build their own, so none depends on what
 * another left behind.
 */
#include "foundation/EBadgoraError.h"
#include "persons/TPersonModel.h"
#include "persons/TPersonTable.h"
#include "persons/UPersonTsv.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

using F = TPersonField;

// The fields handed to SetFilter in the filter tests. cTitel and cRomCode are left out on purpose,
// and several tests count on text in those two not being found.
const QList<TPersonField> cSearchFields = {F::cVorname, F::cNachname, F::cExtUserID, F::cGPF1,
                                           F::cGPF2,    F::cGPF3,     F::cGPF4,      F::cGPF5};

// Fields not named here keep the defaults of TPersonRecord, and an omitted name stays empty. Tests
// that need more set the members on the returned record before they append it.
TPersonRecord Person(const QString &AExtUserID, const QString &AVorname = QString(),
                     const QString &ANachname = QString())
{
    TPersonRecord r;
    r.cExtUserID = AExtUserID;
    r.cVorname = AVorname;
    r.cNachname = ANachname;
    return r;
}

// Six persons for the search box: "müller" sits in different fields and letter cases.
void FillSearchFixture(TPersonTable &ATable)
{
    ATable.Open();
    ATable.AppendRecord(Person(QStringLiteral("U1"), QStringLiteral("Hans"), QStringLiteral("Müller")));
    // Neither name of U2 contains the search word. It can match only through cGPF2, which shows
    // that the free fields are searched as well.
    TPersonRecord schmidt = Person(QStringLiteral("U2"), QStringLiteral("Jürgen"), QStringLiteral("Schmidt"));
    schmidt.cGPF2 = QStringLiteral("müller");
    ATable.AppendRecord(schmidt);
    ATable.AppendRecord(Person(QStringLiteral("U3"), QStringLiteral("Eva"), QStringLiteral("Müllerova")));
    ATable.AppendRecord(Person(QStringLiteral("U4"), QStringLiteral("Paul"), QStringLiteral("O'Brien")));
    ATable.AppendRecord(Person(QStringLiteral("U5"), QStringLiteral("Karl"), QStringLiteral("MÜLLER")));
    // U6 carries the search word only in cTitel and cRomCode, so it must stay hidden when "müller"
    // is searched.
    TPersonRecord hidden = Person(QStringLiteral("U6"), QStringLiteral("Ida"), QStringLiteral("Lang"));
    hidden.cTitel = QStringLiteral("Müller");
    hidden.cRomCode = QStringLiteral("Müller");
    ATable.AppendRecord(hidden);
}

// Text takes a visible row, so under a filter this lists just the matching persons, in table
// order. Compare AllIDs, which ignores the filter.
QStringList VisibleIDs(const TPersonTable &ATable)
{
    QStringList ids;
    for (int row = 0; row < ATable.RowCount(); ++row)
        ids << ATable.Text(row, F::cExtUserID);
    return ids;
}

// A file holding exactly these bytes; false when it cannot be written whole.
bool WriteFile(const QString &APath, const QByteArray &ABytes)
{
    QFile out(APath);
    // Opened without the Text flag, so line ends and encoded bytes reach the disk unchanged on
    // each platform. write gives -1 on failure, which never equals the size. The file closes when
    // out goes out of scope, before the caller reads it.
    return out.open(QIODevice::WriteOnly) && out.write(ABytes) == ABytes.size();
}

// TextAt takes a table index, so the list holds hidden rows too and shows what was really stored,
// whatever filter is set.
QStringList AllIDs(const TPersonTable &ATable)
{
    QStringList ids;
    for (int i = 0; i < ATable.TotalRowCount(); ++i)
        ids << ATable.TextAt(i, F::cExtUserID);
    return ids;
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the one of the same name ending
// in _data. That one fills a table of rows, and the test body then runs once for each row,
// fetching the columns by name with QFETCH. A column name or type that differs between the two
// fails at run time, not when compiling.
class TestPersonTable : public QObject {
    Q_OBJECT

private slots:
    void fieldDefs_data();
    void fieldDefs();
    void fieldByNameIgnoresCase();

    void textsAreCutToFieldSize_data();
    void textsAreCutToFieldSize();
    void unpostedRowNeverAppears();
    void editingWithoutAppendThrows();
    void setterOfOtherTypeThrows_data();
    void setterOfOtherTypeThrows();
    void setFieldByName_data();
    void setFieldByName();

    void filter_data();
    void filter();
    void filterSearchesEachOfTheEightFields_data();
    void filterSearchesEachOfTheEightFields();
    void removeFilterShowsAllRows();
    void visibleRowsAndAllRowsAddressing();
    void postedRowUnderFilterShowsOnlyWhenItMatches();

    void findExtUserID_data();
    void findExtUserID();
    void twoRowsWithTheSameRomCode();
    void changingARowKeepsTheOthers();
    void currentRowStaysValid();

    void modelHeadersAndValues();
    void modelBulkLoadUnderBeginUpdateEmitsOneReset();
    void modelAppendOutsideUpdateEmitsRowsInserted();
    void modelRowChangeEmitsDataChanged();
    void modelFilterAndClearReset();

    void namesInAnyScriptAreShownAndFound_data();
    void namesInAnyScriptAreShownAndFound();
    void tsvRoundTripKeepsEveryField();
    void tsvReadsTheFileInItsEncoding_data();
    void tsvReadsTheFileInItsEncoding();
    void tsvMalformedLineNamesItAndKeepsEarlierRows_data();
    void tsvMalformedLineNamesItAndKeepsEarlierRows();
};

// Writes the expected field definitions down a second time, by hand, so that a changed name, size,
// label or order in the real ones shows up as a failure.
void TestPersonTable::fieldDefs_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("label");
    // The enum values go into the test table as int, because the columns are declared as int; the
    // test casts the actual value in the same way.
    const int text = int(TPersonFieldType::Text);
    const int date = int(TPersonFieldType::Date);
    const int boolean = int(TPersonFieldType::Boolean);
    struct TRow {
        const char *cName;
        int iType;
        int iSize;
        QString cLabel;
    };
    // The order matters: the position in this list becomes the expected index, so a new field must
    // be entered at its place in the enum. Only text fields have a size; the others expect 0.
    const QList<TRow> rows = {
        {"cExtUserID", text, 32, QStringLiteral("ExtUserID")},
        {"cRomCode", text, 32, QStringLiteral("RomCode")},
        {"cVorname", text, 40, QStringLiteral("Vorname")},
        {"cNachname", text, 40, QStringLiteral("Nachname")},
        {"cTitel", text, 10, QStringLiteral("Titel")},
        {"cGPF1", text, 40, QStringLiteral("Freifeld 1")},
        {"cGPF2", text, 40, QStringLiteral("Freifeld 2")},
        {"cGPF3", text, 40, QStringLiteral("Freifeld 3")},
        {"cGPF4", text, 40, QStringLiteral("Freifeld 4")},
        {"cGPF5", text, 40, QStringLiteral("Freifeld 5")},
        {"dZutrittBis", date, 0, QStringLiteral("Zutritt Bis")},
        {"dZutrittVon", date, 0, QStringLiteral("Zutritt Von")},
        {"iCurrentKeyStatus", int(TPersonFieldType::Integer), 0, QStringLiteral("Key Status")},
        {"bCurrentKeyExists", boolean, 0, QStringLiteral("Key exisitert")},
        {"bBanned", boolean, 0, QStringLiteral("Gesperrt")},
        {"bGedruckt", boolean, 0, QStringLiteral("Gedruckt")},
    };
    // Without this check a field added to the table but not to this list would simply go untested.
    QCOMPARE(rows.size(), cPersonFieldCount);
    for (int i = 0; i < rows.size(); ++i)
        QTest::newRow(rows[i].cName) << i << QString::fromLatin1(rows[i].cName) << rows[i].iType << rows[i].iSize
                                     << rows[i].cLabel;
}

// The definition is fetched by position and must name the field with that same number. Code that
// turns a TPersonField into an index, as the model tests do for columns, relies on this.
void TestPersonTable::fieldDefs()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, size);
    QFETCH(QString, label);
    const TPersonFieldDef &def = PersonFieldDefs()[std::size_t(index)];
    QCOMPARE(int(def.Field), index);
    QCOMPARE(def.cName, name);
    QCOMPARE(int(def.Type), type);
    QCOMPARE(def.iSize, size);
    QCOMPARE(def.cLabel, label);
}

void TestPersonTable::fieldByNameIgnoresCase()
{
    // Starts on a field that none of the lookups below should give, so a lookup that returns true
    // without setting its result is caught.
    TPersonField field = F::cExtUserID;
    QVERIFY(PersonFieldByName(QStringLiteral("CVORNAME"), field));
    QCOMPARE(field, F::cVorname);
    QVERIFY(PersonFieldByName(QStringLiteral("bgedruckt"), field));
    QCOMPARE(field, F::bGedruckt);
    // "Vorname" is the label, not the name. Only letter case is forgiven; the leading "c" is part
    // of the name and labels are not accepted.
    QVERIFY(!PersonFieldByName(QStringLiteral("Vorname"), field));
}

// Sizes count UTF-16 units, not bytes. In the last row 9 letters and one emoji make 9 + 2 = 11
// units for a field of 10; cutting at 10 would split the pair, so only the 9 letters stay.
void TestPersonTable::textsAreCutToFieldSize_data()
{
    QTest::addColumn<TPersonField>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    const QString x45 = QString(45, QLatin1Char('x'));
    QTest::newRow("first name of 45 keeps its first 40") << F::cVorname << x45 << x45.left(40);
    QTest::newRow("first name of 40 stays whole") << F::cVorname << x45.left(40) << x45.left(40);
    // The value has 11 characters and the tenth is a space. It is kept, so cutting does not trim.
    QTest::newRow("title of 11 keeps 10") << F::cTitel << QStringLiteral("Prof. Dr. h") << QStringLiteral("Prof. Dr. ");
    QTest::newRow("ExtUserID of 33 keeps 32") << F::cExtUserID << x45.left(33) << x45.left(32);
    // 11 letters in, 10 kept. Each of them takes two bytes in UTF-8, so a limit counted in bytes
    // would have kept only 5.
    QTest::newRow("umlauts count as one character each")
        << F::cTitel << QStringLiteral("ÄÖÜäöüßÄÖÜä") << QStringLiteral("ÄÖÜäöüßÄÖÜ");
    // 6 letters and 35 more make 41, so exactly one is lost: 6 + 34 = 40.
    QTest::newRow("Cyrillic name of 41 keeps its first 40 characters")
        << F::cNachname << (QStringLiteral("Иванов") + QString(35, QChar(0x0416))) << (QStringLiteral("Иванов") + QString(34, QChar(0x0416)));
    QTest::newRow("Greek name of 40 stays whole")
        << F::cVorname << QString(40, QChar(0x03A9)) << QString(40, QChar(0x03A9));
    // A pair cut in half would leave a lone surrogate that no code page can write.
    QTest::newRow("surrogate pair at the border is dropped whole")
        << F::cTitel << (QString(9, QLatin1Char('t')) + QStringLiteral("\U0001F600")) << QString(9, QLatin1Char('t'));
}

// Checks both ways a text gets in: through the append buffer and as a change to a row already
// posted. Both must apply the same limit.
void TestPersonTable::textsAreCutToFieldSize()
{
    QFETCH(TPersonField, field);
    QFETCH(QString, value);
    QFETCH(QString, stored);
    TPersonTable table;
    table.Open();
    table.Append();
    table.SetText(F::cExtUserID, QStringLiteral("U1"));
    // When the field under test is cExtUserID, this overwrites the "U1" set just above.
    table.SetText(field, value);
    table.Post();
    QCOMPARE(table.Text(0, field), stored);

    // A changed text is cut the same way.
    table.AppendRecord(Person(QStringLiteral("U2")));
    // No filter is set, so visible row 1 is also table index 1, the second person.
    table.SetRowText(1, field, value);
    QCOMPARE(table.Text(1, field), stored);
}

// Follows the append buffer through its ways of ending without a row: Cancel, a second Append and
// Clear. Nothing written to it may show up in the rows, in the search by ExtUserID or in the next
// buffer.
void TestPersonTable::unpostedRowNeverAppears()
{
    TPersonTable table;
    table.Open();
    table.Append();
    table.SetText(F::cExtUserID, QStringLiteral("cancelled"));
    table.Cancel();
    QCOMPARE(table.TotalRowCount(), 0);
    QVERIFY(!table.IsAppending());

    table.Append();
    table.SetText(F::cExtUserID, QStringLiteral("dropped"));
    table.SetInteger(F::iCurrentKeyStatus, 4);
    table.Append(); // drops the buffer above
    table.SetText(F::cExtUserID, QStringLiteral("posted"));
    table.Post();
    QCOMPARE(AllIDs(table), QStringList{QStringLiteral("posted")});
    // The 4 was written to the dropped buffer. A 0 here proves that the second Append began with a
    // fresh record and did not carry old values over.
    QCOMPARE(table.RecordAt(0).iCurrentKeyStatus, 0);
    QCOMPARE(table.FindExtUserID(QStringLiteral("dropped")), -1);

    table.Append();
    table.SetText(F::cExtUserID, QStringLiteral("pending"));
    // Clear empties the rows and also ends a pending append. Post then has no buffer and must
    // throw rather than add a stray row to the emptied table.
    table.Clear();
    QVERIFY(!table.IsAppending());
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.Post());
    QCOMPARE(table.TotalRowCount(), 0);
}

// The setters without a row argument write to the append buffer, so each needs an Append before
// it. Called without one they throw and leave the table empty.
void TestPersonTable::editingWithoutAppendThrows()
{
    TPersonTable table;
    table.Open();
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.SetText(F::cVorname, QStringLiteral("x")));
    // The name and the value are both good here; the missing Append alone makes it throw. With a
    // buffer open, a bad name or value gives false instead, as setFieldByName shows.
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.SetFieldByName(QStringLiteral("cVorname"), QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.Post());
    QCOMPARE(table.TotalRowCount(), 0);
}

// Each row pairs a typed setter with a field of another type. The setters do not convert: even an
// integer for a boolean field is an error.
void TestPersonTable::setterOfOtherTypeThrows_data()
{
    QTest::addColumn<int>("setter"); // 0 text, 1 date, 2 integer, 3 boolean
    QTest::addColumn<TPersonField>("field");
    QTest::newRow("text into a date") << 0 << F::dZutrittBis;
    QTest::newRow("date into a text") << 1 << F::cVorname;
    QTest::newRow("integer into a boolean") << 2 << F::bBanned;
    QTest::newRow("boolean into the key status") << 3 << F::iCurrentKeyStatus;
}

void TestPersonTable::setterOfOtherTypeThrows()
{
    QFETCH(int, setter);
    QFETCH(TPersonField, field);
    TPersonTable table;
    table.Open();
    table.Append();
    // Qt Test cannot pass the setter itself as a plain column value here, so its number picks the
    // call. The numbers must match the comment at the "setter" column.
    switch (setter) {
    case 0: QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.SetText(field, QStringLiteral("x"))); break;
    case 1: QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.SetDate(field, QDate(2024, 1, 1))); break;
    case 2: QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.SetInteger(field, 1)); break;
    case 3: QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.SetBoolean(field, true)); break;
    }
}

// The column "stored" is what the posted row must hold afterwards. For a refused value that is the
// default of the field, which shows that nothing was half written.
void TestPersonTable::setFieldByName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<TPersonField>("field");
    QTest::addColumn<QVariant>("stored");
    QTest::newRow("text by a name in other case") << QStringLiteral("CNACHNAME") << QVariant(QStringLiteral("Weiß"))
                                                  << true << F::cNachname << QVariant(QStringLiteral("Weiß"));
    QTest::newRow("date") << QStringLiteral("dZutrittVon") << QVariant(QDate(2024, 2, 29)) << true << F::dZutrittVon
                          << QVariant(QDate(2024, 2, 29));
    // The time 23:59 is dropped and the day stays 31 December 2030, with no rounding to the next
    // day.
    QTest::newRow("date and time keeps the date")
        << QStringLiteral("dZutrittBis") << QVariant(QDateTime(QDate(2030, 12, 31), QTime(23, 59))) << true
        << F::dZutrittBis << QVariant(QDate(2030, 12, 31));
    QTest::newRow("integer") << QStringLiteral("iCurrentKeyStatus") << QVariant(7) << true << F::iCurrentKeyStatus
                             << QVariant(7);
    // The type of the number is not what counts: -1 arrives as a 64-bit value, fits into an int
    // and is taken.
    QTest::newRow("64-bit integer in range") << QStringLiteral("iCurrentKeyStatus") << QVariant(qlonglong(-1)) << true
                                             << F::iCurrentKeyStatus << QVariant(-1);
    QTest::newRow("boolean") << QStringLiteral("bBanned") << QVariant(true) << true << F::bBanned << QVariant(true);
    // There is no such field to read back, so the row looks at cVorname instead, which must still
    // be empty.
    QTest::newRow("unknown field refused")
        << QStringLiteral("cStrasse") << QVariant(QStringLiteral("x")) << false << F::cVorname << QVariant(QString());
    // QVariant would turn the text "true" into a boolean if asked. The table must not ask; the
    // type has to fit already.
    QTest::newRow("text for a boolean refused")
        << QStringLiteral("bGedruckt") << QVariant(QStringLiteral("true")) << false << F::bGedruckt << QVariant(false);
    QTest::newRow("bytes for a text refused, no code page guessed")
        << QStringLiteral("cVorname") << QVariant(QByteArray("Hans")) << false << F::cVorname << QVariant(QString());
    // 2 to the power of 40 has only zeros in its lower 32 bits, so plain truncation would store 0
    // as well. It is the refusal reported by the return value that tells the two apart.
    QTest::newRow("integer beyond 32 bits refused")
        << QStringLiteral("iCurrentKeyStatus") << QVariant(qlonglong(1) << 40) << false << F::iCurrentKeyStatus
        << QVariant(0);
}

void TestPersonTable::setFieldByName()
{
    QFETCH(QString, name);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(TPersonField, field);
    QFETCH(QVariant, stored);
    TPersonTable table;
    table.Open();
    table.Append();
    table.SetText(F::cExtUserID, QStringLiteral("U1"));
    QCOMPARE(table.SetFieldByName(name, value), accepted);
    // Post must work after a refused value too: a refusal leaves the append open and the fields
    // set earlier, such as the ExtUserID, in place.
    table.Post();
    const QVariant actual = table.Value(0, field);
    // Texts are compared as strings, so an empty text passes whether it comes back as an empty
    // string or as an empty QVariant. The other types are compared as variants.
    if (PersonFieldDef(field).Type == TPersonFieldType::Text)
        QCOMPARE(actual.toString(), stored.toString());
    else
        QCOMPARE(actual, stored);
}

// Expected IDs refer to the persons of FillSearchFixture. With prefix false the whole value must
// match, with prefix true its beginning; letter case is ignored in both.
void TestPersonTable::filter_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<QStringList>("visible");
    const auto ids = [](std::initializer_list<const char *> AIDs) {
        QStringList list;
        for (const char *id : AIDs)
            list << QString::fromLatin1(id);
        return list;
    };
    // U1 matches by last name, U2 by cGPF2 and U5 by its last name in capitals. U3 is "Müllerova",
    // longer than the search text, and U6 has the word only in fields that are not searched.
    QTest::newRow("exact: whole value in any case, in any of the fields")
        << QStringLiteral("Müller") << false << ids({"U1", "U2", "U5"});
    QTest::newRow("exact: lower-case umlaut finds upper-case umlaut")
        << QStringLiteral("müller") << false << ids({"U1", "U2", "U5"});
    QTest::newRow("exact: upper-case umlaut finds lower-case umlaut")
        << QStringLiteral("MÜLLER") << false << ids({"U1", "U2", "U5"});
    QTest::newRow("exact: a beginning alone finds nothing") << QStringLiteral("Mül") << false << QStringList();
    // The same persons as in the exact search, and now U3 as well, since "Müllerova" begins with
    // "mül".
    QTest::newRow("prefix: beginning finds the longer names too")
        << QStringLiteral("mül") << true << ids({"U1", "U2", "U3", "U5"});
    QTest::newRow("prefix: text inside a value finds nothing") << QStringLiteral("ller") << true << QStringList();
    // All six ExtUserIDs begin with "U", so one letter brings back every row through that field
    // alone.
    QTest::newRow("prefix: ExtUserID beginning in other case")
        << QStringLiteral("u") << true << ids({"U1", "U2", "U3", "U4", "U5", "U6"});
    // The quote has no special meaning in the search text and needs no escaping by the caller.
    QTest::newRow("exact: single quote is an ordinary character") << QStringLiteral("o'brien") << false << ids({"U4"});
    QTest::newRow("exact: ExtUserID in other case") << QStringLiteral("u4") << false << ids({"U4"});
    // U6 can be found by its last name. Its absence from the "Müller" results is therefore due to
    // the fields that hold the word, not to the row.
    QTest::newRow("exact: title and ROM code are not searched") << QStringLiteral("Lang") << false << ids({"U6"});
}

void TestPersonTable::filter()
{
    QFETCH(QString, text);
    QFETCH(bool, prefix);
    QFETCH(QStringList, visible);
    TPersonTable table;
    FillSearchFixture(table);
    table.SetFilter(cSearchFields, text, prefix);
    QVERIFY(table.IsFiltered());
    QCOMPARE(VisibleIDs(table), visible);
    // The filter only hides: all six persons stay in the table, whatever is visible.
    QCOMPARE(table.TotalRowCount(), 6);
}

// Takes the rows from cSearchFields itself, so a field added there is tested without further work
// here, provided the test body knows how to fill it.
void TestPersonTable::filterSearchesEachOfTheEightFields_data()
{
    QTest::addColumn<TPersonField>("field");
    QTest::addColumn<int>("visible");
    for (TPersonField field : cSearchFields)
        QTest::newRow(qPrintable(PersonFieldDef(field).cName)) << field << 1;
    QTest::newRow("cRomCode is not searched") << F::cRomCode << 0;
    QTest::newRow("cTitel is not searched") << F::cTitel << 0;
}

void TestPersonTable::filterSearchesEachOfTheEightFields()
{
    QFETCH(TPersonField, field);
    QFETCH(int, visible);
    TPersonTable table;
    table.Open();
    // A person that never matches, placed first. The target then sits at table index 1 but visible
    // row 0, so a mix-up of the two numberings is noticed.
    table.AppendRecord(Person(QStringLiteral("A1"), QStringLiteral("Anna"), QStringLiteral("Arm")));
    TPersonRecord target = Person(QStringLiteral("B2"), QStringLiteral("Bert"), QStringLiteral("Bach"));
    // Picks the record member that belongs to the field and writes the search word into it. The
    // last branch catches whatever is not listed and means cGPF5, so a newly searched field needs
    // its own branch or the word lands in the wrong member.
    target.*(field == F::cExtUserID  ? &TPersonRecord::cExtUserID
             : field == F::cRomCode  ? &TPersonRecord::cRomCode
             : field == F::cVorname  ? &TPersonRecord::cVorname
             : field == F::cNachname ? &TPersonRecord::cNachname
             : field == F::cTitel    ? &TPersonRecord::cTitel
             : field == F::cGPF1     ? &TPersonRecord::cGPF1
             : field == F::cGPF2     ? &TPersonRecord::cGPF2
             : field == F::cGPF3     ? &TPersonRecord::cGPF3
             : field == F::cGPF4     ? &TPersonRecord::cGPF4
                                     : &TPersonRecord::cGPF5) = QStringLiteral("Zielwert");
    table.AppendRecord(target);
    // Searched in capitals while the stored word is in mixed case, so each field is also checked
    // for ignoring letter case.
    table.SetFilter(cSearchFields, QStringLiteral("ZIELWERT"), false);
    QCOMPARE(table.RowCount(), visible);
    if (visible == 1)
        QCOMPARE(table.IndexOfVisibleRow(0), 1);
}

void TestPersonTable::removeFilterShowsAllRows()
{
    TPersonTable table;
    FillSearchFixture(table);
    table.SetFilter(cSearchFields, QStringLiteral("niemand"), false);
    QCOMPARE(table.RowCount(), 0);
    // With no row visible there is no current row either, although the table still holds six
    // persons.
    QCOMPARE(table.CurrentRow(), -1);
    table.RemoveFilter();
    QVERIFY(!table.IsFiltered());
    QCOMPARE(VisibleIDs(table), AllIDs(table));
    QCOMPARE(table.RowCount(), 6);

    // No fields to search means that nothing can match, not that everything does: U1 exists and is
    // hidden all the same.
    table.SetFilter({}, QStringLiteral("U1"), false);
    QCOMPARE(table.RowCount(), 0);
    // Only text fields can be searched; another type in the list throws.
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.SetFilter({F::bBanned}, QStringLiteral("x"), false));
}

// The filter leaves table indexes 0, 1 and 4 as visible rows 0, 1 and 2. Record and Boolean take a
// visible row; RecordAt and SetBooleanAt take a table index.
void TestPersonTable::visibleRowsAndAllRowsAddressing()
{
    TPersonTable table;
    FillSearchFixture(table);
    table.SetFilter(cSearchFields, QStringLiteral("müller"), false); // U1, U2, U5
    // Up to row 1 both numberings agree, so a mix-up would go unnoticed there. From row 2 on they
    // part: Record(2) is U5, RecordAt(2) is the hidden U3.
    QCOMPARE(table.Record(1).cExtUserID, QStringLiteral("U2"));
    QCOMPARE(table.RecordAt(1).cExtUserID, QStringLiteral("U2"));
    QCOMPARE(table.Record(2).cExtUserID, QStringLiteral("U5"));
    QCOMPARE(table.RecordAt(2).cExtUserID, QStringLiteral("U3"));
    QCOMPARE(table.IndexOfVisibleRow(2), 4);
    QCOMPARE(table.VisibleRowOf(4), 2);
    // Index 2 exists but is hidden, which gives -1. The two translating methods answer -1 where
    // there is no counterpart, while reading a record out of range throws.
    QCOMPARE(table.VisibleRowOf(2), -1);
    QCOMPARE(table.IndexOfVisibleRow(3), -1);
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.Record(3));
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, table.RecordAt(6));

    // The walk after a load marks hidden rows as well.
    for (int i = 0; i < table.TotalRowCount(); ++i)
        table.SetBooleanAt(i, F::bGedruckt, i % 2 == 0);
    // Without a filter, visible row and table index are the same number, so the marks set by
    // index, even on hidden rows and odd on none, can be read back by row.
    table.RemoveFilter();
    for (int row = 0; row < table.RowCount(); ++row)
        QCOMPARE(table.Boolean(row, F::bGedruckt), row % 2 == 0);
}

// A new row is checked against the active filter when it is posted. U7 matches and becomes the
// fourth visible row; U8 is stored but hidden, and the search by ExtUserID still finds it at index
// 7.
void TestPersonTable::postedRowUnderFilterShowsOnlyWhenItMatches()
{
    TPersonTable table;
    FillSearchFixture(table);
    table.SetFilter(cSearchFields, QStringLiteral("müller"), false);
    table.AppendRecord(Person(QStringLiteral("U7"), QStringLiteral("Anna"), QStringLiteral("müller")));
    table.AppendRecord(Person(QStringLiteral("U8"), QStringLiteral("Anna"), QStringLiteral("Meier")));
    QCOMPARE(VisibleIDs(table),
             (QStringList{QStringLiteral("U1"), QStringLiteral("U2"), QStringLiteral("U5"), QStringLiteral("U7")}));
    QCOMPARE(table.TotalRowCount(), 8);
    QCOMPARE(table.FindExtUserID(QStringLiteral("U8")), 7);
}

// The test body appends five IDs in a fixed order: "Ab-12" is index 0, "müller-7" 1, "doppelt" 2,
// "X" 3 and "Doppelt" 4. The expected numbers refer to these places.
void TestPersonTable::findExtUserID_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("all");
    QTest::newRow("same case") << QStringLiteral("Ab-12") << 0 << 1 << QList<int>{0};
    QTest::newRow("other case") << QStringLiteral("aB-12") << 0 << 1 << QList<int>{0};
    QTest::newRow("umlaut in other case") << QStringLiteral("MÜLLER-7") << 1 << 1 << QList<int>{1};
    // ExtUserIDs may occur more than once, and two that differ only in letter case count as the
    // same. The single search gives the first index, here 2, and the count tells the caller that
    // there are more.
    QTest::newRow("two rows with it: first row, count 2") << QStringLiteral("DOPPELT") << 2 << 2 << QList<int>{2, 4};
    // The beginning of an ID is not enough: "Ab-1" does not find "Ab-12".
    QTest::newRow("missing") << QStringLiteral("Ab-1") << -1 << 0 << QList<int>{};
    QTest::newRow("empty text") << QString() << -1 << 0 << QList<int>{};
}

void TestPersonTable::findExtUserID()
{
    QFETCH(QString, key);
    QFETCH(int, index);
    QFETCH(int, count);
    TPersonTable table;
    table.Open();
    for (const QString &id : {QStringLiteral("Ab-12"), QStringLiteral("müller-7"), QStringLiteral("doppelt"),
                              QStringLiteral("X"), QStringLiteral("Doppelt")})
        table.AppendRecord(Person(id));
    table.SetFilter(cSearchFields, QStringLiteral("X"), false); // the table index does not depend on the filter
    // Starts at -1, a value no search should report, so a search that leaves the count untouched
    // when it finds nothing is caught.
    int actualCount = -1;
    QCOMPARE(table.FindExtUserID(key, &actualCount), index);
    QCOMPARE(actualCount, count);
    QFETCH(QList<int>, all);
    QCOMPARE(table.FindAllExtUserID(key), all);
}

// cRomCode is not a unique key: a second person with the same code neither replaces the first nor
// is refused.
void TestPersonTable::twoRowsWithTheSameRomCode()
{
    TPersonTable table;
    table.Open();
    TPersonRecord first = Person(QStringLiteral("U1"));
    first.cRomCode = QStringLiteral("04A1B2C3D4E5F6");
    TPersonRecord second = Person(QStringLiteral("U2"));
    second.cRomCode = first.cRomCode;
    table.AppendRecord(first);
    table.AppendRecord(second);
    QCOMPARE(table.TotalRowCount(), 2);
    QCOMPARE(table.Text(0, F::cRomCode), first.cRomCode);
    QCOMPARE(table.Text(1, F::cRomCode), first.cRomCode);
}

// Shows the way from an ExtUserID to a change: look up the table index, translate it to a visible
// row, then write to that row. Only the three written fields of this one person may change.
void TestPersonTable::changingARowKeepsTheOthers()
{
    TPersonTable table;
    FillSearchFixture(table);
    table.SetFilter(cSearchFields, QStringLiteral("müller"), false); // U1, U2, U5
    // These are copies, not references, so they still show the old state once the table has
    // changed.
    const TPersonRecord before0 = table.RecordAt(0);
    const TPersonRecord before2 = table.RecordAt(2);

    int count = 0;
    const int index = table.FindExtUserID(QStringLiteral("u2"), &count);
    QCOMPARE(count, 1);
    const int row = table.VisibleRowOf(index);
    QCOMPARE(row, 1);
    // Changes to a posted row take effect at once, with no Append or Post around them. U2 is
    // visible because of cGPF2, which none of the three calls touches, so the row number stays
    // good from one call to the next.
    table.SetRowText(row, F::cRomCode, QStringLiteral("04FFEE"));
    table.SetRowInteger(row, F::iCurrentKeyStatus, 2);
    table.SetRowBoolean(row, F::bCurrentKeyExists, true);

    const TPersonRecord after = table.RecordAt(index);
    QCOMPARE(after.cRomCode, QStringLiteral("04FFEE"));
    QCOMPARE(after.iCurrentKeyStatus, 2);
    QVERIFY(after.bCurrentKeyExists);
    QCOMPARE(after.cGPF2, QStringLiteral("müller"));
    QCOMPARE(after.cNachname, QStringLiteral("Schmidt"));
    QCOMPARE(table.RecordAt(0).cNachname, before0.cNachname);
    QCOMPARE(table.RecordAt(2).cNachname, before2.cNachname);
    QCOMPARE(table.RecordAt(2).iCurrentKeyStatus, before2.iCurrentKeyStatus);
}

// The current row is either -1, when nothing is visible, or a number within the visible rows.
// Numbers outside that range are moved to the nearest end instead of throwing: 99 becomes 5, -4
// becomes 0.
void TestPersonTable::currentRowStaysValid()
{
    TPersonTable table;
    table.Open();
    QCOMPARE(table.CurrentRow(), -1);
    table.SetCurrentRow(3);
    QCOMPARE(table.CurrentRow(), -1);
    FillSearchFixture(table);
    QCOMPARE(table.CurrentRow(), 5); // the row just posted
    table.SetCurrentRow(99);
    QCOMPARE(table.CurrentRow(), 5);
    table.SetCurrentRow(-4);
    QCOMPARE(table.CurrentRow(), 0);
    // One person is left, so 0 is the only possible current row, and asking for row 2 below ends
    // at 0 again.
    table.SetFilter(cSearchFields, QStringLiteral("U4"), false);
    QCOMPARE(table.CurrentRow(), 0);
    table.SetCurrentRow(2);
    QCOMPARE(table.CurrentRow(), 0);
    table.Clear();
    QCOMPARE(table.CurrentRow(), -1);
}

void TestPersonTable::modelHeadersAndValues()
{
    TPersonTable table;
    // The model works on the table it is given, so the table is declared first: locals are
    // destroyed in reverse order and the model goes before it.
    TPersonModel model(table);
    // Stays attached to the model and checks its answers and signals against the rules of Qt
    // whenever the model changes. A broken rule fails the test even where no line below looks for
    // it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.columnCount(), cPersonFieldCount);
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers << model.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers,
             (QStringList{QStringLiteral("ExtUserID"), QStringLiteral("RomCode"), QStringLiteral("Vorname"),
                          QStringLiteral("Nachname"), QStringLiteral("Titel"), QStringLiteral("Freifeld 1"),
                          QStringLiteral("Freifeld 2"), QStringLiteral("Freifeld 3"), QStringLiteral("Freifeld 4"),
                          QStringLiteral("Freifeld 5"), QStringLiteral("Zutritt Bis"), QStringLiteral("Zutritt Von"),
                          QStringLiteral("Key Status"), QStringLiteral("Key exisitert"), QStringLiteral("Gesperrt"),
                          QStringLiteral("Gedruckt")}));

    TPersonRecord r = Person(QStringLiteral("U1"), QStringLiteral("Jürgen"));
    r.dZutrittBis = QDate(2030, 6, 30);
    r.iCurrentKeyStatus = 7;
    r.bBanned = true;
    table.AppendRecord(r);
    // The column number is simply the number of the field, which holds as long as the model keeps
    // the field order; the headers above were checked in that order.
    const auto cell = [&model](TPersonField AField, int ARole = Qt::DisplayRole) {
        return model.data(model.index(0, int(AField)), ARole);
    };
    QCOMPARE(cell(F::cVorname), QVariant(QStringLiteral("Jürgen")));
    QCOMPARE(cell(F::dZutrittBis, Qt::EditRole), QVariant(QDate(2030, 6, 30)));
    QVERIFY(!cell(F::dZutrittVon).isValid()); // an empty date shows nothing
    QCOMPARE(cell(F::bBanned), QVariant(true));
    QCOMPARE(cell(F::bGedruckt), QVariant(false));
    QCOMPARE(cell(F::iCurrentKeyStatus), QVariant(7));
    // The role gives the key status of the row from whichever cell is asked, here the one with the
    // last name, where the display text would be something else.
    QCOMPARE(cell(F::cNachname, TPersonModel::KeyStatusRole), QVariant(7));
}

// The expected person is found by name in the list of the test body, so each name here must also
// be in that list, spelled the same.
void TestPersonTable::namesInAnyScriptAreShownAndFound_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("search");
    QTest::addColumn<bool>("prefix");

    QTest::newRow("Czech, lower case") << u"Dvořák"_s << u"dvořák"_s << false;
    QTest::newRow("Polish first letter, prefix") << u"Łukasz"_s << u"łuk"_s << true;
    QTest::newRow("Turkish, upper case") << u"Şahin"_s << u"ŞAHIN"_s << false;
    QTest::newRow("Greek, lower case with final sigma") << u"Παπαδόπουλος"_s << u"παπαδόπουλος"_s << false;
    // The name ends in the final form of sigma, but the capital turns into the ordinary small
    // sigma. Comparing must therefore treat both small forms as one letter; plain lower-casing
    // would not be enough.
    QTest::newRow("Greek, capitals find the final sigma") << u"Παπαδόπουλος"_s << u"ΠΑΠΑΔΌΠΟΥΛΟΣ"_s << false;
    QTest::newRow("Cyrillic, lower case") << u"Иванов"_s << u"иванов"_s << false;
    QTest::newRow("Cyrillic, prefix") << u"Иванов"_s << u"ИВАН"_s << true;
}

// The characters SALTO sent reach the grid as they are, and the search box finds them in any letter case.
void TestPersonTable::namesInAnyScriptAreShownAndFound()
{
    QFETCH(QString, name);
    QFETCH(QString, search);
    QFETCH(bool, prefix);
    TPersonTable table;
    TPersonModel model(table);
    table.Open();
    // "Ivanova" in Latin letters is there to be missed: a search for "ИВАН" must not reach it by
    // way of a similar sound.
    const QStringList names{u"Dvořák"_s, u"Łukasz"_s, u"Şahin"_s, u"Παπαδόπουλος"_s, u"Иванов"_s, u"Ivanova"_s};
    for (qsizetype i = 0; i < names.size(); ++i)
        table.AppendRecord(Person(QStringLiteral("S%1").arg(i), u"Anna"_s, names.at(i)));
    // The IDs follow the position in the list, so "Иванов", fifth in the list, is expected as
    // "S4".
    const QString id = QStringLiteral("S%1").arg(names.indexOf(name));

    table.SetFilter(cSearchFields, search, prefix);
    QCOMPARE(VisibleIDs(table), QStringList{id});
    // The model was made before the filter was set and must follow it without being told
    // separately.
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, int(F::cNachname))).toString(), name);
    QCOMPARE(table.Record(0).cNachname, name);
}

void TestPersonTable::modelBulkLoadUnderBeginUpdateEmitsOneReset()
{
    TPersonTable table;
    // Filled before the model and the spies exist, so these six rows raise no signals that would
    // be counted.
    FillSearchFixture(table);
    TPersonModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Updates may be nested, and only the outermost EndUpdate tells the model. However many rows
    // change in between, the views then get one reset instead of hundreds of single signals.
    table.BeginUpdate();
    table.BeginUpdate(); // nested, as a load inside a refresh
    table.Clear();
    for (int i = 0; i < 300; ++i)
        table.AppendRecord(Person(QStringLiteral("N%1").arg(i)));
    for (int i = 0; i < table.TotalRowCount(); ++i)
        table.SetBooleanAt(i, F::bGedruckt, true);
    table.EndUpdate();
    // The inner EndUpdate brings the nesting from 2 to 1, so nothing may be announced yet.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(model.rowCount(), 6); // the views keep the old rows until the end
    table.EndUpdate();

    QCOMPARE(resets.count(), 1);
    // The 300 appended rows and the 300 marks are covered by the reset. Announcing them singly as
    // well would make views count the rows twice.
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(model.rowCount(), 300);
    QCOMPARE(model.data(model.index(299, 0)), QVariant(QStringLiteral("N299")));

    table.BeginUpdate(); // nothing changed: no reset
    table.EndUpdate();
    QCOMPARE(resets.count(), 1);
}

void TestPersonTable::modelAppendOutsideUpdateEmitsRowsInserted()
{
    TPersonTable table;
    FillSearchFixture(table);
    // Three persons remain visible, U1, U2 and U5, so the next matching row must become visible
    // row 3.
    table.SetFilter(cSearchFields, QStringLiteral("müller"), false);
    TPersonModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    table.AppendRecord(Person(QStringLiteral("U7"), QString(), QStringLiteral("Müller")));
    QCOMPARE(inserted.count(), 1);
    // The arguments of rowsInserted are parent, first and last. Both numbers are visible rows: U7
    // has table index 6 but appears as row 3.
    QCOMPARE(inserted.at(0).at(1).toInt(), 3);
    QCOMPARE(inserted.at(0).at(2).toInt(), 3);
    QCOMPARE(model.rowCount(), 4);

    // A hidden row is none of the model's concern: no signal is sent and the row count stays,
    // though the table has grown.
    table.AppendRecord(Person(QStringLiteral("U8"), QString(), QStringLiteral("Meier"))); // filtered out
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(resets.count(), 0);
}

void TestPersonTable::modelRowChangeEmitsDataChanged()
{
    TPersonTable table;
    FillSearchFixture(table);
    table.SetFilter(cSearchFields, QStringLiteral("müller"), false); // U1, U2, U5
    TPersonModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // Visible row 2 is U5 at table index 4; the signal must carry the visible row.
    table.SetRowInteger(2, F::iCurrentKeyStatus, 4);
    QCOMPARE(changed.count(), 1);
    const QModelIndex topLeft = changed.at(0).at(0).value<QModelIndex>();
    const QModelIndex bottomRight = changed.at(0).at(1).value<QModelIndex>();
    QCOMPARE(topLeft.row(), 2);
    QCOMPARE(bottomRight.row(), 2);
    // One changed field announces the whole row, from the first column to the last. The key status
    // can be asked from other columns through KeyStatusRole, so those cells have to be refreshed
    // too.
    QCOMPARE(topLeft.column(), 0);
    QCOMPARE(bottomRight.column(), cPersonFieldCount - 1);
    QCOMPARE(model.data(model.index(2, 0), TPersonModel::KeyStatusRole), QVariant(4));

    table.SetBooleanAt(2, F::bGedruckt, true); // U3 is hidden: nothing to redraw
    QCOMPARE(changed.count(), 1);
    table.SetBooleanAt(4, F::bGedruckt, true); // U5, visible row 2
    QCOMPARE(changed.count(), 2);
    // Changed by table index 4, announced as visible row 2: the translation has to happen on the
    // way to the model.
    QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 2);
}

// Setting a filter, removing it and clearing the table can each change many rows at once, so the
// model answers each with exactly one reset.
void TestPersonTable::modelFilterAndClearReset()
{
    TPersonTable table;
    FillSearchFixture(table);
    TPersonModel model(table);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    table.SetFilter(cSearchFields, QStringLiteral("u4"), false);
    QCOMPARE(resets.count(), 1);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, int(F::cNachname))), QVariant(QStringLiteral("O'Brien")));
    table.RemoveFilter();
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.rowCount(), 6);
    table.Clear();
    QCOMPARE(resets.count(), 3);
    QCOMPARE(model.rowCount(), 0);
}

// Writes two persons and reads them into a second, empty table. The first has fields of each type
// set, the second leaves nearly all of them empty, so that empty cells make the round trip too.
void TestPersonTable::tsvRoundTripKeepsEveryField()
{
    TPersonTable table;
    table.Open();
    TPersonRecord person = Person(QStringLiteral("4711"), QStringLiteral("Seamus"), QStringLiteral("O'Neill"));
    person.cTitel = QStringLiteral("Dr.");
    person.dZutrittBis = QDate(2027, 3, 31);
    person.iCurrentKeyStatus = 3;
    person.bGedruckt = true;
    table.AppendRecord(person);
    table.AppendRecord(Person(QStringLiteral("4712"), QStringLiteral("Jörg")));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("personen.tsv"));
    {
        // The inner block matters: at its end the stream is destroyed first and flushes into the
        // file that is still open, then the file closes. Without it, the reader could find an
        // incomplete file.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        QTextStream stream(&out);
        WritePersonsTsv(table, stream);
    }
    TPersonTable back;
    back.Open();
    QString error;
    QVERIFY2(ReadPersonsTsv(file, back, error), qPrintable(error));
    QCOMPARE(back.RowCount(), 2);
    QCOMPARE(back.Record(0).cNachname, QStringLiteral("O'Neill"));
    QCOMPARE(back.Record(0).cTitel, QStringLiteral("Dr."));
    QCOMPARE(back.Record(0).dZutrittBis, QDate(2027, 3, 31));
    QCOMPARE(back.Record(0).iCurrentKeyStatus, 3);
    QVERIFY(back.Record(0).bGedruckt);
    QCOMPARE(back.Record(1).cVorname, QStringLiteral("Jörg"));
    // An empty date cell is not an error and comes back as an invalid date.
    QVERIFY(!back.Record(1).dZutrittBis.isValid());
}

// The same content in several encodings; the reader has to tell them apart by the bytes alone. A
// mark at the start settles it where there is one. Without a mark, a lone byte such as FC is not
// valid UTF-8, which gives the Windows-1252 file away.
void TestPersonTable::tsvReadsTheFileInItsEncoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("names");

    // The lines end in CR and LF, and cNachname is the last column. A CR left behind would stick
    // to the last name and fail the comparison.
    const QString text = u"cExtUserID\tcVorname\tcNachname\r\n1\tJürgen\tMüller\r\n2\tŁukasz\tDvořák\r\n"
                         u"3\tΕλένη\tΠαπαδόπουλος\r\n4\tИван\tИванов\r\n"_s;
    const QStringList all{u"Jürgen Müller"_s, u"Łukasz Dvořák"_s, u"Ελένη Παπαδόπουλος"_s, u"Иван Иванов"_s};
    QTest::newRow("utf-8 as badgoractl writes it") << text.toUtf8() << all;
    // The mark must be removed before the header is read; otherwise it would become part of the
    // first column name and cExtUserID would not be recognised.
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF" + text.toUtf8()) << all;
    // The length is passed explicitly, two bytes for each unit, because Latin letters in UTF-16
    // contain zero bytes at which a plain C string would end.
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // utf16 holds the units in the byte order of the machine, while the mark FF FE announces the
    // low byte first. On a big-endian machine each pair is swapped to agree with it.
    if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
        for (qsizetype i = 0; i + 1 < utf16.size(); i += 2)
            std::swap(utf16[i], utf16[i + 1]);
    QTest::newRow("utf-16 with mark, as a spreadsheet saves Unicode text") << QByteArray("\xFF\xFE" + utf16) << all;
    // Saved as plain text by a spreadsheet on a German Windows: "ü" is the single byte FC, "€" is 80.
    QTest::newRow("windows-1252 without mark")
        << QByteArray("cExtUserID\tcVorname\tcNachname\r\n1\tJ\xFCrgen\tM\xFCller\r\n2\tEuro\t\x80-Stelle\r\n")
        << QStringList{u"Jürgen Müller"_s, u"Euro €-Stelle"_s};
}

void TestPersonTable::tsvReadsTheFileInItsEncoding()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("personen.tsv"));
    QVERIFY(WriteFile(file, bytes));
    TPersonTable table;
    table.Open();
    QString error;
    QVERIFY2(ReadPersonsTsv(file, table, error), qPrintable(error));
    // First and last names are joined with a space into one text per person, so a single
    // comparison covers the row count, the order and both columns.
    QStringList read;
    for (int row = 0; row < table.RowCount(); ++row)
        read << table.Record(row).cVorname + QLatin1Char(' ') + table.Record(row).cNachname;
    QCOMPARE(read, names);
    QCOMPARE(table.Record(0).cExtUserID, QStringLiteral("1"));
}

void TestPersonTable::tsvMalformedLineNamesItAndKeepsEarlierRows_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    QTest::newRow("date not a date") << QByteArray("cExtUserID\tdZutrittBis\n1\t2027-01-01\n2\t31.12.2027\n")
                                     << QStringLiteral("Zeile 3") << 1;
    QTest::newRow("more cells than header") << QByteArray("cExtUserID\tcVorname\n1\tAnna\tzu viel\n")
                                            << QStringLiteral("Zeile 2") << 0;
    // "Vorname" is a label, not a field name, and the ID column is missing. The message names the
    // missing column instead of a line.
    QTest::newRow("no id column") << QByteArray("Vorname\nAnna\n") << QStringLiteral("cExtUserID") << 0;
}

void TestPersonTable::tsvMalformedLineNamesItAndKeepsEarlierRows()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(int, rows);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("personen.tsv"));
    QVERIFY(WriteFile(file, content));
    TPersonTable table;
    table.Open();
    QString error;
    QVERIFY(!ReadPersonsTsv(file, table, error));
    // Only the part that helps the user find the place is checked, so the rest of the message may
    // be reworded freely.
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(table.RowCount(), rows);
    // A failed read must not leave an append open, or the caller's next Post would add the
    // half-read person.
    QVERIFY(!table.IsAppending());
}

// Starts the tests with a QCoreApplication only, so they run on machines without a display;
// nothing here needs a window. The moc output is included below because the class with Q_OBJECT is
// declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestPersonTable)
#include "tst_person_table.moc"
