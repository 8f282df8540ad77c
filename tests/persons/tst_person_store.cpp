/*
 * Exercises a column store of person records through its public calls: rows are appended, looked
 * up by key, searched by column mask, changed in place and cleared, and the results are compared
 * with known row numbers. Each test builds its own store, so none depends on another having run.
 * Row indexes are handed out from 0 in append order, and the expected results rest on that.
 * Several tests add a decoy row or a neighbour so that a hit on the wrong row shows up. The later
 * tests press on storage limits: block boundaries, compaction, and values that must be refused
 * without a trace.
 */
#include "foundation/EBadgoraError.h"
#include "persons/TPersonStore.h"

#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Any text column but the key would do; as a search mask it is 1u << 2, that is 4.
constexpr int cOtherColumn = 2;

// A row with AKey in the key column and AOther in another text column; everything else empty.
std::uint32_t AppendKey(TPersonStore &AStore, QStringView AKey, QStringView AOther = {})
{
    TPersonStore::TTexts texts;
    texts[TPersonStore::cKeyColumn] = AKey;
    texts[cOtherColumn] = AOther;
    // The result is the index of the new row, which refusedValueLeavesTheStoreAsItWas relies on.
    return AStore.AppendRow(texts, {}, 0, {});
}

// The indexes the search finds, as a list that test output can show.
QList<int> Searched(const TPersonStore &AStore)
{
    std::vector<std::uint32_t> indexes{99}; // the search replaces what was there
    AStore.Search(indexes);
    return QList<int>(indexes.begin(), indexes.end());
}

// Makes a string of its own from the stored text, so the result stays valid when the store changes
// later.
QString TextOf(const TPersonStore &AStore, std::uint32_t AIndex, int AColumn)
{
    return AStore.Text(AIndex, AColumn).toString();
}

} // namespace

class TestPersonStore : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the slot with the _data suffix first, then calls its partner once for each row
    // of the table.
    void foldingIgnoresLetterCaseOnly_data();
    void foldingIgnoresLetterCaseOnly();
    void searchLooksOnlyAtTheChosenColumns();

    void indexFollowsGrowthAndClear();
    void rowsWithTheSameKeyAreAllFound();
    void changedKeyIsFoundUnderItsNewValue();

    void valuesOfEveryColumnRoundTrip();
    void compactionKeepsEveryRowIntact();
    void rowEndingAtABlockEndLeavesTheNextRowInsideTheArena();
    void refusedValueLeavesTheStoreAsItWas_data();
    void refusedValueLeavesTheStoreAsItWas();
};

void TestPersonStore::foldingIgnoresLetterCaseOnly_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("needle");
    // "equal" is the outcome for a whole-text match, "begins" for a prefix match; a whole match is
    // also a prefix match, so equal without begins can't occur.
    QTest::addColumn<bool>("equal");
    QTest::addColumn<bool>("begins");
    QTest::newRow("ASCII in other case") << u"Ab-12"_s << u"aB-12"_s << true << true;
    QTest::newRow("umlaut in other case") << u"Müller"_s << u"MÜLLER"_s << true << true;
    // Folding here maps one letter to one letter. Full Unicode folding would turn both into "ss",
    // which changes the length.
    QTest::newRow("capital sharp s folds to sharp s") << u"Weiß"_s << u"WEIẞ"_s << true << true;
    // Both the final and the ordinary small sigma fold to the same letter, so the last letter
    // matches although lowercasing the needle letter by letter would give the other form.
    QTest::newRow("final sigma equals capital sigma") << u"Παπαδόπουλος"_s << u"ΠΑΠΑΔΌΠΟΥΛΟΣ"_s << true << true;
    QTest::newRow("Kelvin sign equals k") << u"\u212Aoch"_s << u"koch"_s << true << true;
    // These letters take two UTF-16 units each, so folding unit by unit would miss the pair.
    QTest::newRow("letter beyond the BMP in other case") << u"\U00010400sk"_s << u"\U00010428SK"_s << true << true;
    QTest::newRow("beginning only") << u"Müller"_s << u"mül"_s << false << true;
    QTest::newRow("needle longer than the text") << u"Mül"_s << u"müller"_s << false << false;
    QTest::newRow("accents are not folded away") << u"Muller"_s << u"Müller"_s << false << false;
    // '[' is 0x5B and '{' is 0x7B, which differ only in bit 0x20, just like an ASCII capital and
    // its small letter. Folding by setting that bit without checking for a letter would make them
    // equal.
    QTest::newRow("a bracket in the text is no letter to fold") << u"[x]"_s << u"{x}"_s << false << false;
    QTest::newRow("a bracket in the needle is no letter to fold") << u"{x}"_s << u"[x]"_s << false << false;
    // 0xD801 is the first UTF-16 unit of U+10400, so a prefix comparison by bare units would
    // wrongly report a match.
    QTest::newRow("half a surrogate pair matches nothing")
        << u"\U00010400x"_s << QString(QChar(0xD801)) << false << false;
}

