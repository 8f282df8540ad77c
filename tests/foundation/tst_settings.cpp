/*
 * Checks how settings are read, written and kept secret: CONFIG.INI down to its bytes, the
 * scrambled and protected forms of keys and passwords, the folders derived from settings and
 * environment, and the per-user store. Many tests put exact bytes into CONFIG.INI or write through
 * the settings functions, then compare the value read back or the bytes on disk. Program folder,
 * home folder and user store are redirected once before the first test, and CONFIG.INI is deleted
 * before each test or row. The user's key stays in memory between calls, so a test that changes
 * the home folder or key file has to drop it first.
 */
#include "UTestFiles.h"
#include "foundation/EBadgoraError.h"
#include "foundation/TIniFile.h"
#include "foundation/UCodePage.h"
#include "foundation/UFolders.h"
#include "foundation/USecretStore.h"
#include "foundation/USettings.h"

#include "UPrivateUserStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <windows.h>

#include <dpapi.h>
#else
#include <unistd.h>
#endif
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The protected form this platform stores: the system's data protection on Windows, AES elsewhere.
#ifdef Q_OS_WIN
const QString cProtectedForm = QStringLiteral("BGDPAPI1:");
#else
// Keys carry this marker behind a leading asterisk, passwords at the very start. It has to equal
// the marker the library writes, as the tests compare it literally.
const QString cProtectedForm = QStringLiteral("BGAES1:");
#endif

} // namespace

// Qt Test calls initTestCase() once and init() before each test or data row. The _data slots run
// after initTestCase(), so the one that calls StoredKeyOf() already works with the redirected key.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void readsBooleanForms_data();
    void readsBooleanForms();
    void readsNumbers_data();
    void readsNumbers();
    void emptyValueIsNotTheDefault();
    void namesIgnoreLetterCase();
    void writeKeepsEverythingElse();
    void everyAnsiByteSurvivesRoundTrip();
    void valueIsCutAt2047Characters();
    void quotesAroundValueAreDropped_data();
    void quotesAroundValueAreDropped();
    void failedWriteRaisesAndKeepsFile();
    void lineBreakInValueIsRefused();
    void multiLineValues();

    void scrambleCutsAt255();
    void scrambleIsItsOwnInverse();
    void secretsSurviveConfigIni_data();
    void secretsSurviveConfigIni();
    void charactersThatCannotTravel();
    void storedKeyForms_data();
    void storedKeyForms();
    void olderScrambledValuesAreStillRead_data();
    void olderScrambledValuesAreStillRead();
    void protectedValueOfAnotherUserOrDamaged_data();
    void protectedValueOfAnotherUserOrDamaged();
#ifndef Q_OS_WIN
    // Windows keeps no key file: the system protects the values for the user.
    void keyFileIsTheUsersOwn();
#endif

    void programAndDataFolder();
    void tempFolder_data();
    void tempFolder();
    void updateServerAndReportsFolder();
    void reportsFallBackWhenServerFolderIsMissing();

    void registryRoundTrip();
    void registryValueLandsInTheUserStore_data();
    void registryValueLandsInTheUserStore();

private:
    QTemporaryDir FHome;
    QTemporaryDir FUserHome;
    // Path of CONFIG.INI inside FHome, fetched once the program folder has been redirected.
    QString FcIni;
};

void TestSettings::initTestCase()
{
    QVERIFY(FHome.isValid());
    // Has to be set before ConfigIniPath() is called below; otherwise FcIni could name a real
    // CONFIG.INI, and init() deletes that file.
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    // The user's key for protected values lies below the home folder: a throwaway one.
    QVERIFY(FUserHome.isValid());
    qputenv("HOME", FUserHome.path().toLocal8Bit());
    // Selects the key file even where a secret service is running, so that another HOME means
    // another key.
    qputenv("BADGORA_SECRET_STORE", "file");
    // Drops a key that may already be held in memory, so that the next use looks below the new
    // home folder.
    ForgetUserSecretKey();
    // Moves the QStandardPaths locations to Qt's test folder; registryValueLandsInTheUserStore()
    // checks the path for it.
    QStandardPaths::setTestModeEnabled(true);
    UsePrivateUserStore();
    FcIni = ConfigIniPath();
}

void TestSettings::init()
{
    // The result is ignored, since the file need not exist.
    QFile::remove(FcIni);
}

// Each text is read with both defaults. Equal results mean that the text decided, as with "0";
// different ones mean that it was not understood and the default came through, as with "ja" and
// the empty text. Numbers other than 0 count as true, negative ones included.
void TestSettings::readsBooleanForms_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<bool>("withDefaultFalse");
    QTest::addColumn<bool>("withDefaultTrue");
    QTest::newRow("True") << QByteArray("True") << true << true;
    QTest::newRow("true") << QByteArray("true") << true << true;
    QTest::newRow("TRUE") << QByteArray("TRUE") << true << true;
    QTest::newRow("1") << QByteArray("1") << true << true;
    QTest::newRow("-1") << QByteArray("-1") << true << true;
    QTest::newRow("42") << QByteArray("42") << true << true;
    QTest::newRow("0") << QByteArray("0") << false << false;
    QTest::newRow("False") << QByteArray("False") << false << false;
    QTest::newRow("ja gives the default") << QByteArray("ja") << false << true;
    QTest::newRow("empty gives the default") << QByteArray("") << false << true;
}

