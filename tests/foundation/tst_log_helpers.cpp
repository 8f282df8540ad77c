/*
 * Checks the daily log, the encoder log, and the text, file search and dialog helpers through Qt
 * Test, which calls the private slots and feeds them rows from the matching _data slots. Log
 * entries are really written into a throwaway program folder and read back from disk, as lines or
 * as raw bytes where the encoding matters. The log's clock is replaced by a field of the test
 * object, so file names and time stamps are fixed. The log tests depend on folder and clock being
 * set up beforehand and on the log folder being deleted after each test or row.
 */
#include "TScriptedDialogs.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UHelpers.h"
#include "foundation/ULog.h"
#include "foundation/UOperatorDialogs.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <iterator>

namespace {

// Reads a log file back as its lines without line ends. A file that cannot be opened gives an
// empty list, which is how a test sees that nothing was logged. The bytes are decoded as UTF-8, so
// callers stick to ASCII text: on Windows the log holds Windows-1252.
QStringList LogLines(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // QVERIFY cannot be used in a function that returns a value, so a missing line end is reported
    // as a marker line in place of the text. An empty file ends up here too.
    if (!bytes.endsWith("\r\n"))
        return {QStringLiteral("<no CR LF at the end>")};
    QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"));
    // The last CR LF leaves an empty piece behind it: "a\r\nb\r\n" splits into "a", "b" and "",
    // and only the first two are entries.
    lines.removeLast();
    return lines;
}

} // namespace

// Qt Test runs initTestCase() once, then the tests in the order of their declaration, and
// cleanup() after each of them, or after each row where a _data slot supplies rows.
class TestLogHelpers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void fileNamePartStaysInItsFolder_data();
    void fileNamePartStaysInItsFolder();

    void logFileNameAndLineForm();
    void newDayBeginsNewFile();
    void logNameIsAppendedWithoutSeparator();
    void logTextInTheDesksCodePage_data();
    void logTextInTheDesksCodePage();
    void encoderLogOnlyWithExactSwitch_data();
    void encoderLogOnlyWithExactSwitch();
    void unwritableLogRaises();

    void secondsToMinSec_data();
    void secondsToMinSec();
    void padZeros_data();
    void padZeros();
    void replaceAllTextIgnoresCase();
    void blankTest_data();
    void blankTest();
    void findFiles();

    void buttonCaptions_data();
    void buttonCaptions();
    void defaultButton_data();
    void defaultButton();
    void mediumQuestionButtons_data();
    void mediumQuestionButtons();
    void scriptedDialogsRefuseUnexpectedQuestions();

private:
    QTemporaryDir FHome;
    // The time the log sees. A test that moves it has to move it back, as the value carries over
    // to later tests.
    QDateTime FNow;
};

void TestLogHelpers::initTestCase()
{
    QVERIFY(FHome.isValid());
    // Has to come before the first use of LogFolder(): cleanup() deletes that folder with
    // everything in it.
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    FNow = QDateTime(QDate(2026, 12, 14), QTime(23, 59, 58));
    SetLogClock([this] { return FNow; });
}

void TestLogHelpers::cleanup()
{
    // Otherwise entries of earlier tests or rows would add up in the same day's file and upset the
    // line counts.
    QDir(LogFolder()).removeRecursively();
    SetEncoderLogging(false);
}