// The index and the search fold the same way, so a person found by one is found by the other.
void TestPersonStore::foldingIgnoresLetterCaseOnly()
{
    QFETCH(QString, stored);
    QFETCH(QString, needle);
    QFETCH(bool, equal);
    QFETCH(bool, begins);
    TPersonStore store;
    // The decoy takes index 0, so a correct hit is 1 and can't be confused with a zero result.
    AppendKey(store, u"anderer", u"anderer");
    AppendKey(store, stored, stored);
    QCOMPARE(store.Find(needle), equal ? 1 : -1);

    // Bit n of the mask selects text column n; the last argument chooses prefix matching (true) or
    // whole-text matching (false).
    store.SetSearch(1u << cOtherColumn, needle, false);
    QCOMPARE(Searched(store), equal ? QList<int>{1} : QList<int>{});
    store.SetSearch(1u << cOtherColumn, needle, true);
    QCOMPARE(Searched(store), begins ? QList<int>{1} : QList<int>{});
}

void TestPersonStore::searchLooksOnlyAtTheChosenColumns()
{
    TPersonStore store;
    // Row n has text in column n alone, so the row numbers found name the columns that were
    // searched.
    for (int column = 0; column < TPersonStore::cTextCount; ++column) {
        TPersonStore::TTexts texts;
        texts[column] = u"Ziel";
        store.AppendRow(texts, {}, 0, {});
    }
    store.SetSearch((1u << 1) | (1u << 3) | (1u << 9), u"ZIEL", false);
    QCOMPARE(Searched(store), (QList<int>{1, 3, 9}));
    for (std::uint32_t i = 0; i < store.Count(); ++i)
        QCOMPARE(store.Matches(i), i == 1 || i == 3 || i == 9);

    // An empty mask selects no column, so even row 1, whose text equals the needle, must not
    // match.
    store.SetSearch(0, u"ziel", true);
    QCOMPARE(Searched(store), QList<int>{});
    QVERIFY(!store.Matches(1));

    // The search stays in force across Clear, for the rows that come after.
    store.SetSearch(1u << 4, u"zi", true);
    store.Clear();
    TPersonStore::TTexts texts;
    texts[4] = u"Zimmer";
    store.AppendRow(texts, {}, 0, {});
    QVERIFY(store.Matches(0));
}

void TestPersonStore::indexFollowsGrowthAndClear()
{
    TPersonStore store;
    for (int i = 0; i < 5000; ++i)
        AppendKey(store, QStringLiteral("ID%1").arg(i));
    // Steps of 7 check 715 rows spread over the whole range, so entries made before and after the
    // index grew are both covered.
    for (int i = 0; i < 5000; i += 7) {
        int count = 0;
        QCOMPARE(store.Find(QStringLiteral("id%1").arg(i), &count), i);
        QCOMPARE(count, 1);
    }
    // Starting at -1 proves that a failed Find writes 0 to the count instead of leaving it alone.
    int count = -1;
    QCOMPARE(store.Find(u"ID5000", &count), -1);
    QCOMPARE(count, 0);

    store.Clear();
    QCOMPARE(store.Count(), 0u);
    QCOMPARE(store.Find(u"ID1", &count), -1);
    QCOMPARE(count, 0);
    // After Clear, numbering starts again at 0, and the old ID1, once row 1, must not come back.
    AppendKey(store, u"ID1");
    QCOMPARE(store.Find(u"id1"), 0);
}