void TestSettings::readsBooleanForms()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, withDefaultFalse);
    QFETCH(bool, withDefaultTrue);
    WriteFileBytes(FcIni, "[Badgora]\r\nEncoderActive=" + stored + "\r\n");
    QCOMPARE(ReadConfigBool(QStringLiteral("Badgora"), QStringLiteral("EncoderActive"), false), withDefaultFalse);
    QCOMPARE(ReadConfigBool(QStringLiteral("Badgora"), QStringLiteral("EncoderActive"), true), withDefaultTrue);
}

// The default is 20, a number no row stores, so a fallback cannot be taken for a parsed value.
// "2.5" falls back as a whole instead of being cut to 2.
void TestSettings::readsNumbers_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("expected");
    QTest::newRow("decimal") << QByteArray("25") << 25;
    QTest::newRow("negative") << QByteArray("-3") << -3;
    QTest::newRow("not a number gives the default") << QByteArray("abc") << 20;
    QTest::newRow("empty gives the default") << QByteArray("") << 20;
    QTest::newRow("fraction gives the default") << QByteArray("2.5") << 20;
}

void TestSettings::readsNumbers()
{
    QFETCH(QByteArray, stored);
    QFETCH(int, expected);
    WriteFileBytes(FcIni, "[Badgora]\r\nTimerPrint=" + stored + "\r\n");
    QCOMPARE(ReadConfigInt(QStringLiteral("Badgora"), QStringLiteral("TimerPrint"), 20), expected);
}

// Text settings tell an empty entry from a missing one: "Host=" gives the empty text, a missing
// name or a missing file gives the default. Numbers and booleans take the default for an empty
// entry as well.
void TestSettings::emptyValueIsNotTheDefault()
{
    WriteFileBytes(FcIni, "[SHIP]\r\nHost=\r\n");
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("x")), QString());
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Port"), QStringLiteral("7700")),
             QStringLiteral("7700"));
    QFile::remove(FcIni);
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("x")), QStringLiteral("x"));
}

void TestSettings::namesIgnoreLetterCase()
{
    // Two sections whose names differ only in letter case: the first one counts, both for reading
    // and for writing. Blanks around the name and the value are dropped on reading.
    WriteFileBytes(FcIni, "[ship]\r\nHOST = server1 \r\n[Ship]\r\nHost=second\r\n");
    QCOMPARE(ReadConfigIni(QStringLiteral("SHIP"), QStringLiteral("host")), QStringLiteral("server1"));
    WriteConfigIni(QStringLiteral("Ship"), QStringLiteral("Host"), QStringLiteral("server2"));
    // The line is rewritten as name=value without its blanks, but the name keeps the spelling it
    // had in the file.
    QCOMPARE(FileBytes(FcIni), QByteArray("[ship]\r\nHOST=server2\r\n[Ship]\r\nHost=second\r\n"));
}

void TestSettings::writeKeepsEverythingElse()
{
    WriteFileBytes(
        FcIni,
        "; Badgora\r\n[SHIP]\r\nHost=alt\r\nPort=7700\r\n\r\n[DB]\r\nSERVER=sql1\n[Badgora]\r\nPrinter=Karte\r\n");
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("salto.local"));
    // A new name goes behind the last entry of its section, in front of the blank line that
    // separates it from the next section.
    WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Extra"), QStringLiteral("1"));
    // The file has no such section yet, so it is added at the end.
    WriteConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), QStringLiteral("/srv/update/"));
    // The comment, the order and the blank line stay. The bare LF after sql1 becomes CR LF, so a
    // write also evens out line ends it was not asked to change.
    QCOMPARE(FileBytes(FcIni), QByteArray("; Badgora\r\n[SHIP]\r\nHost=salto.local\r\nPort=7700\r\nExtra=1\r\n\r\n"
                                          "[DB]\r\nSERVER=sql1\r\n[Badgora]\r\nPrinter=Karte\r\n"
                                          "[UPDATE]\r\nSERVER=/srv/update/\r\n"));
    QCOMPARE(ReadConfigIni(QStringLiteral("DB"), QStringLiteral("SERVER")), QStringLiteral("sql1"));
}