void TestLogHelpers::logFileNameAndLineForm()
{
    WriteDailyLog(QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden."));
    WriteDailyLog(QStringLiteral("zweite Zeile"));
    const QString path = LogFolder() + QStringLiteral("20261214KorvelLog.log");
    const QStringList lines = LogLines(path);
    QCOMPARE(lines.size(), 2);
    // The date in the desk's short form; the tests run in a German locale, whose short date has a
    // two-digit year on Linux and a four-digit one in Windows' regional settings.
#ifdef Q_OS_WIN
    static const QRegularExpression form(QStringLiteral("^14\\.12\\.2026 23:59:58 \\| (.*)$"));
#else
    static const QRegularExpression form(QStringLiteral("^14\\.12\\.26 23:59:58 \\| (.*)$"));
#endif
    const auto match = form.match(lines.at(0));
    QVERIFY2(match.hasMatch(), qPrintable(lines.at(0)));
    QCOMPARE(match.captured(1), QStringLiteral("Es konnte keine Verbindung zu Salto aufgebaut werden."));
    QVERIFY(lines.at(1).endsWith(QStringLiteral(" | zweite Zeile")));
}

// 23:59:58 plus 3 seconds is 00:00:01 on December 15, so the second entry belongs in the next
// day's file. The file is chosen from the clock at each call, not once at the start.
void TestLogHelpers::newDayBeginsNewFile()
{
    WriteDailyLog(QStringLiteral("vor Mitternacht"));
    FNow = FNow.addSecs(3);
    WriteDailyLog(QStringLiteral("nach Mitternacht"));
    // Set back before the checks, because a failing QCOMPARE leaves the function at once and later
    // tests expect December 14.
    FNow = FNow.addSecs(-3);
    QCOMPARE(LogLines(LogFolder() + QStringLiteral("20261214KorvelLog.log")).size(), 1);
    const QStringList next = LogLines(LogFolder() + QStringLiteral("20261215KorvelLog.log"));
    QCOMPARE(next.size(), 1);
    QVERIFY(next.at(0).endsWith(QStringLiteral("nach Mitternacht")));
}

// The second argument replaces the default name behind the date: 20261214 and Test.log give
// 20261214Test.log. A caller who wants a separator has to put it into the name.
void TestLogHelpers::logNameIsAppendedWithoutSeparator()
{
    WriteDailyLog(QStringLiteral("x"), QStringLiteral("Test.log"));
    QVERIFY(QFile::exists(LogFolder() + QStringLiteral("20261214Test.log")));
}

void TestLogHelpers::logTextInTheDesksCodePage_data()
{
    // The bytes of the text in the file: Windows-1252 on Windows, as the desk's log always was there
    // ("?" for what that code page lacks), UTF-8 elsewhere.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("windowsBytes");
    QTest::addColumn<QByteArray>("linuxBytes");
    QTest::newRow("umlauts") << QStringLiteral("Müller, Jürgen") << QByteArray("M\xfcller, J\xfcrgen")
                             << QByteArray("M\xc3\xbcller, J\xc3\xbcrgen");
    QTest::newRow("euro and sharp s") << QStringLiteral("Gebühr 5 € für Weiß")
                                      << QByteArray("Geb\xfchr 5 \x80 f\xfcr Wei\xdf")
                                      << QByteArray("Geb\xc3\xbchr 5 \xe2\x82\xac f\xc3\xbcr Wei\xc3\x9f");
    // Ł and ź are not in Windows-1252 and become "?", while ó is, as F3. The literals are split
    // before the "d" because a hex escape takes in all hex digits that follow it.
    QTest::newRow("outside the code page") << QStringLiteral("Łódź")
                                           << QByteArray("?\xf3"
                                                         "d?")
                                           << QByteArray("\xc5\x81\xc3\xb3"
                                                         "d\xc5\xba");
}

// Compares raw bytes, since decoding the file first would hide which encoding was written.
void TestLogHelpers::logTextInTheDesksCodePage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, windowsBytes);
    QFETCH(QByteArray, linuxBytes);
    WriteDailyLog(text);
    QFile file(LogFolder() + QStringLiteral("20261214KorvelLog.log"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
#ifdef Q_OS_WIN
    const QByteArray expected = windowsBytes;
#else
    const QByteArray expected = linuxBytes;
#endif
    const QByteArray line = " | " + expected + "\r\n";
    QVERIFY2(bytes.endsWith(line), bytes.toHex(' ').constData());
}

void TestLogHelpers::encoderLogOnlyWithExactSwitch_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("exact switch") << QStringList{QStringLiteral("badgora"), QStringLiteral("encoderlogging")} << true;
    QTest::newRow("letter case counts") << QStringList{QStringLiteral("badgora"), QStringLiteral("EncoderLogging")}
                                        << false;
    QTest::newRow("second argument only")
        << QStringList{QStringLiteral("badgora"), QStringLiteral("x"), QStringLiteral("encoderlogging")} << false;
    QTest::newRow("no argument") << QStringList{QStringLiteral("badgora")} << false;
}