// Equal keys share their hash, so the probe run from their slot holds them all, across every growth of the index.
void TestPersonStore::rowsWithTheSameKeyAreAllFound()
{
    const QStringList spellings{u"Doppelt"_s, u"DOPPELT"_s, u"doppelt"_s};
    TPersonStore store;
    QList<int> expected;
    for (int i = 0; i < 1000; ++i) {
        if (i % 100 == 0) {
            // Rows 0, 100, ... 900 take the spellings in turn: row 400 gives 4 % 3 = 1, "DOPPELT".
            // That makes ten rows with one folded key.
            AppendKey(store, spellings.at(i / 100 % 3));
            expected << i;
        } else {
            AppendKey(store, QStringLiteral("K%1").arg(i));
        }
    }
    // Rows 1000 and 1001 are near misses, one letter shorter and one longer, that a prefix
    // comparison would mix up with the ten.
    AppendKey(store, u"Doppel");
    AppendKey(store, u"Doppelt2");
    // The lists are compared in order, so FindAll must return ascending row indexes.
    QCOMPARE(store.FindAll(u"dOPPELT"), expected);
    int count = 0;
    // Find returns the lowest matching row while the count covers all ten.
    QCOMPARE(store.Find(u"DoppelT", &count), 0);
    QCOMPARE(count, 10);
    QCOMPARE(store.FindAll(u"doppel"), QList<int>{1000});
    QCOMPARE(store.FindAll(QString()), QList<int>{});
}

void TestPersonStore::changedKeyIsFoundUnderItsNewValue()
{
    TPersonStore store;
    AppendKey(store, u"alt");
    AppendKey(store, u"other");
    store.SetText(0, TPersonStore::cKeyColumn, u"Neu");
    QCOMPARE(store.Find(u"alt"), -1);
    QCOMPARE(store.Find(u"neu"), 0);
    QCOMPARE(store.Find(u"OTHER"), 1);
    QCOMPARE(TextOf(store, 0, TPersonStore::cKeyColumn), u"Neu"_s);

    // The text equals the row's own key but goes into another column, so the index must not gain a
    // second entry for row 1.
    store.SetText(1, cOtherColumn, u"other");
    QCOMPARE(store.Find(u"other"), 1);
    QCOMPARE(store.FindAll(u"other"), QList<int>{1});
}

void TestPersonStore::valuesOfEveryColumnRoundTrip()
{
    TPersonStore store;
    TPersonStore::TTexts texts;
    QStringList values;
    // Column 2 gets "ccc", for instance: length and letter both differ per column, so a wrong
    // offset or a swapped column can't go unnoticed.
    for (int column = 0; column < TPersonStore::cTextCount; ++column)
        values << QString(column + 1, QChar(u'a' + column));
    for (int column = 0; column < TPersonStore::cTextCount; ++column)
        texts[column] = values.at(column);
    store.AppendRow(texts, {QDate(2030, 6, 30), QDate()}, -7, {true, false, true});
    // This row keeps its defaults; the checks at the end prove that the setters on row 0 did not
    // spill into it.
    AppendKey(store, u"leer");

    for (int column = 0; column < TPersonStore::cTextCount; ++column)
        QCOMPARE(TextOf(store, 0, column), values.at(column));
    QCOMPARE(store.Date(0, 0), QDate(2030, 6, 30));
    QVERIFY(!store.Date(0, 1).isValid());
    QCOMPARE(store.Integer(0), -7);
    QCOMPARE(store.Flag(0, 0), true);
    QCOMPARE(store.Flag(0, 1), false);
    QCOMPARE(store.Flag(0, 2), true);

    // Sets one flag, repeats one already set and clears one, to show that each change leaves the
    // other two as they were.
    store.SetFlag(0, 1, true);
    store.SetFlag(0, 2, true);
    store.SetFlag(0, 0, false);
    QCOMPARE(store.Flag(0, 0), false);
    QCOMPARE(store.Flag(0, 1), true);
    QCOMPARE(store.Flag(0, 2), true);
    store.SetInteger(0, 4);
    QCOMPARE(store.Integer(0), 4);
    QCOMPARE(store.Integer(1), 0);
    QVERIFY(!store.Flag(1, 0) && !store.Flag(1, 1) && !store.Flag(1, 2));
    QVERIFY(!store.Date(1, 0).isValid());
}