// Sends the 223 characters from 0x21 to 0xFF through one value. The blank and the control
// characters are left out: outer blanks are trimmed on reading, and line breaks are refused on
// writing.
void TestSettings::everyAnsiByteSurvivesRoundTrip()
{
    QByteArray bytes;
    for (int b = 0x21; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    const QString value = FromAnsi(bytes);
    // Position 0x80 - 0x21 = 95 holds the byte 0x80, which is the euro sign U+20AC in
    // Windows-1252.
    QCOMPARE(value.at(0x80 - 0x21), QChar(0x20AC));
    // 0x81 is unassigned in that code page. It has to map to U+0081 and back, or the byte would be
    // lost when the file is rewritten.
    QCOMPARE(value.at(0x81 - 0x21), QChar(0x0081));
    QCOMPARE(ToAnsi(value), bytes);

    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("Printer"), value);
    QVERIFY(FileBytes(FcIni).contains(QByteArray("Printer=" + bytes + "\r\n")));
    QCOMPARE(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("Printer")), value);
    // The literal is split so that the "e" is not taken into the hex escape before it. The Chinese
    // character has no byte in the code page and turns into "?".
    QCOMPARE(ToAnsi(QStringLiteral("Grüße €\u4e2d")), QByteArray("Gr\xfc\xdf" "e \x80?"));
}

// A value that is too long is shortened without an error: of 3000 characters 2047 come back.
void TestSettings::valueIsCutAt2047Characters()
{
    const QString value(3000, QLatin1Char('x'));
    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("SignatureText"), value);
    QCOMPARE(ReadConfigIni(QStringLiteral("DB2"), QStringLiteral("SignatureText")).size(), 2047);
}

// One pair of equal quotes around the trimmed value is dropped on reading. A quote without a
// partner, with a partner of the other kind or inside the text belongs to the value.
void TestSettings::quotesAroundValueAreDropped_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("expected");
    QTest::newRow("double quotes") << QByteArray("\"SQL Server\"") << QStringLiteral("SQL Server");
    QTest::newRow("single quotes") << QByteArray("'SQL Server'") << QStringLiteral("SQL Server");
    QTest::newRow("blanks around the quotes") << QByteArray("  \"SQL Server\"  ") << QStringLiteral("SQL Server");
    QTest::newRow("blanks inside the quotes stay") << QByteArray("\" a b \"") << QStringLiteral(" a b ");
    QTest::newRow("empty quotes give the empty text") << QByteArray("\"\"") << QString();
    QTest::newRow("empty single quotes") << QByteArray("''") << QString();
    QTest::newRow("only one pair is dropped") << QByteArray("\"\"x\"\"") << QStringLiteral("\"x\"");
    QTest::newRow("quotes inside stay") << QByteArray("\"a\"b\"") << QStringLiteral("a\"b");
    QTest::newRow("quotes in the middle stay") << QByteArray("SQL \"Server\" 2019") << QStringLiteral("SQL \"Server\" 2019");
    QTest::newRow("unbalanced double quote stays") << QByteArray("\"SQL Server") << QStringLiteral("\"SQL Server");
    QTest::newRow("unbalanced closing quote stays") << QByteArray("SQL Server'") << QStringLiteral("SQL Server'");
    QTest::newRow("mixed quotes stay") << QByteArray("\"SQL Server'") << QStringLiteral("\"SQL Server'");
    // The same character is first and last here, so a check of both ends alone would take it for a
    // pair.
    QTest::newRow("a lone quote stays") << QByteArray("\"") << QStringLiteral("\"");
    // As an editor of a German Windows saves the file: Windows-1252, "ü" the byte 0xFC, "€" 0x80.
    QTest::newRow("umlauts and euro in the code page")
        << QByteArray("\"M\xfcller \x80\"") << QStringLiteral("Müller €");
    // With its quotes the stored value is 2049 characters long. Cutting first would lose the
    // closing quote and leave the opening one in the value, with 2046 x behind it.
    QTest::newRow("quotes dropped before the cut at 2047")
        << QByteArray("\"" + QByteArray(2047, 'x') + "\"") << QString(2047, QLatin1Char('x'));
}

void TestSettings::quotesAroundValueAreDropped()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, expected);
    WriteFileBytes(FcIni, "[DB2]\r\nPROVIDER=" + stored + "\r\n");
    // The default is not empty, so that quotes around nothing, which give the empty text, cannot
    // be mistaken for a missing entry.
    QCOMPARE(ReadConfigIni(QStringLiteral("DB2"), QStringLiteral("PROVIDER"), QStringLiteral("default")), expected);
    // Writing stores the value as given, quotes and all.
    WriteConfigIni(QStringLiteral("DB2"), QStringLiteral("PROVIDER"), FromAnsi(stored));
    QCOMPARE(FileBytes(FcIni), QByteArray("[DB2]\r\nPROVIDER=" + stored + "\r\n"));
}

void TestSettings::failedWriteRaisesAndKeepsFile()
{
    // CONFIG.INI as a folder: no write can succeed, even for root.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkdir(QStringLiteral("CONFIG.INI")));
    const QString path = home.path() + QStringLiteral("/CONFIG.INI");
    // Caught by hand because the message is compared too; it has to name the path that could not
    // be written.
    try {
        TIniFile(path).WriteString(QStringLiteral("SHIP"), QStringLiteral("Host"), QStringLiteral("x"));
        QFAIL("no error raised");
    } catch (const EBadgoraError &e) {
        QCOMPARE(e.Message(), QStringLiteral("In %1 kann nicht geschrieben werden").arg(path));
    }
    QVERIFY(QFileInfo(path).isDir());
}