void TestLogHelpers::encoderLogOnlyWithExactSwitch()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, enabled);
    InitEncoderLogging(arguments);
    QCOMPARE(EncoderLoggingEnabled(), enabled);
    WriteEncoderLog(QStringLiteral("Karte eingezogen"));
    const QStringList lines = LogLines(LogFolder() + QStringLiteral("20261214KorvelLog.log"));
    if (!enabled) {
        // With the switch off not even the file may appear: LogLines() gives an empty list only if
        // the file cannot be opened.
        QVERIFY(lines.isEmpty());
        return;
    }
    QCOMPARE(lines.size(), 1);
    // The text gets "UEncoder: " in front and a second time stamp behind it: year, month and day
    // with two digits each, then the time to the millisecond.
    QVERIFY2(lines.at(0).endsWith(QStringLiteral(" | UEncoder: Karte eingezogen 261214_23:59:58.000")),
             qPrintable(lines.at(0)));
}

void TestLogHelpers::unwritableLogRaises()
{
    // The log file's name taken by a folder: the entry cannot be written.
    QDir().mkpath(LogFolder() + QStringLiteral("20261214KorvelLog.log"));
    // A failed write has to reach the caller as EBadgoraError; another exception type or a silent
    // return fails the test.
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, WriteDailyLog(QStringLiteral("x")));
}

// Minutes are neither turned into hours nor cut to two digits: 125 is 2 * 60 + 5 and gives 02:05,
// 6000 is 100 * 60 and gives 100:00.
void TestLogHelpers::secondsToMinSec_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0 << QStringLiteral("00:00");
    QTest::newRow("59") << 59 << QStringLiteral("00:59");
    QTest::newRow("125") << 125 << QStringLiteral("02:05");
    QTest::newRow("6000 has three digits") << 6000 << QStringLiteral("100:00");
}

void TestLogHelpers::secondsToMinSec()
{
    QFETCH(int, seconds);
    QFETCH(QString, expected);
    QCOMPARE(SecondsToMinSec(seconds), expected);
}

// One row serves both directions, zeros in front and zeros behind. The width is a minimum, so
// "123" at width 2 comes back whole.
void TestLogHelpers::padZeros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::newRow("short") << QStringLiteral("7") << 3 << QStringLiteral("007") << QStringLiteral("700");
    QTest::newRow("exact") << QStringLiteral("123") << 3 << QStringLiteral("123") << QStringLiteral("123");
    QTest::newRow("longer stays") << QStringLiteral("123") << 2 << QStringLiteral("123") << QStringLiteral("123");
    QTest::newRow("empty") << QString() << 2 << QStringLiteral("00") << QStringLiteral("00");
}

void TestLogHelpers::padZeros()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QCOMPARE(PadLeftZeros(text, width), left);
    QCOMPARE(PadRightZeros(text, width), right);
}