void TestPersonStore::compactionKeepsEveryRowIntact()
{
    // Every change leaves the row's old texts behind in the arena; compaction must keep it near the live texts.
    TPersonStore store;
    const QString gpf5(40, QLatin1Char('g'));
    for (int i = 0; i < 20; ++i) {
        const QString key = QStringLiteral("U%1").arg(i);
        const QString vorname = QStringLiteral("Vorname%1").arg(i);
        const QString nachname = QStringLiteral("Nachname%1").arg(i);
        TPersonStore::TTexts texts;
        texts[TPersonStore::cKeyColumn] = key;
        texts[2] = vorname;
        texts[3] = nachname;
        texts[9] = gpf5;
        store.AppendRow(texts, {QDate(2024, 1, 1).addDays(i), QDate()}, i, {i % 2 == 0, false, true});
    }
    std::size_t blocks = 0;
    // 40,000 changes in all. A row holds at least 63 units, so if each change wrote the row anew
    // and nothing were reclaimed, more than 2.5 million units would pile up, about 38 blocks of
    // 65,536.
    for (int round = 0; round < 2000; ++round) {
        for (std::uint32_t i = 0; i < 20; ++i)
            store.SetText(i, 1, QStringLiteral("R%1-%2").arg(round).arg(i));
        // Keeps the highest count seen after any round, since a look at the end alone could fall
        // just after a compaction.
        blocks = std::max(blocks, store.BlockCount());
    }
    QVERIFY2(blocks <= 2, qPrintable(QStringLiteral("%1 blocks").arg(blocks)));
    for (std::uint32_t i = 0; i < 20; ++i) {
        QCOMPARE(TextOf(store, i, TPersonStore::cKeyColumn), QStringLiteral("U%1").arg(i));
        QCOMPARE(TextOf(store, i, 1), QStringLiteral("R1999-%1").arg(i));
        QCOMPARE(TextOf(store, i, 2), QStringLiteral("Vorname%1").arg(i));
        QCOMPARE(TextOf(store, i, 3), QStringLiteral("Nachname%1").arg(i));
        QCOMPARE(TextOf(store, i, 9), gpf5);
        QCOMPARE(store.Date(i, 0), QDate(2024, 1, 1).addDays(i));
        QCOMPARE(store.Integer(i), int(i));
        QCOMPARE(store.Flag(i, 0), i % 2 == 0);
        QCOMPARE(store.Find(QStringLiteral("u%1").arg(i)), int(i));
    }
}

void TestPersonStore::rowEndingAtABlockEndLeavesTheNextRowInsideTheArena()
{
    // 32 rows of 2,048 units would fill a block exactly; the one that would end at its end starts the next
    // block, so a row of empty texts after it still starts inside a block.
    const QString full(TPersonStore::cMaxTextLength, QLatin1Char('x'));
    TPersonStore store;
    QStringList keys;
    for (int i = 0; i < 32; ++i) {
        // Padding to two digits makes each key three units long, K00 to K31, so all rows have the
        // same size.
        keys << QStringLiteral("K%1").arg(i, 2, 10, QLatin1Char('0'));
        TPersonStore::TTexts texts;
        texts[TPersonStore::cKeyColumn] = keys.last();
        for (int column = 1; column <= 8; ++column)
            texts[column] = full;
        texts[9] = u"Ende!";
        store.AppendRow(texts, {}, 0, {});
    }
    // Guards the sum this test rests on: 8 * 255 + 3 + 5 = 2,048. With another maximum length the
    // rows would no longer meet the block end.
    QCOMPARE(8 * TPersonStore::cMaxTextLength + 3 + 5, 2048);
    // 31 rows take 63,488 units of the first block; the 32nd is the one that moves on.
    QCOMPARE(store.BlockCount(), std::size_t(2));
    store.AppendRow({}, {}, 0, {});
    AppendKey(store, u"danach", u"danach");

    QCOMPARE(store.Count(), 34u);
    for (std::uint32_t i = 0; i < 32; ++i) {
        QCOMPARE(store.Find(keys.at(int(i))), int(i));
        QCOMPARE(TextOf(store, i, 8), full);
        QCOMPARE(TextOf(store, i, 9), u"Ende!"_s);
    }
    for (int column = 0; column < TPersonStore::cTextCount; ++column)
        QVERIFY(store.Text(32, column).isEmpty());
    QCOMPARE(TextOf(store, 33, cOtherColumn), u"danach"_s);
    // The mask has every column bit set, and an empty prefix matches any text, so all 34 rows are
    // found, including the one with nothing but empty texts.
    store.SetSearch((1u << TPersonStore::cTextCount) - 1, QString(), true);
    QCOMPARE(Searched(store).size(), 34);
}