// Written as it is, the value would spread over three lines and open a [DB] section of its own. It
// is refused before the file is touched, so the old entry survives.
void TestSettings::lineBreakInValueIsRefused()
{
    WriteFileBytes(FcIni, "[SHIP]\r\nHost=keep\r\n");
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, WriteConfigIni(QStringLiteral("SHIP"), QStringLiteral("Host"),
                                                           QStringLiteral("evil\r\n[DB]\r\nSERVER=x")));
    QCOMPARE(FileBytes(FcIni), QByteArray("[SHIP]\r\nHost=keep\r\n"));
}

// The multi-line functions turn a line break into the text #13#10 and back, which keeps the value
// on one line. WriteConfigIni() alone would refuse it.
void TestSettings::multiLineValues()
{
    WriteConfigMultiLine(QStringLiteral("DB2"), QStringLiteral("SignatureText"),
                         QStringLiteral("Ich bestätige\r\nden Empfang"));
    QVERIFY(FileBytes(FcIni).contains("SignatureText=Ich best\xe4tige#13#10den Empfang\r\n"));
    QCOMPARE(ReadConfigMultiLine(QStringLiteral("DB2"), QStringLiteral("SignatureText")),
             QStringLiteral("Ich bestätige\r\nden Empfang"));
}

// The scrambling itself cuts: 300 characters give 255, and scrambling those again gives the first
// 255 of the text. The last check rules out a function that changes nothing.
void TestSettings::scrambleCutsAt255()
{
    const QString text(300, QLatin1Char('k'));
    const QString scrambled = ScrambleText(text);
    QCOMPARE(scrambled.size(), 255);
    QCOMPARE(ScrambleText(scrambled), QString(255, QLatin1Char('k')));
    QVERIFY(scrambled != QString(255, QLatin1Char('k')));
}

// One function both scrambles and unscrambles, so applying it twice has to give the text back.
// Characters for the bytes 1 to 255 are tested; NUL is left out.
void TestSettings::scrambleIsItsOwnInverse()
{
    QByteArray all;
    for (int b = 1; b <= 0xFF; ++b)
        all += static_cast<char>(b);
    const QString text = FromAnsi(all);
    QCOMPARE(ScrambleText(ScrambleText(text)), text);
    // No printable ASCII character becomes a control character, a blank or a quote.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        const QChar scrambled = ScrambleText(QString(QChar(c))).at(0);
        // With codes from 0x80 up, scrambled ASCII text has no plain blank to be trimmed and no
        // quote to be dropped when CONFIG.INI is read.
        QVERIFY2(scrambled.unicode() >= 0x80, qPrintable(QString(QChar(c))));
    }
}

void TestSettings::secretsSurviveConfigIni_data()
{
    QTest::addColumn<QString>("secret");
    QString printable;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        printable += QChar(c);
    QTest::newRow("every printable ASCII character") << printable;
    // Stored bare, these outer blanks would be trimmed on reading.
    QTest::newRow("blanks at both ends") << QStringLiteral("  key with blanks  ");
    // Characters that have a meaning of their own in an INI file: quotes, equals sign, semicolon
    // and section brackets.
    QTest::newRow("quotes and equals") << QStringLiteral("\"a=b\";[x]");
    QTest::newRow("umlauts") << QStringLiteral("Schlüssel€ß");
    QTest::newRow("hex key") << QStringLiteral("A0A1A2A3A4A5");
}

// Takes a secret the whole way, once as a key and once as a password: protect, write, read,
// reveal. A key is stored between two asterisks, a password without them.
void TestSettings::secretsSurviveConfigIni()
{
    QFETCH(QString, secret);
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"), StoredKeyOf(secret));
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"), StoredPasswordOf(secret));
    const QString storedKey = ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"), QStringLiteral("**"));
    const QString storedPassword = ReadConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"));
    QVERIFY2(storedKey.startsWith(QLatin1Char('*') + cProtectedForm) && storedKey.endsWith(QLatin1Char('*')),
             qPrintable(storedKey));
    QVERIFY2(storedPassword.startsWith(cProtectedForm), qPrintable(storedPassword));
    QCOMPARE(KeyFromStoredForDialog(storedKey), secret);
    QCOMPARE(PasswordFromStored(storedPassword), secret);
#ifdef Q_OS_WIN
    // The system itself opens the stored form for this user, to the secret's Windows-1252 bytes.
    QByteArray blob = QByteArray::fromBase64(storedPassword.mid(cProtectedForm.size()).toLatin1());
    // The input points into blob's own buffer, so blob has to stay alive and unchanged until the
    // call is done.
    DATA_BLOB in{DWORD(blob.size()), reinterpret_cast<BYTE *>(blob.data())};
    DATA_BLOB out{0, nullptr};
    // The flag makes the call fail instead of opening a dialog, which would block an unattended
    // run.
    QVERIFY(CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out));
    const QByteArray plain(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // The system allocates the output and the caller has to free it with LocalFree(); plain
    // already holds its own copy.
    LocalFree(out.pbData);
    QCOMPARE(plain, ToAnsi(secret));
#endif
    // Neither the secret nor its scrambled form can be read from the file.
    const QByteArray file = FileBytes(FcIni);
    // Trimmed, so that a copy stored without its outer blanks would be found as well.
    QVERIFY(!file.contains(ToAnsi(secret.trimmed())));
    QVERIFY(!file.contains(ToAnsi(ScrambleText(secret).trimmed())));
    // The same secret stored twice gives two different texts (a fresh nonce each time).
    QVERIFY(StoredKeyOf(secret) != StoredKeyOf(secret));
}