void TestLogHelpers::replaceAllTextIgnoresCase()
{
    QString text = QStringLiteral("Zeile#13#10Zeile#13#10");
    // The search text is the six characters #13#10, not a line break, and both occurrences are
    // replaced, not just the first.
    ReplaceAllText(text, QStringLiteral("#13#10"), QStringLiteral("\r\n"));
    QCOMPARE(text, QStringLiteral("Zeile\r\nZeile\r\n"));
    // The brackets are taken literally, not as a set of characters as in a regular expression.
    QCOMPARE(ReplacedAllText(QStringLiteral("[NAME] und [name]"), QStringLiteral("[Name]"), QStringLiteral("Muster")),
             QStringLiteral("Muster und Muster"));
    QCOMPARE(ReplacedAllText(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

void TestLogHelpers::blankTest_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::newRow("empty") << QString() << true;
    QTest::newRow("blanks and controls") << QStringLiteral(" \t\r\n \x01") << true;
    QTest::newRow("text inside blanks") << QStringLiteral("  a  ") << false;
    // Here IsBlank() differs from QString::trimmed(), which does remove a non-breaking space.
    QTest::newRow("non-breaking space is text") << QStringLiteral("\u00a0") << false;
}

void TestLogHelpers::blankTest()
{
    QFETCH(QString, text);
    QFETCH(bool, blank);
    QCOMPARE(IsBlank(text), blank);
}

// The two flags at the end of the call choose whether subfolders are searched and whether the list
// is emptied first.
void TestLogHelpers::findFiles()
{
    QTemporaryDir dir;
    // The folders the program searches are written in the platform's separators.
    const QString folder = QDir::toNativeSeparators(dir.path());
    const QString root = folder + QDir::separator();
    QDir().mkpath(root + QStringLiteral("Auswertungen"));
    for (const QString &name : {QStringLiteral("a.fr3"), QStringLiteral("b.fr3"), QStringLiteral("c.txt"),
                                QStringLiteral("Auswertungen/d.fr3")}) {
        QFile file(root + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QStringList list{QStringLiteral("old")};
    FindFilesRecursive(folder, QStringLiteral("*.fr3"), list, false, true);
    list.sort();
    QCOMPARE(list, (QStringList{root + QStringLiteral("a.fr3"), root + QStringLiteral("b.fr3")}));

    FindFilesRecursive(folder, QStringLiteral("*.fr3"), list, true, true);
    // Three, not five: the two paths of the first search were dropped before this one added a.fr3,
    // b.fr3 and d.fr3.
    QCOMPARE(list.size(), 3);
    QVERIFY(list.contains(root + QStringLiteral("Auswertungen") + QDir::separator() + QStringLiteral("d.fr3")));

    list = QStringList{QStringLiteral("old")};
    // An empty folder name adds nothing, and without the last flag the list keeps what it held.
    FindFilesRecursive(QString(), QStringLiteral("*.fr3"), list, false, false);
    QCOMPARE(list, QStringList{QStringLiteral("old")});
    FindFilesRecursive(root + QStringLiteral("missing"), QStringLiteral("*.fr3"), list, false, true);
    QVERIFY(list.isEmpty());
}

void TestLogHelpers::buttonCaptions_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("shown");
    const QStringList workflow{QStringLiteral("Ja"), QStringLiteral("Ja alle"), QStringLiteral("Nein"),
                               QStringLiteral("Nie"), QStringLiteral("Abbruch")};
    QTest::newRow("as many captions as buttons") << workflow << workflow;
    QTest::newRow("more captions: surplus ignored") << (workflow + QStringList{QStringLiteral("zuviel")}) << workflow;
    // Buttons beyond the given captions keep their standard German text, here the third to fifth:
    // Abort, No to all and Yes to all.
    QTest::newRow("fewer captions: rest standard")
        << QStringList{QStringLiteral("Ja"), QStringLiteral("Ja alle")}
        << QStringList{QStringLiteral("Ja"), QStringLiteral("Ja alle"), QStringLiteral("&Abbruch"),
                       QStringLiteral("N&ein für alle"), QStringLiteral("Ja für a&lle")};
}

void TestLogHelpers::buttonCaptions()
{
    QFETCH(QStringList, captions);
    QFETCH(QStringList, shown);
    // Listed out of order, yet the set runs through Yes, No, Abort, No to all, Yes to all.
    // Captions are given out by that position, not by the order a caller writes.
    const TMsgDlgButtons buttons{TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbYes,
                                 TMsgDlgBtn::mbNoToAll};
    QCOMPARE(ButtonCaptions(buttons, captions), shown);
    QList<int> answers;
    for (TMsgDlgBtn button : buttons)
        answers.append(ModalResultOf(button));
    // The answer codes in the same order, so the third caption belongs to answer 3. Reordering the
    // button enumeration would move captions to other answers.
    QCOMPARE(answers, (QList<int>{6, 7, 3, 13, 14}));
}

// OK wins over Yes and Yes over Retry; a set with none of the three has no default button.
void TestLogHelpers::defaultButton_data()
{
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("expected");
    // set: bit per button kind; expected: answer code of the default, or -1 for none
    auto bits = [](std::initializer_list<TMsgDlgBtn> AButtons) {
        int mask = 0;
        for (TMsgDlgBtn b : AButtons)
            mask |= 1 << static_cast<int>(b);
        return mask;
    };
    QTest::newRow("OK before Yes") << bits({TMsgDlgBtn::mbYes, TMsgDlgBtn::mbOK}) << mrOk;
    QTest::newRow("Yes before Retry") << bits({TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) << mrYes;
    QTest::newRow("Retry") << bits({TMsgDlgBtn::mbRetry, TMsgDlgBtn::mbCancel}) << mrRetry;
    QTest::newRow("none") << bits({TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbIgnore}) << -1;
}

void TestLogHelpers::defaultButton()
{
    QFETCH(int, set);
    QFETCH(int, expected);
    TMsgDlgButtons buttons;
    // Covers the enum values 0 to 11; a button kind with a higher value would be dropped from the
    // set here.
    for (int i = 0; i < 12; ++i) {
        if (set & (1 << i))
            buttons.insert(static_cast<TMsgDlgBtn>(i));
    }
    TMsgDlgBtn button = TMsgDlgBtn::mbClose;
    const bool found = DefaultButtonOf(buttons, button);
    QCOMPARE(found ? ModalResultOf(button) : -1, expected);
}

// The question borrows standard buttons, so the answer code does not match the meaning by name:
// "replace all" comes back as 7, the code of No, and "stop" as 14, the code of Yes to all.
void TestLogHelpers::mediumQuestionButtons_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("answer");
    QTest::newRow("replace rides on Yes: Ja, 6") << int(cBtnReplace) << QStringLiteral("Ja") << 6;
    QTest::newRow("replace all rides on No: Ja alle, 7") << int(cBtnReplaceAll) << QStringLiteral("Ja alle") << 7;
    QTest::newRow("keep rides on Abort: Nein, 3") << int(cBtnKeep) << QStringLiteral("Nein") << 3;
    QTest::newRow("keep all rides on No to all: Nie, 13") << int(cBtnKeepAll) << QStringLiteral("Nie") << 13;
    QTest::newRow("stop rides on Yes to all: Abbruch, 14") << int(cBtnStopRun) << QStringLiteral("Abbruch") << 14;
}

void TestLogHelpers::mediumQuestionButtons()
{
    // The workflow passes its captions in this order; each named kind must carry the caption it means.
    QFETCH(int, kind);
    QFETCH(QString, caption);
    QFETCH(int, answer);
    const QStringList captions{QStringLiteral("Ja"), QStringLiteral("Ja alle"), QStringLiteral("Nein"),
                               QStringLiteral("Nie"), QStringLiteral("Abbruch")};
    const auto button = cMediumQuestionButtons.find(static_cast<TMsgDlgBtn>(kind));
    QVERIFY(button != cMediumQuestionButtons.end());
    // The button's place in the set's order is also the place of its caption. For "keep all" that
    // is 3, behind Yes, No and Abort, and so "Nie".
    const auto position = std::distance(cMediumQuestionButtons.begin(), button);
    QCOMPARE(ButtonCaptions(cMediumQuestionButtons, captions).at(position), caption);
    QCOMPARE(ModalResultOf(*button), answer);
}

void TestLogHelpers::scriptedDialogsRefuseUnexpectedQuestions()
{
    TScriptedDialogs dialogs;
    dialogs.QueueYesNo(true);
    QVERIFY(dialogs.AskYesNo(QStringLiteral("Möchten Sie das Programm schließen?")));
    // The one queued answer is used up, so a further question raises an error instead of getting
    // an invented answer.
    QVERIFY_THROWS_EXCEPTION(EBadgoraError, dialogs.AskYesNo(QStringLiteral("noch eine Frage?")));
    dialogs.ShowError(QStringLiteral("Fehler"));
    QCOMPARE(dialogs.Texts(TScriptedDialogs::TKind::Error), QStringList{QStringLiteral("Fehler")});
    // Two, as the refused question is recorded as well, before the error is raised.
    QCOMPARE(dialogs.Texts(TScriptedDialogs::TKind::YesNo).size(), 2);
}

// Names that could lead to another folder or that Windows does not accept are refused. The rows
// have no platform switch, so the same rules hold on Linux.
void TestLogHelpers::fileNamePartStaysInItsFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain name") << QStringLiteral("Besucher 2027") << true;
    QTest::newRow("umlauts and dots inside") << QStringLiteral("Büro v1.2") << true;
    QTest::newRow("parent folder") << QStringLiteral("../Fremd") << false;
    QTest::newRow("two dots alone") << QStringLiteral("..") << false;
    QTest::newRow("slash") << QStringLiteral("a/b") << false;
    QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
    QTest::newRow("drive colon") << QStringLiteral("C:x") << false;
    QTest::newRow("wildcard") << QStringLiteral("a*") << false;
    QTest::newRow("control character") << QStringLiteral("a\tb") << false;
    QTest::newRow("device name") << QStringLiteral("nul") << false;
    QTest::newRow("device name with more is fine") << QStringLiteral("Konsole") << true;
}

void TestLogHelpers::fileNamePartStaysInItsFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QString error;
    QCOMPARE(CheckFileNamePart(name, QStringLiteral("Name der Ansicht"), error), valid);
    // The error text is filled exactly when the name is refused, so it must be empty for a valid
    // one.
    QCOMPARE(error.isEmpty(), valid);
    if (!valid)
        QVERIFY(error.contains(QStringLiteral("Name der Ansicht")));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestLogHelpers)
#include "tst_log_helpers.moc"