void TestPersonStore::refusedValueLeavesTheStoreAsItWas_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<qint64>("julianDay"); // 0: no date
    QTest::addColumn<bool>("accepted");
    // Held in 64 bits so that cHigh + 1 doesn't overflow. The lowest 32-bit number stands for the
    // empty date, which leaves cLow + 1 as the first usable day.
    constexpr qint64 cLow = std::numeric_limits<std::int32_t>::min();
    constexpr qint64 cHigh = std::numeric_limits<std::int32_t>::max();
    QTest::newRow("text of the longest length is kept whole") << TPersonStore::cMaxTextLength << qint64(0) << true;
    QTest::newRow("text one unit longer is refused") << TPersonStore::cMaxTextLength + 1 << qint64(0) << false;
    QTest::newRow("first day of a 32-bit day number is kept") << 1 << cLow + 1 << true;
    QTest::newRow("the day number of the empty date is refused") << 1 << cLow << false;
    QTest::newRow("last day of a 32-bit day number is kept") << 1 << cHigh << true;
    QTest::newRow("the day after is refused") << 1 << cHigh + 1 << false;
}

void TestPersonStore::refusedValueLeavesTheStoreAsItWas()
{
    QFETCH(int, length);
    QFETCH(qint64, julianDay);
    QFETCH(bool, accepted);
    const QString text(length, QLatin1Char('t'));
    // 0 serves only as a marker in the table; QDate would accept it as a real day number. It also
    // accepts cHigh + 1, so that refusal comes from the store.
    const QDate date = julianDay == 0 ? QDate() : QDate::fromJulianDay(julianDay);
    TPersonStore store;
    AppendKey(store, u"K1", u"vorher");
    TPersonStore::TTexts texts;
    texts[TPersonStore::cKeyColumn] = u"K2";
    texts[cOtherColumn] = text;
    if (accepted) {
        QCOMPARE(store.AppendRow(texts, {QDate(), date}, 0, {}), 1u);
        QCOMPARE(TextOf(store, 1, cOtherColumn), text);
        QCOMPARE(store.Date(1, 1), date);
        // The same limit is tried on both ways in, appending a row and changing one.
        store.SetText(0, cOtherColumn, text);
        QCOMPARE(TextOf(store, 0, cOtherColumn), text);
    } else {
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, store.AppendRow(texts, {QDate(), date}, 0, {}));
        QCOMPARE(store.Count(), 1u);
        // A refused row must not leave its key in the index, where it would point to a row that
        // doesn't exist.
        QCOMPARE(store.Find(u"K2"), -1);
        // Only the table row with the overlong text gets here; the refused dates come with a text
        // of length 1, which SetText would take.
        if (julianDay == 0) {
            QVERIFY_THROWS_EXCEPTION(EBadgoraError, store.SetText(0, cOtherColumn, text));
            QCOMPARE(TextOf(store, 0, cOtherColumn), u"vorher"_s);
        }
        // The next row gets index 1, so the refused one used up no number.
        QCOMPARE(AppendKey(store, u"K3"), 1u);
        QCOMPARE(store.Find(u"k3"), 1);
    }
    QCOMPARE(store.Find(u"k1"), 0);
}

// Runs the tests without a GUI application. The moc output is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPersonStore)
#include "tst_person_store.moc"