void TestSettings::charactersThatCannotTravel()
{
    // These scramble to a line break or NUL, which no line of the file can hold: refused, never cut.
    for (const QString &c : {QStringLiteral("Œ"), QStringLiteral("‹"), QString(QChar(0x81))}) {
        WriteFileBytes(FcIni, "[DB]\r\nPASS=old\r\n");
        // The bare scrambled text is written here, because that is the form in which these
        // characters turn into a line break or NUL.
        QVERIFY_THROWS_EXCEPTION(EBadgoraError,
                                 WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"), ScrambleText(c)));
        QCOMPARE(ReadConfigIni(QStringLiteral("DB"), QStringLiteral("PASS")), QStringLiteral("old"));
    }
    // These scramble to a blank: inside a key's delimiters they survive, at the ends of a bare password not.
    for (const QString &c : {QStringLiteral("¡"), QStringLiteral("ˆ"), QStringLiteral("Š")}) {
        WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"), StoredKeyOf(c));
        QCOMPARE(KeyFromStoredForDialog(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"))), c);
        // The blank comes first in the stored value and is trimmed on reading. What is left is the
        // scrambled "x", which still unscrambles to "x", although it now stands one place further
        // to the front.
        WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"), ScrambleText(c + QStringLiteral("x")));
        QCOMPARE(ScrambleText(ReadConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"))), QStringLiteral("x"));
    }
}

// Dialog and encoder apply different rules to the same stored text: a key of one character is
// shown in the dialog but is empty for the encoder, while two characters pass in both.
void TestSettings::storedKeyForms_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("inDialog");
    QTest::addColumn<QString>("inEncoder");
    // Two asterisks with nothing between them are the stored form of an empty key.
    QTest::newRow("empty key") << QStringLiteral("**") << QString() << QString();
    QTest::newRow("missing key, dialog default") << QStringLiteral("**") << QString() << QString();
    QTest::newRow("one character") << StoredKeyOf(QStringLiteral("7")) << QStringLiteral("7") << QString();
    QTest::newRow("two characters") << StoredKeyOf(QStringLiteral("7F")) << QStringLiteral("7F")
                                    << QStringLiteral("7F");
    QTest::newRow("nothing stored") << QString() << QString() << QString();
}

void TestSettings::storedKeyForms()
{
    QFETCH(QString, stored);
    QFETCH(QString, inDialog);
    QFETCH(QString, inEncoder);
    QCOMPARE(KeyFromStoredForDialog(stored), inDialog);
    QCOMPARE(KeyFromStoredForEncoder(stored), inEncoder);
}

void TestSettings::olderScrambledValuesAreStillRead_data()
{
    QTest::addColumn<QString>("secret");
    QTest::newRow("hex key") << QStringLiteral("A0A1A2A3A4A5");
    QTest::newRow("umlauts and blanks") << QStringLiteral("Ä b;c");
}

// The readers have to recognise a value without the protected marker and unscramble it, so that
// existing CONFIG.INI files stay usable. Key and password take different functions, so both are
// tried.
void TestSettings::olderScrambledValuesAreStillRead()
{
    QFETCH(QString, secret);
    // As older versions wrote them: "*" + scrambled + "*" for a key, the bare scrambled password.
    const QString oldKey = QLatin1Char('*') + ScrambleText(secret) + QLatin1Char('*');
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"), oldKey);
    WriteConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"), ScrambleText(secret));
    QString key;
    QString error;
    QVERIFY(ReadStoredKey(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA")), key, error));
    QCOMPARE(key, secret);
    QCOMPARE(KeyFromStoredForEncoder(oldKey), secret);
    QCOMPARE(PasswordFromStored(ReadConfigIni(QStringLiteral("DB"), QStringLiteral("PASS"))), secret);
    // Written again, both are protected.
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"), StoredKeyOf(key));
    // mid(1) skips the leading asterisk, since the marker starts behind it.
    QVERIFY(IsProtectedSecret(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA")).mid(1)));
    QCOMPARE(KeyFromStoredForDialog(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"))), secret);
}

void TestSettings::protectedValueOfAnotherUserOrDamaged_data()
{
    QTest::addColumn<QString>("how");
#ifndef Q_OS_WIN
    // The key of another user is the key file below another home folder; on Windows the system keeps
    // the user's key, and another user is another login.
    QTest::newRow("another user's key") << QStringLiteral("other user");
#endif
    QTest::newRow("changed text") << QStringLiteral("damaged");
    QTest::newRow("cut text") << QStringLiteral("cut");
    // Handled by the final else branch of the test: a Windows value read on Linux, or on Windows
    // one that the system does not open.
    QTest::newRow("windows form") << QStringLiteral("dpapi");
}

// Whatever is wrong with the stored value, ReadStoredKey() reports failure, empties the key and
// gives a message that asks for it to be entered again. The functions without an error text return
// an empty string.
void TestSettings::protectedValueOfAnotherUserOrDamaged()
{
    QFETCH(QString, how);
    QString stored = StoredKeyOf(QStringLiteral("A0A1A2A3A4A5"));
    QString password = StoredPasswordOf(QStringLiteral("geheim"));
    QTemporaryDir otherHome;
    const QByteArray ownHome = qgetenv("HOME");
    // A failed check returns from the function at once, so the guard and not the last line puts
    // the home folder back. It is declared after ownHome and otherHome and therefore runs before
    // they are destroyed.
    const auto restore = qScopeGuard([&ownHome] {
        qputenv("HOME", ownHome);
        ForgetUserSecretKey();
    });
    if (how == QStringLiteral("other user")) {
        qputenv("HOME", otherHome.path().toLocal8Bit());
        // Without this the user's own key, still in memory, would open the value despite the other
        // home folder.
        ForgetUserSecretKey();
        QVERIFY(!QFileInfo::exists(UserSecretKeyPath()));
        StoredKeyOf(QStringLiteral("x")); // that user has a key of their own
    } else if (how == QStringLiteral("damaged")) {
        // Changes one character in any case: "A" becomes "B", anything else becomes "A". Position
        // 20 lies behind the marker on both platforms, as the longer start, "*BGDPAPI1:", has 10
        // characters.
        stored[20] = stored.at(20) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        password[20] = password.at(20) == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
    } else if (how == QStringLiteral("cut")) {
        // Keeps 8 characters behind "*BGAES1:" or 6 behind "*BGDPAPI1:", plus the closing
        // asterisk, so the outer form of a key stays intact. The password has no leading asterisk
        // and is cut one character earlier to match.
        stored = stored.left(16) + QLatin1Char('*');
        password = password.left(15);
    } else {
        stored = QStringLiteral("*BGDPAPI1:AQAAANCMnd8BFdERjHoAwE/Cl+s=*");
        // The same text without its two asterisks is the password form.
        password = stored.mid(1, stored.size() - 2);
    }
    // Filled beforehand, so that the check for an empty key shows that a failed read clears the
    // output.
    QString key = QStringLiteral("before");
    QString error;
    QVERIFY(!ReadStoredKey(stored, key, error));
    QVERIFY(key.isEmpty());
    QVERIFY2(error.contains(QStringLiteral("nicht gelesen werden")) &&
                 error.contains(QStringLiteral("Bitte in den Einstellungen neu eingeben")),
             qPrintable(error));
    // The message must not repeat the beginning of the key.
    QVERIFY(!error.contains(QStringLiteral("A0A1")));
    QCOMPARE(KeyFromStoredForEncoder(stored), QString());
    QCOMPARE(PasswordFromStored(password), QString());
}

#ifndef Q_OS_WIN
void TestSettings::keyFileIsTheUsersOwn()
{
    QTemporaryDir home;
    const QByteArray ownHome = qgetenv("HOME");
    const auto restore = qScopeGuard([&ownHome] {
        qputenv("HOME", ownHome);
        ForgetUserSecretKey();
    });
    qputenv("HOME", home.path().toLocal8Bit());
    ForgetUserSecretKey();
    const QString stored = StoredKeyOf(QStringLiteral("A0A1A2A3A4A5"));
    const QString path = UserSecretKeyPath();
    QVERIFY(QFileInfo::exists(path));
    // permissions() also reports the current user's rights, as ReadUser and WriteUser. With those
    // masked out, exactly read and write for the owner may remain, which is mode 0600.
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    // The folder around the key file is closed to group and others as well, for listing and for
    // entering.
    QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
             QFileDevice::Permissions());

    // Opened up by someone: it is closed again when next read, and still serves.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    // With the key still in memory the file would not be read again, and its rights would not be
    // corrected.
    ForgetUserSecretKey();
    QCOMPARE(KeyFromStoredForDialog(stored), QStringLiteral("A0A1A2A3A4A5"));
    QVERIFY(!(QFileInfo(path).permissions() & QFile::ReadOther));

    // A damaged key file: nothing can be read or stored, with a message naming the file, and the
    // stored value stays as it was.
    WriteConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA"), stored);
    WriteFileBytes(path, "kein Schlüssel\n");
    // Again needed, so that the damaged file is really read and not passed over for the key in
    // memory.
    ForgetUserSecretKey();
    QString key;
    QString error;
    QVERIFY(!ReadStoredKey(stored, key, error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
    try {
        // Storing has to fail as well, instead of going on with a new key that could not open the
        // values protected so far.
        StoredKeyOf(QStringLiteral("B0B1B2B3B4B5"));
        QFAIL("a key was stored without a usable key file");
    } catch (const EBadgoraError &e) {
        QVERIFY2(e.Message().contains(QStringLiteral("beschädigt")), qPrintable(e.Message()));
    }
    QCOMPARE(ReadConfigIni(QStringLiteral("Badgora"), QStringLiteral("KeyA")), stored);
}
#endif

void TestSettings::programAndDataFolder()
{
    // The folder functions return the platform's separators with one at the end, so a file name
    // can be appended directly.
    const QString home = QDir::toNativeSeparators(FHome.path()) + QDir::separator();
    QCOMPARE(ProgramFolder(), home);
    QCOMPARE(ConfigIniPath(), home + QStringLiteral("CONFIG.INI"));
    // Removed first, so that the last check shows that DataFolder() creates the folder.
    QDir(home + QStringLiteral("Data")).removeRecursively();
    QCOMPARE(DataFolder(), home + QStringLiteral("Data") + QDir::separator());
    QVERIFY(QDir(home + QStringLiteral("Data")).exists());
}

void TestSettings::tempFolder_data()
{
    QTest::addColumn<QByteArray>("temp");
    QTest::addColumn<QString>("expected");
#ifdef Q_OS_WIN
    const QString platform = QDir::toNativeSeparators(QDir::tempPath()) + QDir::separator();
#else
    // Not the temporary folder all users share: a folder of the user's own inside it.
    const QString platform = QDir::tempPath() + QStringLiteral("/badgora-%1/").arg(::getuid());
#endif
    // TEMP is written in the platform's own separators.
    const QString set = QDir::toNativeSeparators(QStringLiteral("/var/tmp/badgora"));
    QTest::newRow("TEMP set") << set.toLocal8Bit() << set + QDir::separator();
    // A separator that is already there must not be doubled.
    QTest::newRow("TEMP with separator") << QDir::toNativeSeparators(QStringLiteral("/var/tmp/")).toLocal8Bit()
                                         << QDir::toNativeSeparators(QStringLiteral("/var/tmp/"));
    // An empty and a null QByteArray are different cases: the test sets TEMP to nothing for this
    // row and removes the variable for the next.
    QTest::newRow("TEMP empty uses platform folder") << QByteArray("") << platform;
    QTest::newRow("TEMP unset uses platform folder") << QByteArray() << platform;
}

void TestSettings::tempFolder()
{
    QFETCH(QByteArray, temp);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("TEMP");
    if (temp.isNull())
        qunsetenv("TEMP");
    else
        qputenv("TEMP", temp);
    const QString folder = TempFolder();
    // Put back before anything is compared, as a failed check would otherwise leave the changed
    // TEMP to later tests.
    qputenv("TEMP", saved);
    // Setting a null array does not restore a variable that was missing before, so it is removed
    // here.
    if (saved.isNull())
        qunsetenv("TEMP");
    QCOMPARE(folder, expected);
#ifndef Q_OS_WIN
    // Holds for the null row too, so both fallback rows are checked.
    if (temp.isEmpty()) {
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
        QVERIFY(folder != QDir::tempPath() + QDir::separator());
        // Group and others must have no rights on the folder, since it lies inside a temporary
        // folder that all users share.
        QCOMPARE(QFileInfo(folder).permissions() & others, QFile::Permissions());
    }
#endif
}

// init() has removed CONFIG.INI, so no update server is set. ReportsFolder() then takes the
// program folder and also stores it as the server, which the last check reads back; asking for the
// folder thus changes the settings.
void TestSettings::updateServerAndReportsFolder()
{
    const QString home = ProgramFolder();
    QDir(home + QStringLiteral("reports_benutzer")).removeRecursively();
    QCOMPARE(ReportsFolder(), home + QStringLiteral("reports_benutzer") + QDir::separator());
    QVERIFY(QDir(home + QStringLiteral("reports_benutzer")).exists());
    QCOMPARE(ReadConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER")), home);
}

void TestSettings::reportsFallBackWhenServerFolderIsMissing()
{
    WriteConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), QStringLiteral("/nonexistent/update"));
    QCOMPARE(ReportsFolder(), ProgramFolder() + QStringLiteral("reports_benutzer") + QDir::separator());
    // The fallback holds for the call only. A server that is set but not found stays in the
    // settings, unlike the unset one, which is filled in.
    QCOMPARE(ReadConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER")), QStringLiteral("/nonexistent/update"));

    QTemporaryDir server;
    WriteConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), server.path());
    // One kind of separator throughout, also when the setting holds the other one.
    QCOMPARE(ReportsFolder(), QDir::toNativeSeparators(server.path() + QStringLiteral("/reports_benutzer/")));
    // With or without a separator at the end of the setting, the result has to be the same.
    WriteConfigIni(QStringLiteral("UPDATE"), QStringLiteral("SERVER"), server.path() + QStringLiteral("/"));
    QCOMPARE(ReportsFolder(), QDir::toNativeSeparators(server.path() + QStringLiteral("/reports_benutzer/")));
}

void TestSettings::registryRoundTrip()
{
    const QString key = QStringLiteral("Software\\QUILLdoor_Badgora\\Grid");
    QCOMPARE(ReadRegString(key, QStringLiteral("frmMain_Ansicht"), QStringLiteral("default")), QStringLiteral("default"));
    WriteRegString(key, QStringLiteral("frmMain_Ansicht"), QStringLiteral("Ausweise"));
    QCOMPARE(ReadRegString(key, QStringLiteral("frmMain_Ansicht")), QStringLiteral("Ausweise"));
    // The same name below the parent key is a value of its own, so the default comes back.
    QCOMPARE(ReadRegString(QStringLiteral("Software\\QUILLdoor_Badgora"), QStringLiteral("frmMain_Ansicht"),
                           QStringLiteral("other key")),
             QStringLiteral("other key"));
    // Writing the empty text amounts to removing the value: the next read gives the default "-1".
    // CONFIG.INI differs, as an empty entry there is read as the empty text.
    WriteRegString(key, QStringLiteral("frmMain_Ansicht"), QString());
    QCOMPARE(ReadRegString(key, QStringLiteral("frmMain_Ansicht"), QStringLiteral("-1")), QStringLiteral("-1"));
}

// The rows differ in the depth of the key path, and "Büro" brings in a character outside ASCII to
// test the store's encoding.
void TestSettings::registryValueLandsInTheUserStore_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("view") << QStringLiteral("Software\\QUILLdoor_Badgora\\Grid") << QStringLiteral("frmMain_Ansicht")
                          << QStringLiteral("Ausweise Büro");
    QTest::newRow("legend") << QStringLiteral("Software\\QUILLdoor_Badgora") << QStringLiteral("Legende")
                            << QStringLiteral("0");
}

// Looks the value up by other means than ReadRegString(), so that its place and format are checked
// and not just the round trip.
void TestSettings::registryValueLandsInTheUserStore()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, value);
#ifdef Q_OS_WIN
    QString realBefore;
    // Noted before the write, to show at the end that the real store of the user has not changed.
    const bool realExisted = ReadRealUserValue(key, name, realBefore);
#endif
    WriteRegString(key, name, value);
    // Removes the value on each way out, a failed check included, since init() resets only
    // CONFIG.INI.
    const auto restore = qScopeGuard([&] { WriteRegString(key, name, QString()); });
#ifdef Q_OS_WIN
    // A text value of the key below HKEY_CURRENT_USER, where the Windows desk has always kept it.
    wchar_t text[256] = {};
    // RegGetValueW() takes the size of the buffer in bytes, here 512, not in characters.
    DWORD size = sizeof(text);
    DWORD type = 0;
    // RRF_RT_ANY lets values of other types through, so that the type check below reports a wrong
    // one.
    const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key.toStdWString().c_str(), name.toStdWString().c_str(),
                                        RRF_RT_ANY, &type, text, &size);
    QCOMPARE(status, ERROR_SUCCESS);
    QCOMPARE(type, DWORD(REG_SZ));
    QCOMPARE(QString::fromWCharArray(text), value);
    QCOMPARE(QSettings(QStringLiteral("HKEY_CURRENT_USER\\") + key, QSettings::NativeFormat).value(name).toString(),
             value);
    // The test wrote into its private key, not into the store of the user who runs it.
    QVERIFY(!PrivateUserStoreKey().isEmpty());
    QString stored;
    QVERIFY(ReadRealUserValue(PrivateUserStoreKey() + QLatin1Char('\\') + key, name, stored));
    QCOMPARE(stored, value);
    QString realAfter;
    // Compared with the state before the write, not with absence, because the user who runs the
    // test may have such a value.
    QCOMPARE(ReadRealUserValue(key, name, realAfter), realExisted);
    QCOMPARE(realAfter, realBefore);
#else
    // The per-user configuration file, the key path as groups below it (here in the test mode's folder).
    const QString file = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                         QStringLiteral("/QUILLdoor/Badgora.conf");
    // Outside Qt's test folder the value would have gone into the user's own configuration.
    QVERIFY2(file.contains(QStringLiteral("/.qttest/")), qPrintable(file));
    // In the INI format the first group, Software, becomes the section header, and the deeper
    // groups stay in the name, joined by backslashes. The first row therefore has the line
    // QUILLdoor_Badgora\Grid\frmMain_Ansicht=Ausweise Büro, in UTF-8. The file is read right after
    // the write, so WriteRegString() must have brought it to disk by then.
    QVERIFY2(FileBytes(file).contains((QStringLiteral("\n") + QString(key).remove(QStringLiteral("Software\\")) +
                                       QLatin1Char('\\') + name + QLatin1Char('=') + value)
                                          .toUtf8()),
             FileBytes(file).constData());
    // QSettings separates groups by "/", so the backslashes of the key path are exchanged first.
    QCOMPARE(QSettings(file, QSettings::IniFormat)
                 .value(QString(key).replace(QLatin1Char('\\'), QLatin1Char('/')) + QLatin1Char('/') + name)
                 .toString(),
             value);
#endif
}

// A QCoreApplication is enough, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
