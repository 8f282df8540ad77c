/*
 * Runs the SHIP simulator through its requests and checks what a client would read back. The tests
 * are Qt Test slots: a "_data" slot fills a table, and the slot of the same name then runs once
 * per row. Many tests hand a request document straight to TSaltoSimulator::Answer() and parse the
 * text it returns, while others send framed bytes over TCP or an HTTPS request to a server in this
 * process. The user generator, the users file and the frame reader are also tested on their own.
 * Tests build their own simulator or server, so a cancelled key or a newly assigned card does not
 * reach the next test.
 */
#include "TSaltoSimulator.h"
#include "TShipSimServer.h"
#include "TSimUserGenerator.h"
#include "TTestCertificate.h"

#include <QRegularExpression>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <pugixml.hpp>

namespace {

// Three users with everything a client reads, written as in a users file.
const QByteArray cUsersJson = R"([
  {"ExtUserID": "1003", "FirstName": "Björn", "LastName": "Süßmuth", "IsBanned": 1,
   "UserActivation": "2024-01-01T00:00:00", "UserExpiration": "2026-06-30T24:00:00"},
  {"ExtUserID": "1001", "Title": "Dr.", "FirstName": "Jürgen", "LastName": "Weiß",
   "GPF1": "Forschung & Entwicklung", "GPF2": "KST 4711",
   "CurrentROMCode": "04A1B2C3D4E5F6", "CurrentKeyExists": 1, "CurrentKeyStatus": 2,
   "UserActivation": "2024-01-01T00:00:00", "UserExpiration": "2030-12-31T23:59:59",
   "CurrentKeyPeriod": {"StartDate": "2024-01-01T00:00:00", "EndDate": "2030-12-31T23:59:59"},
   "AuthorizationCodeList": ["A1001"],
   "SaltoDB.AccessPermissionList.User_Door": [
     {"ExtDoorID": "D001", "TimezoneTableID": 1, "UsePeriod": 1,
      "Period": {"StartDate": "2024-01-01T00:00:00", "EndDate": "2026-12-31T24:00:00"}}],
   "SaltoDB.AccessPermissionList.User_Zone": [{"ExtZoneID": "Z02", "TimezoneTableID": 2}],
   "SaltoDB.MembershipList.User_Group": [{"ExtGroupID": "G01"}]},
  {"ExtUserID": "1002", "FirstName": "Käthe", "LastName": "Groß",
   "UserActivation": "2024-01-01T00:00:00", "UserExpiration": "2030-12-31T23:59:59"}
])";

// Two users for the answer styles: one with an expiry, a lower-case ROM code and every list, one
// without an expiry, a key or a title.
const QByteArray cStyleUsersJson = R"([
  {"ExtUserID": "1001", "Title": "Dr.", "FirstName": "Jürgen", "LastName": "Weiß",
   "CurrentROMCode": "04a1b2c3d4e5f6", "CurrentKeyExists": 1, "CurrentKeyStatus": 1,
   "UserActivation": "2024-01-01T00:00:00", "UserExpiration.Enabled": 1, "UserExpiration": "2030-12-31T23:59:59",
   "CurrentKeyPeriod": {"StartDate": "2024-01-01T00:00:00", "EndDate": "2030-12-31T23:59:59"},
   "SaltoDB.AccessPermissionList.User_Door": [
     {"ExtDoorID": "D001", "TimezoneTableID": 1, "UsePeriod": 1,
      "Period": {"StartDate": "2024-01-01T00:00:00", "EndDate": "2026-12-31T23:59:59"}}],
   "SaltoDB.AccessPermissionList.User_Zone": [{"ExtZoneID": "Z02", "TimezoneTableID": 2}],
   "SaltoDB.MembershipList.User_Group": [{"ExtGroupID": "G01"}]},
  {"ExtUserID": "1002", "FirstName": "Käthe", "LastName": "Groß",
   "UserActivation": "2024-01-01T00:00:00", "UserExpiration.Enabled": 0, "UserExpiration": "2030-12-31T23:59:59"}
])";

// Both declarations are compared byte for byte, quotes and letter case included, and DocumentOf()
// picks its decoder by them. A change in how the server writes its declaration therefore fails
// here even when the XML means the same.
const QByteArray cRealDeclaration = QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>");
const QByteArray cClassicDeclaration = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");

// Mifare and DESFire cards share this request name; the structure element inside Params tells them
// apart.
const QString cKeyRequest = QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData");

// Hands out a fresh set on each call, so a test may cancel or assign keys without touching another
// test's users. The JSON names 1003 before 1001 and 1002 on purpose of the order check in
// usersFileDefaultsAndOrder(), which expects them sorted.
TSimUsers FileUsers()
{
    QString error;
    auto users = TSimUsers::FromJson(cUsersJson, error);
    // qFatal() ends the whole program, so the dereference below is reached only with a value. A
    // broken fixture would make the results of the tests that use it meaningless.
    if (!users)
        qFatal("test users: %s", qPrintable(error));
    return *users;
}

// These users differ from FileUsers() where the answer styles differ: a lower-case ROM code,
// period ends at 23:59:59, and user 1002 with an expiry date stored although its expiry is
// switched off.
TSimUsers StyleUsers()
{
    QString error;
    auto users = TSimUsers::FromJson(cStyleUsersJson, error);
    if (!users)
        qFatal("test users: %s", qPrintable(error));
    return *users;
}

// Changes the style alone and leaves the other settings at their defaults, so a difference between
// two runs comes from the style.
TSimSettings StyleSettings(TSimStyle AStyle)
{
    TSimSettings settings;
    settings.Style = AStyle;
    return settings;
}

// A request as public SHIP clients write it.
QString RequestCall(const QString &AName, const QString &AParams)
{
    // AParams goes in as ready markup and nothing is escaped, so a caller must write a literal "&"
    // or "<" as an entity itself.
    return QStringLiteral("<RequestCall><RequestName>") + AName + QStringLiteral("</RequestName><Params>") + AParams +
           QStringLiteral("</Params></RequestCall>");
}

// Cuts the complete answers out of ABuffer: "STP/00/<n>/" and n bytes each. An n that does not count
// the bytes shows as an answer that does not end with the end tag.
QList<QByteArray> TakeAnswers(QByteArray &ABuffer)
{
    // The closing slash is part of the pattern. Without it a header cut off in the middle of its
    // number, "STP/00/12" of "STP/00/120/", would be taken for a complete one with a wrong length.
    // Answers carry version 00 even where the request came with 01.
    static const QRegularExpression header(QStringLiteral("^STP/00/(\\d+)/"));
    QList<QByteArray> answers;
    for (;;) {
        // Latin-1 turns each byte into one character, so the captured length is also a byte
        // offset: for "STP/00/57/" the body starts at byte 10. The first 32 bytes are enough for a
        // header and save converting the whole buffer.
        const QRegularExpressionMatch found = header.match(QString::fromLatin1(ABuffer.left(32)));
        if (!found.hasMatch())
            return answers;
        const qsizetype length = found.captured(1).toLongLong();
        const qsizetype at = found.capturedLength();
        // An unfinished answer stays in the buffer together with its header, so the next call,
        // with more bytes appended, starts again from the same place.
        if (ABuffer.size() < at + length)
            return answers;
        answers << ABuffer.mid(at, length);
        // Header and body leave together, so the next round expects a header at the very front.
        // Stray bytes between two answers would stop the cutting there, and the caller's wait
        // would time out.
        ABuffer.remove(0, at + length);
    }
}

// The document of an answer, read in the encoding of its declaration; empty for any other declaration.
QString DocumentOf(const QByteArray &AAnswer)
{
    // The declaration is cut off before decoding because TAnswer encodes the text as UTF-8 again.
    // If an ISO-8859-1 declaration stayed in front, the parser could follow it and misread those
    // UTF-8 bytes.
    if (AAnswer.startsWith(cRealDeclaration))
        return QString::fromUtf8(AAnswer.sliced(cRealDeclaration.size()));
    if (AAnswer.startsWith(cClassicDeclaration))
        return QString::fromLatin1(AAnswer.sliced(cClassicDeclaration.size()));
    return QString();
}

// Ids run on without a gap from P000001, so 150 users end with P000150. The paging tables rely on
// this to work out first ids, page sizes and the end flag.
TSimUsers GeneratedUsers(int ACount)
{
    QString error;
    return *TSimUsers::FromList(TSimUserGenerator::Generate(ACount), error);
}

// The same document as RequestCall() builds, under the other root element the simulator accepts.
// Parameters are inserted as markup here too.
QString Request(const QString &AName, const QString &AParams)
{
    return QStringLiteral("<RequestResponse><RequestName>") + AName + QStringLiteral("</RequestName><Params>") +
           AParams + QStringLiteral("</Params></RequestResponse>");
}

// MaxCount is text so that a test can send something that is no number, such as "abc".
QString ListRequest(const QString &AMaxCount, const QString &AStart = QString())
{
    QString params = QStringLiteral("<MaxCount>") + AMaxCount + QStringLiteral("</MaxCount>");
    // Without a start the element is left out altogether rather than sent empty; the list then
    // begins with the first user.
    if (!AStart.isEmpty())
        params += QStringLiteral("<StartingFromExtUserID>") + AStart + QStringLiteral("</StartingFromExtUserID>");
    return Request(QStringLiteral("SaltoDBUserList.Read"), params);
}

// The sectors go into the request in the order given, which the row "sectors in request order"
// depends on.
QString MifareRequest(const QString &AUser, const QString &ASerial, const QList<int> &ASectors)
{
    QString sectors;
    for (int sector : ASectors)
        sectors += QStringLiteral("<SectorID>%1</SectorID>").arg(sector);
    // One arg() call fills all the places in a single pass. Chained calls would also replace a
    // "%2" that happened to stand inside an argument already inserted.
    return Request(cKeyRequest, QStringLiteral("<ExtUserID>%1</ExtUserID><MifareStructure><MifareCardSerialNumber>%2"
                                               "</MifareCardSerialNumber><SectorIDList>%3</SectorIDList>"
                                               "</MifareStructure>")
                                    .arg(AUser, ASerial, sectors));
}

// Asks for one file of 1024 bytes. desfireKeyData() expects twice as many hex digits, so the size
// here and the 2048 there belong together.
QString DesfireRequest(const QString &AUser, const QString &ASerial)
{
    return Request(cKeyRequest, QStringLiteral("<ExtUserID>%1</ExtUserID><DesfireStructure><DesfireCardSerialNumber>%2"
                                               "</DesfireCardSerialNumber><FileList><File><FileID>1</FileID>"
                                               "<FileSize>1024</FileSize></File></FileList></DesfireStructure>")
                                    .arg(AUser, ASerial));
}

// The answer as a document; a test fails on an answer that is not well-formed.
struct TAnswer {
    // The nodes returned by Root() and Params() are handles into this document, so a TAnswer must
    // outlive the nodes taken from it. The accessors that return QString or QStringList hand out
    // copies, which may be read from a temporary TAnswer.
    pugi::xml_document Doc;
    // Stays false when parsing fails. The accessors then find nothing and return empty values
    // instead of crashing, so a test that expects something empty should check this first.
    bool bOk = false;

    explicit TAnswer(const QString &AText)
    {
        // load_buffer() makes its own copy of the bytes, so the local array may go when the
        // constructor ends.
        const QByteArray utf8 = AText.toUtf8();
        bOk = bool(Doc.load_buffer(utf8.constData(), std::size_t(utf8.size())));
    }
    pugi::xml_node Root() const { return Doc.child("RequestResponse"); }
    pugi::xml_node Params() const { return Root().child("Params"); }
    // Returns 0 when the answer holds no exception, which is how tests check for success. A
    // missing document also yields 0, another reason to look at bOk.
    int ExceptionCode() const
    {
        const pugi::xml_node code = Root().child("Exception").child("Code");
        return code ? code.text().as_int() : 0;
    }
    QString ExceptionMessage() const { return QString::fromUtf8(Root().child("Exception").child_value("Message")); }
    // Keeps document order and any repeats, because the paging tests check both.
    QStringList Ids() const
    {
        QStringList ids;
        for (const pugi::xml_node user : Params().child("SaltoDBUserList").children("SaltoDBUser"))
            ids.append(QString::fromUtf8(user.child_value("ExtUserID")));
        return ids;
    }
    // An answer without the element gives an empty text, which equals neither "0" nor "1", so a
    // missing end flag fails the comparison.
    QString Eof() const { return QString::fromUtf8(Params().child_value("EOF")); }
};

// Returns an empty text both for an empty child and for a missing one. Where the difference
// matters, a test asks for the child node itself.
QString Value(pugi::xml_node ANode, const char *AChild)
{
    return QString::fromUtf8(ANode.child_value(AChild));
}

// The one user of a MaxCount 1 page starting at AExtUserID.
QString UserElement(TSaltoSimulator &ASimulator, const QString &AExtUserID, const char *AElement)
{
    // Reads the user back through an ordinary list request, so the tests see a changed key as a
    // client would. It depends on inclusive paging: exclusive paging would return the user after
    // AExtUserID. The id in the answer is not compared, and an unknown id would yield the next
    // user's element.
    TAnswer answer(ASimulator.Answer(ListRequest(QStringLiteral("1"), AExtUserID)));
    return Value(answer.Params().child("SaltoDBUserList").child("SaltoDBUser"), AElement);
}

// Writes each block as "sector:block", for example "9:1", the same form the omit setting uses, so
// expected lists and omitted pairs can be compared by eye.
QStringList BlocksOf(const TAnswer &AAnswer)
{
    QStringList blocks;
    for (const pugi::xml_node block :
         AAnswer.Params().child("MifareBinaryData").child("BlockBinaryDataList").children("BlockBinaryData"))
        blocks.append(Value(block, "SectorID") + QLatin1Char(':') + Value(block, "BlockID"));
    return blocks;
}

// Walks the blocks in the same order as BlocksOf(), so entry n here is the content of entry n
// there.
QStringList BinaryDataOf(const TAnswer &AAnswer)
{
    QStringList data;
    for (const pugi::xml_node block :
         AAnswer.Params().child("MifareBinaryData").child("BlockBinaryDataList").children("BlockBinaryData"))
        data.append(Value(block, "BinaryData"));
    return data;
}

// Both the exact length and the upper case count: a value one digit short, or one with "a" for
// "A", is refused.
bool IsHex(const QString &AText, int ADigits)
{
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
    return AText.size() == ADigits && hex.match(AText).hasMatch();
}

} // namespace

// Qt Test calls the private slots in the order they are declared and skips those ending in "_data"
// as tests of their own. There is no init() or cleanup() slot, so whatever a test needs is created
// and released inside it.
class TestShipSim : public QObject {
    Q_OBJECT

private slots:
    void userListPages_data();
    void userListPages();
    void pagingThroughAllUsers_data();
    void pagingThroughAllUsers();
    void maxCountMustBeANumber_data();
    void maxCountMustBeANumber();
    void userElementsInSaltoOrder();
    void paddedRequestValuesAreTrimmed();

    void cancelKeyRemovesTheKey();
    void cancelKeyErrors_data();
    void cancelKeyErrors();

    void mifareKeyData_data();
    void mifareKeyData();
    void mifareKeyDataIsDerivedFromUserAndCard();
    void desfireKeyData();
    void keyDataMakesTheCardTheUsersKey_data();
    void keyDataMakesTheCardTheUsersKey();
    void keyDataErrors_data();
    void keyDataErrors();
    void mifareOmitList_data();
    void mifareOmitList();

    void datasetRows_data();
    void datasetRows();
    void unknownAndMalformedRequests_data();
    void unknownAndMalformedRequests();

    void generatedUsersAreDeterministic();
    void generatedUsersLookLikeAStaff();
    void generatedNamesInSeveralScripts();
    void generatedSpaceIds();
    void usersFileRoundTrip();
    void usersFileDefaultsAndOrder();
    void usersFileErrors_data();
    void usersFileErrors();
    void stateSurvivesARestart();

    void tcpAnswerIsLatin1AndLogged();
    void openConnectionsHoldUpNobody();
    void requestRoots_data();
    void requestRoots();
    void requestEncoding_data();
    void requestEncoding();
    void publicClientsAtOnce_data();
    void publicClientsAtOnce();

    void userElementsPerStyle_data();
    void userElementsPerStyle();
    void realStyleWritesEmptyElementsShort();
    void userListsWhenAsked_data();
    void userListsWhenAsked();
    void exceptionCodesPerStyle_data();
    void exceptionCodesPerStyle();
    void httpsAnswersTheKeyHolder_data();
    void httpsAnswersTheKeyHolder();
    void tlsBackendServesTheKey_data();
    void tlsBackendServesTheKey();
    void requestFrames_data();
    void requestFrames();
};

// The rows are worked out for 150 generated users, P000001 to P000150. Another number of users in
// userListPages() would change the counts and end flags expected here.
void TestShipSim::userListPages_data()
{
    QTest::addColumn<int>("paging");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("maxCount");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("eof");

    const int in = int(TSimPaging::Inclusive);
    const int ex = int(TSimPaging::Exclusive);
    // 75 of 150 users leave 75 more to come, so the end flag is 0.
    QTest::newRow("first page") << in << QString() << QStringLiteral("75") << QStringLiteral("P000001") << 75
                                << QStringLiteral("0");
    QTest::newRow("first page, exclusive")
        << ex << QString() << QStringLiteral("75") << QStringLiteral("P000001") << 75 << QStringLiteral("0");
    // Starting with the named user, 75 rows reach from P000075 to P000149. P000150 is still to
    // come, so the end flag is 0.
    QTest::newRow("inclusive starts with the named user") << in << QStringLiteral("P000075") << QStringLiteral("75")
                                                          << QStringLiteral("P000075") << 75 << QStringLiteral("0");
    // The same request starting after the named user covers P000076 to P000150, so the end flag
    // turns to 1. This row and the one before differ in nothing but the paging mode.
    QTest::newRow("exclusive starts after the named user") << ex << QStringLiteral("P000075") << QStringLiteral("75")
                                                           << QStringLiteral("P000076") << 75 << QStringLiteral("1");
    // "P000010a" sorts between P000010 and P000011. As no user has that id, there is nobody to
    // include or skip, and both paging modes begin with P000011.
    QTest::newRow("inclusive, unknown id starts with the next")
        << in << QStringLiteral("P000010a") << QStringLiteral("5") << QStringLiteral("P000011") << 5
        << QStringLiteral("0");
    QTest::newRow("exclusive, unknown id starts with the next")
        << ex << QStringLiteral("P000010a") << QStringLiteral("5") << QStringLiteral("P000011") << 5
        << QStringLiteral("0");
    // P000140 to P000150 are 11 users, both ends counted.
    QTest::newRow("short last page") << in << QStringLiteral("P000140") << QStringLiteral("75")
                                     << QStringLiteral("P000140") << 11 << QStringLiteral("1");
    // P000076 to P000150 fill the page exactly, and the flag is still 1: a full page can be the
    // last one.
    QTest::newRow("page ends with the last user") << in << QStringLiteral("P000076") << QStringLiteral("75")
                                                  << QStringLiteral("P000076") << 75 << QStringLiteral("1");
    // "Q" sorts behind every id that begins with "P". The answer is an empty list with the end
    // flag set, not an exception.
    QTest::newRow("start after the last user")
        << in << QStringLiteral("Q") << QStringLiteral("75") << QString() << 0 << QStringLiteral("1");
    QTest::newRow("one user") << in << QStringLiteral("P000042") << QStringLiteral("1") << QStringLiteral("P000042")
                              << 1 << QStringLiteral("0");
    // Zero is a valid number: the list is empty, but users remain, so the flag stays 0. A negative
    // count, in contrast, is refused in maxCountMustBeANumber().
    QTest::newRow("no user asked for") << in << QString() << QStringLiteral("0") << QString() << 0
                                       << QStringLiteral("0");
}

void TestShipSim::userListPages()
{
    QFETCH(int, paging);
    QFETCH(QString, start);
    QFETCH(QString, maxCount);
    QFETCH(QString, first);
    QFETCH(int, count);
    QFETCH(QString, eof);

    // The settings are filled by position, with the paging mode first. A field put in front of it
    // would shift the meaning of this line.
    TSaltoSimulator simulator(GeneratedUsers(150), {TSimPaging(paging), {}, {}});
    TAnswer answer(simulator.Answer(ListRequest(maxCount, start)));
    QVERIFY(answer.bOk);
    QCOMPARE(Value(answer.Root(), "RequestName"), QStringLiteral("SaltoDBUserList.Read"));
    const QStringList ids = answer.Ids();
    QCOMPARE(ids.size(), count);
    // value(0) gives an empty text for an empty list, which matches the rows that expect no user;
    // plain indexing would read past the end.
    QCOMPARE(ids.value(0), first);
    QStringList sorted = ids;
    sorted.sort();
    QCOMPARE(ids, sorted);
    // A set drops repeats, so equal sizes mean that no user appears twice on the page.
    QCOMPARE(sorted.size(), QSet<QString>(ids.begin(), ids.end()).size());
    QCOMPARE(answer.Eof(), eof);
}

// With inclusive paging the pages are P000001 to P000075, P000075 to P000149 and P000149 to
// P000150. That makes 75 + 75 + 2 = 152 rows in three requests, with P000075 and P000149 read
// twice.
void TestShipSim::pagingThroughAllUsers_data()
{
    QTest::addColumn<int>("paging");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("rows");
    // A client goes on from the last id of a full page: inclusive paging repeats that user.
    QTest::newRow("inclusive") << int(TSimPaging::Inclusive) << 3 << 152;
    // The second page ends exactly with P000150 but is full, so the client asks once more and gets
    // an empty page: 75 + 75 + 0 rows in three requests.
    QTest::newRow("exclusive") << int(TSimPaging::Exclusive) << 3 << 150;
}

// Plays a client that goes by page size alone and never looks at the end flag. It must reach all
// the users under either paging mode, with no more than the repeats inclusive paging causes.
void TestShipSim::pagingThroughAllUsers()
{
    QFETCH(int, paging);
    QFETCH(int, requests);
    QFETCH(int, rows);
    TSaltoSimulator simulator(GeneratedUsers(150), {TSimPaging(paging), {}, {}});
    QStringList all;
    QString start;
    int sent = 0;
    for (;;) {
        const QStringList ids = TAnswer(simulator.Answer(ListRequest(QStringLiteral("75"), start))).Ids();
        ++sent;
        all += ids;
        // A page shorter than asked for ends the loop. This also covers the empty page, so last()
        // below is called on a full page only.
        if (ids.size() < 75)
            break;
        start = ids.last();
    }
    QCOMPARE(sent, requests);
    QCOMPARE(all.size(), rows);
    // Repeated rows collapse in the set, so 150 distinct ids mean that nobody was lost at a page
    // border.
    QCOMPARE(QSet<QString>(all.begin(), all.end()).size(), 150);
}

// A missing count is an error, not a request for all users, and "75x" shows that the whole text
// must be a number and not just its beginning.
void TestShipSim::maxCountMustBeANumber_data()
{
    QTest::addColumn<QString>("params");
    QTest::newRow("missing") << QStringLiteral("<StartingFromExtUserID>P000001</StartingFromExtUserID>");
    QTest::newRow("empty") << QStringLiteral("<MaxCount></MaxCount>");
    QTest::newRow("not a number") << QStringLiteral("<MaxCount>75x</MaxCount>");
    QTest::newRow("negative") << QStringLiteral("<MaxCount>-1</MaxCount>");
}

void TestShipSim::maxCountMustBeANumber()
{
    QFETCH(QString, params);
    TSaltoSimulator simulator(GeneratedUsers(10));
    TAnswer answer(simulator.Answer(Request(QStringLiteral("SaltoDBUserList.Read"), params)));
    QCOMPARE(answer.ExceptionCode(), TSaltoSimulator::cInvalidParameter);
    QVERIFY(answer.ExceptionMessage().contains(QStringLiteral("MaxCount")));
    // An exception answer has no Params element at all, so a client cannot take it for an empty
    // page.
    QVERIFY(!answer.Params());
}

// Compares the child elements as one list, which catches a wrong order, a missing element and an
// extra one alike. Elements the users file leaves out, such as Office or PINCode, must be there
// too. The expected list is that of the default style, which has no ExtPartitionID.
void TestShipSim::userElementsInSaltoOrder()
{
    TSaltoSimulator simulator(FileUsers());
    TAnswer answer(simulator.Answer(ListRequest(QStringLiteral("1"), QStringLiteral("1001"))));
    const pugi::xml_node user = answer.Params().child("SaltoDBUserList").child("SaltoDBUser");
    QStringList names;
    for (const pugi::xml_node child : user.children())
        names.append(QString::fromUtf8(child.name()));
    const QStringList expected = {
        QStringLiteral("ExtUserID"),
        QStringLiteral("Title"),
        QStringLiteral("FirstName"),
        QStringLiteral("LastName"),
        QStringLiteral("Office"),
        QStringLiteral("AuditOpenings"),
        QStringLiteral("UseADA"),
        QStringLiteral("UseAntipassback"),
        QStringLiteral("CalendarID"),
        QStringLiteral("UseLockCalendar"),
        QStringLiteral("GPF1"),
        QStringLiteral("GPF2"),
        QStringLiteral("GPF3"),
        QStringLiteral("GPF4"),
        QStringLiteral("GPF5"),
        QStringLiteral("AutoKeyEdit.ROMCode"),
        QStringLiteral("CurrentROMCode"),
        QStringLiteral("UserActivation"),
        QStringLiteral("UserExpiration.Enabled"),
        QStringLiteral("UserExpiration"),
        QStringLiteral("KeyExpirationDifferentFromUserExpiration"),
        QStringLiteral("KeyRevalidation.UpdatePeriod"),
        QStringLiteral("KeyRevalidation.UnitOfUpdatePeriod"),
        QStringLiteral("CurrentKeyExists"),
        QStringLiteral("CurrentKeyPeriod"),
        QStringLiteral("CurrentKeyStatus"),
        QStringLiteral("PINEnabled"),
        QStringLiteral("PINCode"),
        QStringLiteral("WiegandCode"),
        QStringLiteral("IsBanned"),
        QStringLiteral("KeyIsCancellableThroughBlacklist"),
        QStringLiteral("LockdownEnabled"),
        QStringLiteral("OverrideLockdown"),
        QStringLiteral("OverridePrivacy"),
        QStringLiteral("LocationFunctionTimezoneTableID"),
        QStringLiteral("PhoneNumber"),
        QStringLiteral("MobileAppType"),
        QStringLiteral("AuthorizationCodeList"),
        QStringLiteral("SaltoDB.AccessPermissionList.User_Door"),
        QStringLiteral("SaltoDB.AccessPermissionList.User_Zone"),
        QStringLiteral("SaltoDB.MembershipList.User_Group"),
    };
    QCOMPARE(names, expected);

    QCOMPARE(Value(user, "FirstName"), QStringLiteral("Jürgen"));
    // The ampersand must travel as an entity. If it were written raw, the document would not parse
    // and this value would be empty.
    QCOMPARE(Value(user, "GPF1"), QStringLiteral("Forschung & Entwicklung"));
    QCOMPARE(Value(user, "CurrentKeyStatus"), QStringLiteral("2"));
    // The users file says nothing about PINEnabled; an integer that is not given is written as 0.
    QCOMPARE(Value(user, "PINEnabled"), QStringLiteral("0"));
    QCOMPARE(Value(user.child("CurrentKeyPeriod"), "EndDate"), QStringLiteral("2030-12-31T23:59:59"));
    QCOMPARE(Value(user.child("AuthorizationCodeList"), "AuthorizationCode"), QStringLiteral("A1001"));

    // The items are named like their list without the word "List": AccessPermissionList holds
    // AccessPermission.
    const pugi::xml_node door =
        user.child("SaltoDB.AccessPermissionList.User_Door").child("SaltoDB.AccessPermission.User_Door");
    QStringList doorNames;
    for (const pugi::xml_node child : door.children())
        doorNames.append(QString::fromUtf8(child.name()));
    QCOMPARE(doorNames,
             (QStringList{QStringLiteral("ExtUserID"), QStringLiteral("ExtDoorID"), QStringLiteral("TimezoneTableID"),
                          QStringLiteral("UsePeriod"), QStringLiteral("Period")}));
    // The JSON entry of the door holds no user id; the simulator adds that of the user it belongs
    // to.
    QCOMPARE(Value(door, "ExtUserID"), QStringLiteral("1001"));
    // 24:00:00 must come back as the file has it. Passing it through a date type could turn it
    // into midnight of the next day.
    QCOMPARE(Value(door.child("Period"), "EndDate"), QStringLiteral("2026-12-31T24:00:00"));
    const pugi::xml_node group = user.child("SaltoDB.MembershipList.User_Group").child("SaltoDB.Membership.User_Group");
    QCOMPARE(Value(group, "ExtGroupID"), QStringLiteral("G01"));
    // The file gives this membership no period, yet the answer writes one with a start date.
    QVERIFY(group.child("Period").child("StartDate"));
}

void TestShipSim::paddedRequestValuesAreTrimmed()
{
    TSaltoSimulator simulator(GeneratedUsers(20));
    // A start id that kept its blanks would sort before "P000001", and the page would begin with
    // the first user instead of P000010. The expected ids therefore show that the value was
    // trimmed and not merely tolerated.
    TAnswer page(simulator.Answer(
        QStringLiteral("<RequestResponse>\r\n  <RequestName> SaltoDBUserList.Read </RequestName>\r\n  <Params>\n"
                       "    <MaxCount> 2 </MaxCount>\n    <StartingFromExtUserID>  P000010\t</StartingFromExtUserID>\n"
                       "  </Params>\r\n</RequestResponse>")));
    QCOMPARE(page.Ids(), (QStringList{QStringLiteral("P000010"), QStringLiteral("P000011")}));

    // Line breaks around an id count as padding as well. If they stayed, this would be an unknown
    // user and not code 0.
    TAnswer cancel(simulator.Answer(
        Request(QStringLiteral("SaltoDBUser.CancelKey"), QStringLiteral("<ExtUserID>\n P000010 \n</ExtUserID>"))));
    QCOMPARE(cancel.ExceptionCode(), 0);
    QCOMPARE(Value(cancel.Root(), "RequestName"), QStringLiteral("SaltoDBUser.CancelKey"));
}

// Reads the key before and after cancelling, because an empty ROM code alone would also fit a user
// who never had one.
void TestShipSim::cancelKeyRemovesTheKey()
{
    TSaltoSimulator simulator(FileUsers());
    QCOMPARE(UserElement(simulator, QStringLiteral("1001"), "CurrentROMCode"), QStringLiteral("04A1B2C3D4E5F6"));

    // Compares the whole text, so the empty Params must be written as "<Params/>" and nothing may
    // follow it.
    QCOMPARE(
        simulator.Answer(
            Request(QStringLiteral("SaltoDBUser.CancelKey"), QStringLiteral("<ExtUserID>1001</ExtUserID>"))),
        QStringLiteral("<RequestResponse><RequestName>SaltoDBUser.CancelKey</RequestName><Params/></RequestResponse>"));
    QCOMPARE(UserElement(simulator, QStringLiteral("1001"), "CurrentROMCode"), QString());
    QCOMPARE(UserElement(simulator, QStringLiteral("1001"), "CurrentKeyStatus"), QStringLiteral("0"));
    QCOMPARE(UserElement(simulator, QStringLiteral("1001"), "CurrentKeyExists"), QStringLiteral("0"));
    // Cancelling touches the key fields and leaves the person as it was.
    QCOMPARE(UserElement(simulator, QStringLiteral("1001"), "LastName"), QStringLiteral("Weiß"));
}

// The message of an unknown user repeats the id sent, while a missing id is reported as a bad
// parameter and not as an unknown user.
void TestShipSim::cancelKeyErrors_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("unknown user") << QStringLiteral("<ExtUserID>9999</ExtUserID>") << TSaltoSimulator::cUnknownUser
                                  << QStringLiteral("User not found: 9999");
    QTest::newRow("no user") << QString() << TSaltoSimulator::cInvalidParameter
                             << QStringLiteral("ExtUserID is missing");
}

void TestShipSim::cancelKeyErrors()
{
    QFETCH(QString, params);
    QFETCH(int, code);
    QFETCH(QString, message);
    TSaltoSimulator simulator(FileUsers());
    TAnswer answer(simulator.Answer(Request(QStringLiteral("SaltoDBUser.CancelKey"), params)));
    QCOMPARE(answer.ExceptionCode(), code);
    QCOMPARE(answer.ExceptionMessage(), message);
    // A refused request must change nothing: user 1001 still has the key from the users file.
    QCOMPARE(UserElement(simulator, QStringLiteral("1001"), "CurrentKeyExists"), QStringLiteral("1"));
}

void TestShipSim::mifareKeyData_data()
{
    QTest::addColumn<QList<int>>("sectors");
    QTest::addColumn<QString>("omit");
    QTest::addColumn<QStringList>("blocks");

    QStringList all;
    // Eleven sectors of three blocks make 33 entries, "5:0" to "15:2". Block 3 of each sector is
    // left out of the answer; on a Mifare Classic card that is the sector trailer with the keys
    // and access bits.
    for (int sector = 5; sector <= 15; ++sector) {
        for (int block = 0; block < 3; ++block)
            all.append(QStringLiteral("%1:%2").arg(sector).arg(block));
    }
    QTest::newRow("sectors 5 to 15") << QList<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} << QString() << all;
    // Two sectors would give six blocks; leaving out 9:1 and 12:0 leaves four. A pair counts for
    // its own sector only, so 9:0 and 12:1 remain.
    QTest::newRow("blocks left out") << QList<int>{9, 12} << QStringLiteral("9:1,12:0")
                                     << QStringList{QStringLiteral("9:0"), QStringLiteral("9:2"),
                                                    QStringLiteral("12:1"), QStringLiteral("12:2")};
    // The answer follows the order of the request and does not sort: sector 7 comes before sector
    // 5.
    QTest::newRow("sectors in request order")
        << QList<int>{7, 5} << QString()
        << QStringList{QStringLiteral("7:0"), QStringLiteral("7:1"), QStringLiteral("7:2"),
                       QStringLiteral("5:0"), QStringLiteral("5:1"), QStringLiteral("5:2")};
}

void TestShipSim::mifareKeyData()
{
    QFETCH(QList<int>, sectors);
    QFETCH(QString, omit);
    QFETCH(QStringList, blocks);
    TSimSettings settings;
    QString error;
    // The omit list must be in the settings before the simulator is built from them. An empty text
    // is valid here and leaves nothing out.
    QVERIFY(TSaltoSimulator::ParseMifareOmit(omit, settings.MifareOmit, error));
    TSaltoSimulator simulator(FileUsers(), settings);

    const QString text =
        simulator.Answer(MifareRequest(QStringLiteral("1002"), QStringLiteral("04112233445566"), sectors));
    // Checked on the raw text because lookups by element name would not notice a changed order or
    // additional elements in between.
    QVERIFY(text.startsWith(QStringLiteral("<RequestResponse><RequestName>Encoder.SaltoDBUser.GetKeyBinaryData"
                                           "</RequestName><Params><ExtUserID>1002</ExtUserID><MifareBinaryData>"
                                           "<BlockBinaryDataList><BlockBinaryData><BinaryData>")));
    QVERIFY(text.endsWith(QStringLiteral("</BlockBinaryDataList></MifareBinaryData></Params></RequestResponse>")));
    TAnswer answer(text);
    QVERIFY(answer.bOk);
    QCOMPARE(BlocksOf(answer), blocks);
    const QStringList data = BinaryDataOf(answer);
    // A block is 16 bytes, so 32 hex digits.
    for (const QString &hex : data)
        QVERIFY2(IsHex(hex, 32), qPrintable(hex));
    // No two blocks may hold the same data; otherwise a client that mixed up two blocks would go
    // unnoticed.
    QCOMPARE(QSet<QString>(data.begin(), data.end()).size(), data.size());
}

// The data looks random but must be repeatable: the same user and card give the same blocks, and a
// change in either gives others.
void TestShipSim::mifareKeyDataIsDerivedFromUserAndCard()
{
    const QList<int> sectors{5, 6};
    const auto dataOf = [&](const QString &AUser, const QString &ASerial) {
        // A new simulator per call rules out that the data is equal merely because an earlier
        // answer was remembered.
        TSaltoSimulator simulator(FileUsers());
        return BinaryDataOf(TAnswer(simulator.Answer(MifareRequest(AUser, ASerial, sectors))));
    };
    const QStringList first = dataOf(QStringLiteral("1002"), QStringLiteral("04112233445566"));
    // Two sectors of three blocks. The count also keeps the comparisons below from passing on
    // empty lists.
    QCOMPARE(first.size(), 6);
    QCOMPARE(dataOf(QStringLiteral("1002"), QStringLiteral("04112233445566")), first);
    // One changed digit in the serial number is enough for other data.
    QVERIFY(dataOf(QStringLiteral("1002"), QStringLiteral("04112233445567")) != first);
    QVERIFY(dataOf(QStringLiteral("1003"), QStringLiteral("04112233445566")) != first);
}

void TestShipSim::desfireKeyData()
{
    TSaltoSimulator simulator(FileUsers());
    const QString text = simulator.Answer(DesfireRequest(QStringLiteral("1002"), QStringLiteral("04AABBCCDDEEFF")));
    const QString head = QStringLiteral("<RequestResponse><RequestName>Encoder.SaltoDBUser.GetKeyBinaryData"
                                        "</RequestName><Params><ExtUserID>1002</ExtUserID><DesfireBinaryData>");
    // The hex digits stand directly inside DesfireBinaryData, without the block list of a Mifare
    // answer, so they can be cut out between a fixed head and tail.
    const QString tail = QStringLiteral("</DesfireBinaryData></Params></RequestResponse>");
    QVERIFY2(text.startsWith(head), qPrintable(text.left(300)));
    QVERIFY(text.endsWith(tail));
    const QString hex = text.mid(head.size(), text.size() - head.size() - tail.size());
    // The request asks for a file of 1024 bytes, and two digits per byte make 2048.
    QVERIFY(IsHex(hex, 2048));

    // Asked of a second simulator, so the equal text comes from the user and the card and not from
    // kept state. Another last byte in the serial number must change it.
    TSaltoSimulator again(FileUsers());
    QCOMPARE(again.Answer(DesfireRequest(QStringLiteral("1002"), QStringLiteral("04AABBCCDDEEFF"))), text);
    QVERIFY(again.Answer(DesfireRequest(QStringLiteral("1002"), QStringLiteral("04AABBCCDDEE00"))) != text);
}

void TestShipSim::keyDataMakesTheCardTheUsersKey_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("Mifare") << MifareRequest(QStringLiteral("1002"), QStringLiteral("04CAFE00BEEF01"), {5});
    QTest::newRow("DESFire") << DesfireRequest(QStringLiteral("1002"), QStringLiteral("04CAFE00BEEF01"));
}

// Asking for key data has a side effect: the card named in the request becomes the user's current
// key at once, without a further confirming request. This holds for both kinds of card.
void TestShipSim::keyDataMakesTheCardTheUsersKey()
{
    QFETCH(QString, request);
    TSaltoSimulator simulator(FileUsers());
    // User 1002 starts without a key, so the values checked afterwards can only come from the
    // request.
    QCOMPARE(UserElement(simulator, QStringLiteral("1002"), "CurrentKeyExists"), QStringLiteral("0"));
    QCOMPARE(TAnswer(simulator.Answer(request)).ExceptionCode(), 0);
    QCOMPARE(UserElement(simulator, QStringLiteral("1002"), "CurrentROMCode"), QStringLiteral("04CAFE00BEEF01"));
    QCOMPARE(UserElement(simulator, QStringLiteral("1002"), "CurrentKeyStatus"), QStringLiteral("1"));
    QCOMPARE(UserElement(simulator, QStringLiteral("1002"), "CurrentKeyExists"), QStringLiteral("1"));
}

void TestShipSim::keyDataErrors_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<int>("code");
    // A complete and valid structure, so that the first two rows fail because of the user alone.
    const QString mifare = QStringLiteral("<MifareStructure><MifareCardSerialNumber>04CAFE00BEEF01"
                                          "</MifareCardSerialNumber><SectorIDList><SectorID>5</SectorID>"
                                          "</SectorIDList></MifareStructure>");
    // The plus binds more tightly than the stream operator, so both texts join into one parameter
    // column before the code column follows.
    QTest::newRow("unknown user") << QStringLiteral("<ExtUserID>9999</ExtUserID>") + mifare
                                  << TSaltoSimulator::cUnknownUser;
    QTest::newRow("no user") << mifare << TSaltoSimulator::cInvalidParameter;
    QTest::newRow("no structure") << QStringLiteral("<ExtUserID>1002</ExtUserID>")
                                  << TSaltoSimulator::cInvalidParameter;
    QTest::newRow("no card serial number")
        << QStringLiteral("<ExtUserID>1002</ExtUserID><MifareStructure><SectorIDList><SectorID>5</SectorID>"
                          "</SectorIDList></MifareStructure>")
        << TSaltoSimulator::cInvalidParameter;
    // The card number is fine and only the sector is not. Together with the check in
    // keyDataErrors() this shows that the sectors are examined before the card is assigned.
    QTest::newRow("sector not a number")
        << QStringLiteral("<ExtUserID>1002</ExtUserID><MifareStructure><MifareCardSerialNumber>04CAFE00BEEF01"
                          "</MifareCardSerialNumber><SectorIDList><SectorID>fünf</SectorID></SectorIDList>"
                          "</MifareStructure>")
        << TSaltoSimulator::cInvalidParameter;
    // A DESFire structure that names its card but asks for no file is refused rather than answered
    // with empty data.
    QTest::newRow("DESFire without files")
        << QStringLiteral("<ExtUserID>1002</ExtUserID><DesfireStructure><DesfireCardSerialNumber>04CAFE00BEEF01"
                          "</DesfireCardSerialNumber><FileList/></DesfireStructure>")
        << TSaltoSimulator::cInvalidParameter;
}

void TestShipSim::keyDataErrors()
{
    QFETCH(QString, params);
    QFETCH(int, code);
    TSaltoSimulator simulator(FileUsers());
    TAnswer answer(simulator.Answer(Request(cKeyRequest, params)));
    QCOMPARE(answer.ExceptionCode(), code);
    QVERIFY(!answer.ExceptionMessage().isEmpty());
    // After any of these errors user 1002 must still be without a key; a request that fails
    // halfway may not leave the card assigned.
    QCOMPARE(UserElement(simulator, QStringLiteral("1002"), "CurrentKeyExists"), QStringLiteral("0"));
}

// A pair is "sector:block" and commas separate the pairs. An empty text is a valid list of no
// pairs, while "9" alone is not taken to mean a whole sector. The pairs column is read for valid
// rows only.
void TestShipSim::mifareOmitList_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("pairs");
    QTest::newRow("pairs") << QStringLiteral("9:1,12:0") << true << 2;
    QTest::newRow("blanks around pairs") << QStringLiteral(" 9:1 , 12:0 ") << true << 2;
    QTest::newRow("empty") << QString() << true << 0;
    QTest::newRow("sector alone") << QStringLiteral("9") << false << 0;
    QTest::newRow("letters") << QStringLiteral("a:1") << false << 0;
    QTest::newRow("three parts") << QStringLiteral("9:1:2") << false << 0;
}

void TestShipSim::mifareOmitList()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, pairs);
    QSet<QPair<int, int>> omit;
    QString error;
    QCOMPARE(TSaltoSimulator::ParseMifareOmit(text, omit, error), valid);
    // The error text is filled exactly when parsing fails, so a caller can rely on either sign.
    QCOMPARE(error.isEmpty(), valid);
    if (valid) {
        QCOMPARE(omit.size(), pairs);
        // Each valid row that has pairs contains 9:1, so one expression covers the filled rows and
        // the empty one.
        QCOMPARE(omit.contains({9, 1}), pairs > 0);
    }
}

// The end flag tells whether rows were held back: two doors of more give 0, while four zones with
// room for 100 give 1. Without MaxRows all six groups come in one answer. The padded entity name
// must be trimmed like other values.
void TestShipSim::datasetRows_data()
{
    QTest::addColumn<QString>("params");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstId");
    QTest::addColumn<QString>("eof");
    QTest::newRow("doors, fewer than there are")
        << QStringLiteral("<DBEntityName>SaltoDB.Door</DBEntityName><MaxRows>2</MaxRows>") << 2
        << QStringLiteral("D001") << QStringLiteral("0");
    QTest::newRow("all zones") << QStringLiteral("<DBEntityName> SaltoDB.Zone </DBEntityName><MaxRows>100</MaxRows>")
                               << 4 << QStringLiteral("Z01") << QStringLiteral("1");
    QTest::newRow("groups without MaxRows") << QStringLiteral("<DBEntityName>SaltoDB.Group</DBEntityName>") << 6
                                            << QStringLiteral("G01") << QStringLiteral("1");
}

void TestShipSim::datasetRows()
{
    QFETCH(QString, params);
    QFETCH(int, rows);
    QFETCH(QString, firstId);
    QFETCH(QString, eof);
    // Built without any users: doors, zones and groups come with the simulator and not from the
    // users file.
    TSaltoSimulator simulator;
    TAnswer answer(simulator.Answer(Request(QStringLiteral("Dataset.GetRows"), params)));
    QVERIFY(answer.bOk);
    QCOMPARE(answer.ExceptionCode(), 0);
    const pugi::xml_node list = answer.Params().child("RowList");
    QCOMPARE(int(std::distance(list.children("Row").begin(), list.children("Row").end())), rows);
    // Takes the first column whatever its name, since the id element is called differently for
    // each entity.
    QCOMPARE(QString::fromUtf8(list.child("Row").first_child().child_value()), firstId);
    QCOMPARE(answer.Eof(), eof);
}

// An answer repeats the request name only when it could be read from a proper document. The row
// "not well-formed" contains a name but lacks the end tag of its root, so no name comes back.
void TestShipSim::unknownAndMalformedRequests_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("requestName");
    QTest::newRow("unknown request") << Request(QStringLiteral("Door.Open"), QString())
                                     << TSaltoSimulator::cUnknownRequest << QStringLiteral("Door.Open");
    QTest::newRow("unknown entity") << Request(QStringLiteral("Dataset.GetRows"),
                                               QStringLiteral("<DBEntityName>SaltoDB.Nothing</DBEntityName>"))
                                    << TSaltoSimulator::cInvalidParameter << QStringLiteral("Dataset.GetRows");
    QTest::newRow("not well-formed") << QStringLiteral("<RequestResponse><RequestName>GetInfo</RequestName>")
                                     << TSaltoSimulator::cMalformedRequest << QString();
    QTest::newRow("other root") << QStringLiteral("<Request><RequestName>GetInfo</RequestName></Request>")
                                << TSaltoSimulator::cMalformedRequest << QString();
    QTest::newRow("no request name") << QStringLiteral("<RequestResponse><Params/></RequestResponse>")
                                     << TSaltoSimulator::cMalformedRequest << QString();
    QTest::newRow("empty") << QString() << TSaltoSimulator::cMalformedRequest << QString();
}

void TestShipSim::unknownAndMalformedRequests()
{
    QFETCH(QString, request);
    QFETCH(int, code);
    QFETCH(QString, requestName);
    TSaltoSimulator simulator;
    TAnswer answer(simulator.Answer(request));
    // Even a request that is not XML gets a well-formed answer, so a client can read the reason
    // with its usual parser.
    QVERIFY(answer.bOk);
    QCOMPARE(answer.ExceptionCode(), code);
    QVERIFY(!answer.ExceptionMessage().isEmpty());
    QCOMPARE(Value(answer.Root(), "RequestName"), requestName);
}

// The same count gives the same people, and a larger count only adds to them: the first 300 of 400
// equal a run of 300. Tests can thus name P000075 whatever the size of the set.
void TestShipSim::generatedUsersAreDeterministic()
{
    const std::vector<TSimUser> users = TSimUserGenerator::Generate(300);
    QVERIFY(users == TSimUserGenerator::Generate(300));
    const std::vector<TSimUser> more = TSimUserGenerator::Generate(400);
    QVERIFY(std::equal(users.begin(), users.end(), more.begin()));
    QCOMPARE(users.front().ExtUserID(), QStringLiteral("P000001"));
    QCOMPARE(users.back().ExtUserID(), QStringLiteral("P000300"));
    // The numbers are padded with zeros, so sorting the ids as text gives the numeric order too.
    // The paging relies on sorted users.
    QVERIFY(std::is_sorted(users.begin(), users.end(),
                           [](const TSimUser &A, const TSimUser &B) { return A.ExtUserID() < B.ExtUserID(); }));
}

void TestShipSim::generatedUsersLookLikeAStaff()
{
    static const QRegularExpression romCode(QStringLiteral("^[0-9A-F]{14}$"));
    static const QRegularExpression dateTime(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
    static const QRegularExpression german(QStringLiteral("[äöüÄÖÜß]"));
    int umlauts = 0;
    int withKey = 0;
    int banned = 0;
    int titled = 0;
    int endOfDay = 0;
    int year2030 = 0;
    for (const TSimUser &user : TSimUserGenerator::Generate(500)) {
        const QString name = user.Text(TSimUser::cFirstName) + user.Text(TSimUser::cLastName);
        umlauts += name.contains(german) ? 1 : 0;
        for (const QString &text : user.Texts) {
            // A character above 0xFF has no place in an ISO-8859-1 answer, so by default no text
            // of a user may contain one.
            for (const QChar c : text)
                QVERIFY2(c.unicode() <= 0xFF, qPrintable(text));
        }
        // Counts on the five GPF constants following one another without a gap.
        for (int gpf = 0; gpf < 5; ++gpf)
            QVERIFY(!user.Text(TSimUser::cGPF1 + gpf).isEmpty());
        QVERIFY(dateTime.match(user.Text(TSimUser::cUserActivation)).hasMatch());
        QVERIFY(dateTime.match(user.Text(TSimUser::cUserExpiration)).hasMatch());
        // The pattern above checks the shape only, so an hour of 24 passes it. Some users must
        // have such an expiry, because clients have to cope with it.
        endOfDay += user.Text(TSimUser::cUserExpiration).endsWith(QStringLiteral("T24:00:00")) ? 1 : 0;
        year2030 += user.Text(TSimUser::cUserExpiration) == QStringLiteral("2030-12-31T23:59:59") ? 1 : 0;
        titled += user.Text(TSimUser::cTitle).isEmpty() ? 0 : 1;
        banned += user.Integer(TSimUser::cIsBanned) == 1 ? 1 : 0;
        const int status = user.Integer(TSimUser::cCurrentKeyStatus);
        // A user either has a key, with a ROM code and a status from 1 to 5, or has none, with an
        // empty code and status 0. Nothing in between may be generated.
        if (user.Integer(TSimUser::cCurrentKeyExists) == 1) {
            ++withKey;
            QVERIFY(romCode.match(user.Text(TSimUser::cCurrentROMCode)).hasMatch());
            QVERIFY(status >= 1 && status <= 5);
        } else {
            QCOMPARE(user.Text(TSimUser::cCurrentROMCode), QString());
            QCOMPARE(status, 0);
        }
    }
    // The bounds are wide on purpose of describing a plausible mix and not exact numbers: of 500
    // people more than a tenth have an umlaut or ß in the name, fewer than half have a key or a
    // title, and fewer than a tenth are banned.
    QVERIFY(umlauts > 50);
    QVERIFY(withKey > 0 && withKey < 250);
    QVERIFY(banned > 0 && banned < 50);
    QVERIFY(titled > 0 && titled < 250);
    QVERIFY(endOfDay > 0);
    QVERIFY(year2030 > 0);
}

void TestShipSim::generatedNamesInSeveralScripts()
{
    TSimGeneration anyScript;
    anyScript.bAnyScript = true;
    const std::vector<TSimUser> own = TSimUserGenerator::Generate(1000, anyScript);
    const std::vector<TSimUser> latin1 = TSimUserGenerator::Generate(1000);
    QVERIFY(own == TSimUserGenerator::Generate(1000, anyScript));
    // Both sets are walked with one index below, so their sizes must agree first.
    QCOMPARE(own.size(), latin1.size());

    // The letters and ranges listed lie outside Latin-1. Searching for them only in names that go
    // beyond 0xFF, as done below, therefore misses none of them.
    const QList<QPair<QString, QRegularExpression>> scripts{
        {QStringLiteral("Polish"), QRegularExpression(QStringLiteral("[ŁłśŚ]"))},
        {QStringLiteral("Czech"), QRegularExpression(QStringLiteral("[řŘšŠ]"))},
        {QStringLiteral("Turkish"), QRegularExpression(QStringLiteral("[şŞğı]"))},
        {QStringLiteral("Greek"), QRegularExpression(QStringLiteral("[\u0370-\u03FF]"))},
        {QStringLiteral("Cyrillic"), QRegularExpression(QStringLiteral("[\u0400-\u04FF]"))}};
    QSet<QString> seen;
    int foreign = 0;
    for (std::size_t i = 0; i < own.size(); ++i) {
        const QString name = own[i].Text(TSimUser::cFirstName) + own[i].Text(TSimUser::cLastName);
        const QString latinName = latin1[i].Text(TSimUser::cFirstName) + latin1[i].Text(TSimUser::cLastName);
        for (const QChar c : latinName)
            QVERIFY2(c.unicode() <= 0xFF, qPrintable(latinName));
        // The same person apart from the spelling of the name.
        TSimUser sameSpelling = own[i];
        // With the two names replaced, the rest must be equal field by field, the id included.
        // Switching the scripts on may not shift the other generated values.
        sameSpelling.Text(TSimUser::cFirstName) = latin1[i].Text(TSimUser::cFirstName);
        sameSpelling.Text(TSimUser::cLastName) = latin1[i].Text(TSimUser::cLastName);
        QVERIFY(sameSpelling == latin1[i]);
        bool outsideLatin1 = false;
        for (const QChar c : name)
            outsideLatin1 = outsideLatin1 || c.unicode() > 0xFF;
        if (!outsideLatin1)
            continue;
        QVERIFY2(i >= 100, qPrintable(name)); // the first hundred keep the names tests know
        ++foreign;
        for (const auto &script : scripts)
            if (name.contains(script.second))
                seen.insert(script.first);
    }
    // The first hundred stay as they are, which leaves 900 people. More than 30 and fewer than 180
    // of them must have a name beyond Latin-1.
    QVERIFY2(foreign > 900 / 30 && foreign < 900 / 5, qPrintable(QString::number(foreign)));
    QCOMPARE(seen.size(), scripts.size());
}

// Ids of this form are 32 upper-case hex digits instead of a running number. They must be unique
// and sorted all the same, because paging works on the order of the ids.
void TestShipSim::generatedSpaceIds()
{
    TSimGeneration space;
    space.Ids = TSimIdForm::Space;
    const std::vector<TSimUser> users = TSimUserGenerator::Generate(300, space);
    QVERIFY(users == TSimUserGenerator::Generate(300, space));
    static const QRegularExpression hex(QStringLiteral("^[0-9A-F]{32}$"));
    QSet<QString> ids;
    for (const TSimUser &user : users) {
        QVERIFY2(hex.match(user.ExtUserID()).hasMatch(), qPrintable(user.ExtUserID()));
        ids.insert(user.ExtUserID());
    }
    QCOMPARE(ids.size(), qsizetype(users.size()));
    QVERIFY(std::is_sorted(users.begin(), users.end(),
                           [](const TSimUser &A, const TSimUser &B) { return A.ExtUserID() < B.ExtUserID(); }));

    // Person i keeps its ID in a larger set and is the numbered person i under another ID (GPF4 holds
    // 100000 + i).
    QHash<QString, QString> idOfNumber;
    // Keyed by GPF4, the field three after GPF1, because it still tells a person's number when the
    // id no longer does. The map holds 400 people, while the set of ids above comes from a run of
    // 300.
    for (const TSimUser &user : TSimUserGenerator::Generate(400, space))
        idOfNumber.insert(user.Text(TSimUser::cGPF1 + 3), user.ExtUserID());
    const std::vector<TSimUser> numbered = TSimUserGenerator::Generate(300);
    // Each user is copied because its id is overwritten below.
    for (TSimUser user : numbered) {
        const QString number = user.Text(TSimUser::cGPF1 + 3);
        // An unknown number gives an empty text, which the set does not contain, so a missing
        // person fails here too.
        QVERIFY(ids.contains(idOfNumber.value(number)));
        user.Text(TSimUser::cExtUserID) = idOfNumber.value(number);
        // After the id is exchanged, the numbered person must match one of the others completely.
        // The search runs over the whole set because sorting by these ids mixes up the numeric
        // order.
        QVERIFY2(std::find(users.begin(), users.end(), user) != users.end(), qPrintable(number));
    }
}

void TestShipSim::usersFileRoundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("users.json"));
    const TSimUsers generated = GeneratedUsers(60);
    QString error;
    QVERIFY2(generated.WriteFile(path, error), qPrintable(error));
    const auto read = TSimUsers::FromFile(path, error);
    QVERIFY2(read, qPrintable(error));
    // Compares the users themselves, which covers fields that a list answer might not show.
    QVERIFY(read->All() == generated.All());

    // The same users must also give the same text to a client, whether they were read from a file
    // or generated.
    TSaltoSimulator fromFile(*read);
    TSaltoSimulator fromGenerator(generated);
    QCOMPARE(fromFile.Answer(ListRequest(QStringLiteral("75"))),
             fromGenerator.Answer(ListRequest(QStringLiteral("75"))));
}

void TestShipSim::usersFileDefaultsAndOrder()
{
    TSaltoSimulator simulator(FileUsers());
    TAnswer answer(simulator.Answer(ListRequest(QStringLiteral("75"))));
    // The file lists 1003 first; the answer must be sorted by id.
    QCOMPARE(answer.Ids(), (QStringList{QStringLiteral("1001"), QStringLiteral("1002"), QStringLiteral("1003")}));
    QCOMPARE(answer.Eof(), QStringLiteral("1"));
    const pugi::xml_node last = answer.Params().child("SaltoDBUserList").last_child();
    QCOMPARE(Value(last, "LastName"), QStringLiteral("Süßmuth"));
    QCOMPARE(Value(last, "IsBanned"), QStringLiteral("1"));
    // A title that is not in the file is empty, and an integer that is not in the file is 0.
    QCOMPARE(Value(last, "Title"), QString());
    QCOMPARE(Value(last, "CurrentKeyStatus"), QStringLiteral("0"));
    QVERIFY(last.child("CurrentKeyStatus"));
    // The list element is there even for a user without memberships; this is the default style, in
    // which the lists do not depend on request flags.
    QVERIFY(last.child("SaltoDB.MembershipList.User_Group"));
}

// The second column is a piece the error text must contain, so that whoever edits a users file is
// led to the faulty key. "ExtUserId" differs from the right name in one letter's case and is
// refused rather than ignored.
void TestShipSim::usersFileErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("named");
    QTest::newRow("not JSON") << QByteArray("[{\"ExtUserID\": ") << QStringLiteral("JSON");
    QTest::newRow("not an array") << QByteArray("{\"ExtUserID\": \"1\"}") << QStringLiteral("array");
    QTest::newRow("misspelt key") << QByteArray("[{\"ExtUserId\": \"1\"}]") << QStringLiteral("ExtUserId");
    QTest::newRow("integer that is none")
        << QByteArray("[{\"ExtUserID\": \"1\", \"CurrentKeyStatus\": \"eins\"}]") << QStringLiteral("CurrentKeyStatus");
    QTest::newRow("list that is none")
        << QByteArray("[{\"ExtUserID\": \"1\", \"SaltoDB.MembershipList.User_Group\": \"G01\"}]")
        << QStringLiteral("User_Group");
    // Paging and key requests find a user by id, so an id may occur once only.
    QTest::newRow("repeated ExtUserID") << QByteArray("[{\"ExtUserID\": \"1\"}, {\"ExtUserID\": \"1\"}]")
                                        << QStringLiteral("more than once");
}

void TestShipSim::usersFileErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, named);
    QString error;
    QVERIFY(!TSimUsers::FromJson(json, error));
    QVERIFY2(error.contains(named), qPrintable(error));
}

void TestShipSim::stateSurvivesARestart()
{
    QTemporaryDir dir;
    TSimSettings settings;
    settings.StatePath = dir.filePath(QStringLiteral("state.json"));
    QString error;
    {
        // The inner scope ends the first simulator before the second one reads the state file, as
        // a restart would.
        TSaltoSimulator first(FileUsers(), settings);
        QVERIFY(first.RestoreState(error)); // no file yet: a fresh start
        first.Answer(Request(QStringLiteral("SaltoDBUser.CancelKey"), QStringLiteral("<ExtUserID>1001</ExtUserID>")));
        first.Answer(MifareRequest(QStringLiteral("1002"), QStringLiteral("04CAFE00BEEF01"), {5}));
    }
    // Gets the same users file again, in which 1001 still has a key and 1002 has none. What
    // differs afterwards must come from the state file.
    TSaltoSimulator restarted(FileUsers(), settings);
    QVERIFY2(restarted.RestoreState(error), qPrintable(error));
    QCOMPARE(UserElement(restarted, QStringLiteral("1001"), "CurrentROMCode"), QString());
    QCOMPARE(UserElement(restarted, QStringLiteral("1001"), "CurrentKeyExists"), QStringLiteral("0"));
    QCOMPARE(UserElement(restarted, QStringLiteral("1002"), "CurrentROMCode"), QStringLiteral("04CAFE00BEEF01"));
    QCOMPARE(UserElement(restarted, QStringLiteral("1002"), "CurrentKeyStatus"), QStringLiteral("1"));
    QCOMPARE(UserElement(restarted, QStringLiteral("1003"), "CurrentKeyExists"), QStringLiteral("0"));

    // Without a state path the original key is back, which shows that the changes were kept apart
    // from the users.
    TSaltoSimulator withoutState(FileUsers());
    QCOMPARE(UserElement(withoutState, QStringLiteral("1001"), "CurrentROMCode"), QStringLiteral("04A1B2C3D4E5F6"));
}

void TestShipSim::tcpAnswerIsLatin1AndLogged()
{
    QString log;
    // The text and its stream are declared before the server and so outlive it; the server keeps a
    // pointer to the stream.
    QTextStream logStream(&log);
    TShipSimServer server(TSimOptions{}, std::make_unique<TSaltoSimulator>(FileUsers()));
    server.SetLog(&logStream);
    QString error;
    QVERIFY2(server.Listen(error), qPrintable(error));

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, server.Port());
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray request = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") +
                               ListRequest(QStringLiteral("1"), QStringLiteral("1001")).toLatin1();
    // The length counts the bytes of the document alone, not the line end that follows it.
    socket.write("STP/00/" + QByteArray::number(request.size()) + '/' + request + "\r\n");
    QByteArray answer;
    // The macro keeps the event loop running while it waits, which a server in this thread needs
    // in order to answer at all. The answer may arrive in pieces, so each try appends what has
    // come.
    QTRY_VERIFY((answer += socket.readAll()).contains("</RequestResponse>"));

    // "STP/00/" is seven bytes, so the search from position 7 finds the slash after the length.
    // With 131 bytes in all and that slash at index 10, 131 - 10 - 1 = 120 bytes must be
    // announced.
    const QByteArray header = "STP/00/" + QByteArray::number(answer.size() - answer.indexOf('/', 7) - 1) + '/' +
                              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><RequestResponse>";
    QVERIFY2(answer.startsWith(header), answer.left(80).constData());
    // In ISO-8859-1 the ü is the single byte FC and the ß the single byte DF. In UTF-8 the ü would
    // be the two bytes C3 BC, which may not occur.
    QVERIFY(answer.contains("<FirstName>J\xFCrgen</FirstName><LastName>Wei\xDF</LastName>"));
    QVERIFY(!answer.contains("J\xC3\xBCrgen"));
    QCOMPARE(server.RequestCount(), 1);
    QVERIFY2(log.contains(QStringLiteral("SaltoDBUserList.Read from \"1001\", max 1: 1 users")), qPrintable(log));
}

void TestShipSim::openConnectionsHoldUpNobody()
{
    // A desk keeps its connection open between exchanges; another client (badgoractl, a second desk) is
    // answered meanwhile, also after a client that gave up while the first one was open.
    TShipSimServer server(TSimOptions{}, std::make_unique<TSaltoSimulator>(FileUsers()));
    QString error;
    QVERIFY2(server.Listen(error), qPrintable(error));
    const QByteArray request = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>") +
                               ListRequest(QStringLiteral("1"), QStringLiteral("1001")).toLatin1();
    const QByteArray frame = "STP/00/" + QByteArray::number(request.size()) + '/' + request;
    const auto exchange = [&](QTcpSocket &ASocket) {
        ASocket.write(frame);
        QByteArray answer;
        // On a timeout this macro returns from the lambda only, not from the test, so the caller
        // has to look at currentTestFailed() itself.
        QTRY_VERIFY_WITH_TIMEOUT((answer += ASocket.readAll()).contains("</RequestResponse>"), 5000);
    };

    QTcpSocket desk;
    desk.connectToHost(QHostAddress::LocalHost, server.Port());
    QVERIFY(desk.waitForConnected(5000));
    exchange(desk);
    {
        QTcpSocket gaveUp;
        gaveUp.connectToHost(QHostAddress::LocalHost, server.Port());
        QVERIFY(gaveUp.waitForConnected(5000));
        // abort() drops the connection at once without having sent a byte, so this client adds
        // nothing to the request count.
        gaveUp.abort();
    }
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, server.Port());
    QVERIFY(other.waitForConnected(5000));
    exchange(other);
    // Stops here when an exchange above timed out; the later ones would only wait for their own
    // timeouts.
    if (QTest::currentTestFailed())
        return;
    // The desk's next exchange on its open connection, and again the other client's.
    exchange(desk);
    exchange(other);
    // Two exchanges of the desk and two of the other client.
    QCOMPARE(server.RequestCount(), 4);
}

void TestShipSim::requestFrames_data()
{
    // What a client sends; the requests cut out of it ("|" between them), whether the bytes are refused
    // as no frame, and how many bytes are still waited for.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("requests");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<int>("waiting");
    // "03" is read as decimal 3. The line ends between and after the frames belong to no request
    // and are not kept as waiting bytes.
    QTest::newRow("two frames, line ends between") << QByteArray("STP/00/03/abc\r\n\r\nSTP/00/2/de\r\n")
                                                   << QByteArray("abc|de") << false << 0;
    // The leading line end is dropped, and the nine bytes of "STP/00/12" wait for the rest of the
    // header.
    QTest::newRow("header still coming") << QByteArray("\r\nSTP/00/12") << QByteArray() << false << 9;
    // The header stays in the buffer until its body is complete, so all 13 bytes are still waiting
    // and not just the three of the body.
    QTest::newRow("body still coming") << QByteArray("STP/00/05/abc") << QByteArray() << false << 13;
    QTest::newRow("leading zeros") << QByteArray("STP/00/0000000002/ab") << QByteArray("ab") << false << 0;
    QTest::newRow("no frame at all") << QByteArray("GET / HTTP/1.1\r\n") << QByteArray() << true << 0;
    // The good frame is still delivered before the bytes behind it are refused; after a refusal
    // nothing is left in the buffer.
    QTest::newRow("frame, then no frame") << QByteArray("STP/00/1/aXTP") << QByteArray("a") << true << 0;
    // A general number parser would accept the blank, and the plus sign of the next row as well.
    // In this header nothing but digits may stand before the slash.
    QTest::newRow("blank in the length") << QByteArray("STP/00/ 5/abcde") << QByteArray() << true << 0;
    QTest::newRow("sign in the length") << QByteArray("STP/00/+5/abcde") << QByteArray() << true << 0;
    QTest::newRow("empty length") << QByteArray("STP/00//") << QByteArray() << true << 0;
    // Ten digits are the most a length may have, as the row "leading zeros" shows. The eleventh is
    // refused at once, although the value is small and the slash has not come yet.
    QTest::newRow("eleven digits") << QByteArray("STP/00/00000000005") << QByteArray() << true << 0;
    // The limit is 16777216 bytes, 16 MiB. One byte more is refused on the header alone, before
    // any of the body is collected.
    QTest::newRow("length beyond the limit") << QByteArray("STP/00/16777217/") << QByteArray() << true << 0;
    // Exactly at the limit the frame is accepted and its 16 header bytes wait for the body.
    QTest::newRow("length at the limit is waited for") << QByteArray("STP/00/16777216/") << QByteArray() << false
                                                       << 16;
    QTest::newRow("header version 01") << QByteArray("STP/01/03/abc") << QByteArray("abc") << false << 0;
    QTest::newRow("versions 01 and 00 back to back, no line end")
        << QByteArray("STP/01/2/abSTP/00/1/c") << QByteArray("ab|c") << false << 0;
    QTest::newRow("header version 02 is no frame") << QByteArray("STP/02/1/a") << QByteArray() << true << 0;
}

void TestShipSim::requestFrames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, requests);
    QFETCH(bool, invalid);
    QFETCH(int, waiting);
    // Byte by byte and all at once give the same.
    for (const qsizetype chunk : {qsizetype(1), bytes.size()}) {
        // Each way of feeding gets a reader of its own, since unfinished bytes stay in it from one
        // Append() to the next.
        TShipFrameReader reader;
        QList<QByteArray> cut;
        bool refused = false;
        for (qsizetype at = 0; at < bytes.size() && !refused; at += chunk) {
            reader.Append(QByteArrayView(bytes).sliced(at, qMin(chunk, bytes.size() - at)));
            QByteArray request;
            TShipFrameReader::TResult result;
            // One piece can complete several frames, so Next() is called until it yields no
            // further request. Its last result then tells whether more bytes are needed or the
            // data is refused.
            while ((result = reader.Next(request)) == TShipFrameReader::TResult::Request)
                cut << request;
            refused = result == TShipFrameReader::TResult::Invalid;
        }
        QCOMPARE(cut.join('|'), requests);
        QCOMPARE(refused, invalid);
        QCOMPARE(reader.Buffered(), qsizetype(waiting));
    }
}

void TestShipSim::requestRoots_data()
{
    QTest::addColumn<QString>("request");
    QTest::newRow("RequestResponse, as Badgora sends") << Request(QStringLiteral("GetInfo"), QString());
    QTest::newRow("RequestCall, as public clients send") << RequestCall(QStringLiteral("GetInfo"), QString());
    QTest::newRow("RequestCall, padded name") << QStringLiteral(
        "<RequestCall>\r\n  <RequestName> GetInfo </RequestName>\r\n  <Params/>\r\n</RequestCall>\r\n");
}

// The answer has the root RequestResponse whichever root the request used, because Root() looks
// for no other. RequestNameOf() must find the same trimmed name without answering the request.
void TestShipSim::requestRoots()
{
    QFETCH(QString, request);
    TSaltoSimulator simulator(FileUsers());
    TAnswer answer(simulator.Answer(request));
    QVERIFY(answer.bOk);
    QCOMPARE(answer.ExceptionCode(), 0);
    QCOMPARE(Value(answer.Root(), "RequestName"), QStringLiteral("GetInfo"));
    QCOMPARE(Value(answer.Params(), "ProtocolID"), QStringLiteral("SHIP"));
    QCOMPARE(TSaltoSimulator::RequestNameOf(request), QStringLiteral("GetInfo"));
}

// All the rows are different bytes for one document, and the expected text has neither a
// declaration nor a byte-order mark. Without either of them, or with a declaration that names no
// encoding, the bytes count as ISO-8859-1.
void TestShipSim::requestEncoding_data()
{
    // The bytes of a request; the document read from them.
    QTest::addColumn<QByteArray>("bytes");
    const QString document = QStringLiteral("<a>Jürgen Weiß</a>");
    const QByteArray utf8 = document.toUtf8();
    const QByteArray latin1 = document.toLatin1();
    QTest::newRow("UTF-8, double quotes, upper case")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8);
    QTest::newRow("utf-8, single quotes, standalone")
        << QByteArray("<?xml version='1.0' encoding='utf-8' standalone='yes'?>" + utf8);
    QTest::newRow("ISO-8859-1") << QByteArray(cClassicDeclaration + latin1);
    QTest::newRow("no declaration is ISO-8859-1") << latin1;
    QTest::newRow("declaration without encoding is ISO-8859-1") << QByteArray("<?xml version=\"1.0\"?>" + latin1);
    // The mark alone decides for UTF-8; without it the same bytes would be read as ISO-8859-1 and
    // show two characters for each umlaut.
    QTest::newRow("byte-order mark, no declaration") << QByteArray("\xEF\xBB\xBF" + utf8);
}

void TestShipSim::requestEncoding()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(TShipSimServer::RequestText(bytes), QStringLiteral("<a>Jürgen Weiß</a>"));
}

void TestShipSim::publicClientsAtOnce_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QByteArray>("declaration");
    QTest::newRow("classic answers") << int(TSimStyle::Classic) << cClassicDeclaration;
    QTest::newRow("real answers") << int(TSimStyle::Real) << cRealDeclaration;
}

void TestShipSim::publicClientsAtOnce()
{
    // Three clients at once, sending what public SHIP clients send: RequestCall in UTF-8, header version
    // 01, padded values, no line end. A desk keeps its connection open; a batch client sends two requests
    // in one go on one connection; a script uses one connection per request.
    QFETCH(int, style);
    QFETCH(QByteArray, declaration);
    TShipSimServer server(TSimOptions{},
                          std::make_unique<TSaltoSimulator>(FileUsers(), StyleSettings(TSimStyle(style))));
    QString error;
    QVERIFY2(server.Listen(error), qPrintable(error));
    // The stated return type makes a finished QByteArray leave the lambda. A concatenation
    // expression, which Qt can be set up to produce here, would still refer to the local body.
    const auto frame = [](const QByteArray &ADeclaration, const QString &ADocument) -> QByteArray {
        const QByteArray body = ADeclaration + ADocument.toUtf8();
        return "STP/01/" + QByteArray::number(body.size()) + '/' + body;
    };
    const QByteArray utf8Upper = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const QByteArray readUser = frame(
        utf8Upper, RequestCall(QStringLiteral("SaltoDBUserList.Read"),
                               QStringLiteral("<MaxCount> 1 </MaxCount><StartingFromExtUserID> 1001 "
                                              "</StartingFromExtUserID>")));
    const QByteArray getInfo = frame(cRealDeclaration, RequestCall(QStringLiteral(" GetInfo "), QString()));
    // The unknown id has an umlaut, so the message that repeats it shows whether the request was
    // decoded and the answer encoded correctly.
    const QByteArray cancelUnknown =
        frame(cRealDeclaration,
              RequestCall(QStringLiteral("SaltoDBUser.CancelKey"), QStringLiteral("<ExtUserID>Brückner-7</ExtUserID>")));
    const QString unknownMessage = QStringLiteral("User not found: Brückner-7");

    // The last entry is the number of clients and sizes the arrays below.
    enum { Desk, Batch, Script, Clients };
    std::array<QTcpSocket, Clients> sockets;
    std::array<QByteArray, Clients> buffers;
    std::array<QList<QByteArray>, Clients> answers;
    // Returns true so that it can stand in front of the conditions that QTRY_VERIFY tries again
    // and again; each try first collects what has arrived. Incomplete answers stay in the buffer
    // of their own client.
    const auto pump = [&] {
        for (int i = 0; i < Clients; ++i) {
            buffers[i] += sockets[i].readAll();
            answers[i] += TakeAnswers(buffers[i]);
        }
        return true;
    };
    for (QTcpSocket &socket : sockets) {
        socket.connectToHost(QHostAddress::LocalHost, server.Port());
        QVERIFY(socket.waitForConnected(5000));
    }
    sockets[Desk].write(readUser);
    // Two frames in one write: the server must answer both, in the order they were sent.
    sockets[Batch].write(getInfo + cancelUnknown);
    sockets[Script].write(cancelUnknown);
    QTRY_VERIFY_WITH_TIMEOUT(pump() && answers[Desk].size() == 1 && answers[Batch].size() == 2 &&
                                 answers[Script].size() == 1,
                             5000);
    // The script's next request on a connection of its own, then the desk's on its open one.
    sockets[Script].disconnectFromHost();
    // Drops whatever remains of the old connection at once, so the same socket object can connect
    // again right away.
    sockets[Script].abort();
    sockets[Script].connectToHost(QHostAddress::LocalHost, server.Port());
    QVERIFY(sockets[Script].waitForConnected(5000));
    sockets[Script].write(readUser);
    QTRY_VERIFY_WITH_TIMEOUT(pump() && answers[Script].size() == 2, 5000);
    sockets[Desk].write(cancelUnknown);
    QTRY_VERIFY_WITH_TIMEOUT(pump() && answers[Desk].size() == 2, 5000);
    // Two requests from each of the three clients.
    QCOMPARE(server.RequestCount(), 6);

    for (const QList<QByteArray> &list : answers) {
        for (const QByteArray &answer : list) {
            // The declaration follows the style of the server and not the request: the classic
            // style answers in ISO-8859-1 even though these clients sent UTF-8.
            QVERIFY2(answer.startsWith(QByteArray(declaration + "<RequestResponse>")), answer.left(80).constData());
            // TakeAnswers() cut by the announced length. If characters had been counted instead of
            // bytes, a UTF-8 answer with an umlaut would be cut short and lose the end of its tag.
            QVERIFY2(answer.endsWith("</RequestResponse>"), answer.right(80).constData());
        }
    }
    const auto firstName = [](const QByteArray &AAnswer) {
        TAnswer page(DocumentOf(AAnswer));
        return Value(page.Params().child("SaltoDBUserList").child("SaltoDBUser"), "FirstName");
    };
    QCOMPARE(firstName(answers[Desk][0]), QStringLiteral("Jürgen"));
    QCOMPARE(firstName(answers[Script][1]), QStringLiteral("Jürgen"));
    TAnswer info(DocumentOf(answers[Batch][0]));
    QCOMPARE(info.ExceptionCode(), 0);
    QCOMPARE(Value(info.Root(), "RequestName"), QStringLiteral("GetInfo"));
    // The three refusals sit at different places in the lists because each client sent that
    // request at another time.
    for (const QByteArray &answer : {answers[Batch][1], answers[Script][0], answers[Desk][1]}) {
        TAnswer refused(DocumentOf(answer));
        QCOMPARE(refused.ExceptionMessage(), unknownMessage);
        // CodeFor() translates the classic code into the one the tested style uses, so a single
        // comparison serves both rows.
        QCOMPARE(refused.ExceptionCode(), TSaltoSimulator::CodeFor(TSaltoSimulator::cUnknownUser, TSimStyle(style)));
    }
}

void TestShipSim::userElementsPerStyle_data()
{
    // An element of a user, by path, as each style writes it.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    const int classic = int(TSimStyle::Classic);
    const int real = int(TSimStyle::Real);
    const QString one = QStringLiteral("1001");
    const QString two = QStringLiteral("1002");
    QTest::newRow("classic ROM code as stored") << classic << one << QStringLiteral("CurrentROMCode")
                                                << QStringLiteral("04a1b2c3d4e5f6");
    QTest::newRow("real ROM code in upper case") << real << one << QStringLiteral("CurrentROMCode")
                                                 << QStringLiteral("04A1B2C3D4E5F6");
    // Without a key the classic style writes an empty ROM code, while the real style writes
    // fourteen zeros. A client that only checks for an empty text would take the latter for a key.
    QTest::newRow("classic without a key") << classic << two << QStringLiteral("CurrentROMCode") << QString();
    QTest::newRow("real without a key") << real << two << QStringLiteral("CurrentROMCode")
                                        << QStringLiteral("00000000000000");
    QTest::newRow("real auto key ROM code") << real << two << QStringLiteral("AutoKeyEdit.ROMCode")
                                            << QStringLiteral("00000000000000");
    QTest::newRow("classic expiry as stored") << classic << one << QStringLiteral("UserExpiration")
                                              << QStringLiteral("2030-12-31T23:59:59");
    // The stored end at 23:59:59 is written as 24:00:00 of the same day. This applies to the ends
    // of periods; starts and activation dates stay as stored.
    QTest::newRow("real expiry at 24:00") << real << one << QStringLiteral("UserExpiration")
                                          << QStringLiteral("2030-12-31T24:00:00");
    QTest::newRow("real key period end at 24:00") << real << one << QStringLiteral("CurrentKeyPeriod/EndDate")
                                                  << QStringLiteral("2030-12-31T24:00:00");
    QTest::newRow("real key period start unchanged") << real << one << QStringLiteral("CurrentKeyPeriod/StartDate")
                                                     << QStringLiteral("2024-01-01T00:00:00");
    // The expiry of user 1002 is switched off but a date is still stored. The classic style passes
    // that date on, while the real one writes 2000-01-01T00:00:00, so a client has to look at the
    // flag before it reads the date.
    QTest::newRow("classic without expiry keeps the date") << classic << two << QStringLiteral("UserExpiration")
                                                           << QStringLiteral("2030-12-31T23:59:59");
    QTest::newRow("real without expiry") << real << two << QStringLiteral("UserExpiration")
                                         << QStringLiteral("2000-01-01T00:00:00");
    QTest::newRow("real without expiry, flag") << real << two << QStringLiteral("UserExpiration.Enabled")
                                               << QStringLiteral("0");
    QTest::newRow("real activation unchanged") << real << two << QStringLiteral("UserActivation")
                                               << QStringLiteral("2024-01-01T00:00:00");
    QTest::newRow("real names") << real << two << QStringLiteral("LastName") << QStringLiteral("Groß");
}

void TestShipSim::userElementsPerStyle()
{
    QFETCH(int, style);
    QFETCH(QString, user);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TSaltoSimulator simulator(StyleUsers(), StyleSettings(TSimStyle(style)));
    TAnswer answer(simulator.Answer(ListRequest(QStringLiteral("1"), user)));
    QVERIFY(answer.bOk);
    const pugi::xml_node node = answer.Params().child("SaltoDBUserList").child("SaltoDBUser");
    // Makes sure the page holds the user asked for; otherwise a value of the next user could pass
    // for the expected one.
    QCOMPARE(Value(node, "ExtUserID"), user);
    // Slashes separate the steps of the path, so "CurrentKeyPeriod/EndDate" goes one level down.
    // The dots in names such as "UserExpiration.Enabled" are part of the name.
    const pugi::xml_node element = node.first_element_by_path(path.toUtf8().constData());
    // A missing element would give an empty text and pass the row that expects an empty ROM code,
    // so its presence is checked first.
    QVERIFY2(element, qPrintable(path));
    QCOMPARE(QString::fromUtf8(element.child_value()), expected);
}

void TestShipSim::realStyleWritesEmptyElementsShort()
{
    const QString request = ListRequest(QStringLiteral("1"), QStringLiteral("1002"));
    TSaltoSimulator real(StyleUsers(), StyleSettings(TSimStyle::Real));
    const QString realAnswer = real.Answer(request);
    // Checked on the raw text, because a parser makes no difference between "<Title/>" and
    // "<Title></Title>". ExtPartitionID is written by the real style and not by the classic one.
    QVERIFY2(realAnswer.contains(QStringLiteral(
                 "<SaltoDBUser><ExtUserID>1002</ExtUserID><ExtPartitionID/><Title/><FirstName>Käthe</FirstName>")),
             qPrintable(realAnswer.left(200)));
    QVERIFY(realAnswer.contains(QStringLiteral("<GPF1/>")));
    QVERIFY(realAnswer.contains(QStringLiteral("<AuthorizationCodeList/>")));
    QVERIFY(realAnswer.contains(QStringLiteral("</SaltoDBUserList><EOF>1</EOF></Params></RequestResponse>")));
    QVERIFY(TAnswer(realAnswer).bOk);

    // Built without settings, which also shows that the classic style is the default.
    TSaltoSimulator classic(StyleUsers());
    const QString classicAnswer = classic.Answer(request);
    QVERIFY2(classicAnswer.contains(QStringLiteral("<SaltoDBUser><ExtUserID>1002</ExtUserID><Title></Title>")),
             qPrintable(classicAnswer.left(200)));
    QVERIFY(!classicAnswer.contains(QStringLiteral("ExtPartitionID")));
}

void TestShipSim::userListsWhenAsked_data()
{
    // The request flags; which of the user's lists the answer carries.
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<QStringList>("lists");
    const QString door = QStringLiteral("SaltoDB.AccessPermissionList.User_Door");
    const QString zone = QStringLiteral("SaltoDB.AccessPermissionList.User_Zone");
    const QString group = QStringLiteral("SaltoDB.MembershipList.User_Group");
    const int real = int(TSimStyle::Real);
    // A list not asked for is missing altogether in the real style and not merely empty, so a
    // client must not read its absence as a user without permissions.
    QTest::newRow("real, nothing asked") << real << QString() << QStringList();
    QTest::newRow("real, doors asked")
        << real << QStringLiteral("<ReturnAccessPermissions_User_Door>1</ReturnAccessPermissions_User_Door>")
        << QStringList{door};
    QTest::newRow("real, asked as 0") << real
                                      << QStringLiteral("<ReturnMembership_User_Group>0</ReturnMembership_User_Group>")
                                      << QStringList();
    // Both "1", padded or not, and "true" count as asked for; the row before shows that a flag of
    // 0 does not.
    QTest::newRow("real, all asked, padded")
        << real
        << QStringLiteral("<ReturnAccessPermissions_User_Door> 1 </ReturnAccessPermissions_User_Door>"
                          "<ReturnAccessPermissions_User_Zone>true</ReturnAccessPermissions_User_Zone>"
                          "<ReturnMembership_User_Group>1</ReturnMembership_User_Group>")
        << QStringList{door, zone, group};
    QTest::newRow("classic always writes them") << int(TSimStyle::Classic) << QString()
                                                << QStringList{door, zone, group};
}

void TestShipSim::userListsWhenAsked()
{
    QFETCH(int, style);
    QFETCH(QString, flags);
    QFETCH(QStringList, lists);
    TSaltoSimulator simulator(StyleUsers(), StyleSettings(TSimStyle(style)));
    TAnswer answer(simulator.Answer(Request(
        QStringLiteral("SaltoDBUserList.Read"),
        QStringLiteral("<MaxCount>1</MaxCount><StartingFromExtUserID>1001</StartingFromExtUserID>") + flags)));
    QVERIFY(answer.bOk);
    const pugi::xml_node user = answer.Params().child("SaltoDBUserList").child("SaltoDBUser");
    QStringList present;
    // Tries the names in the same order as the expected lists are written, since the lists are
    // compared entry by entry.
    for (const char *name : {"SaltoDB.AccessPermissionList.User_Door", "SaltoDB.AccessPermissionList.User_Zone",
                             "SaltoDB.MembershipList.User_Group"}) {
        const pugi::xml_node list = user.child(name);
        if (!list)
            continue;
        present << QString::fromUtf8(name);
        // Every item names the user again, as SALTO writes it.
        const pugi::xml_node item = list.first_child();
        // User 1001 has one entry of each kind, so a list that is present but empty is an error
        // here.
        QVERIFY(item);
        QCOMPARE(Value(item, "ExtUserID"), QStringLiteral("1001"));
    }
    QCOMPARE(present, lists);
    // The stored door period ends at 23:59:59, so the rule for ends of periods must reach into the
    // lists as well.
    if (style == int(TSimStyle::Real) && lists.contains(QStringLiteral("SaltoDB.AccessPermissionList.User_Door")))
        QCOMPARE(QString::fromUtf8(user.first_element_by_path(
                                           "SaltoDB.AccessPermissionList.User_Door/"
                                           "SaltoDB.AccessPermission.User_Door/Period/EndDate")
                                       .child_value()),
                 QStringLiteral("2026-12-31T24:00:00"));
}

// The same four mistakes are sent to both styles. The real codes stand here as plain numbers, so a
// change in the translation of the codes shows, while the classic ones come from the constants of
// the simulator.
void TestShipSim::exceptionCodesPerStyle_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("code");
    const int classic = int(TSimStyle::Classic);
    const int real = int(TSimStyle::Real);
    const QString unknownUser =
        Request(QStringLiteral("SaltoDBUser.CancelKey"), QStringLiteral("<ExtUserID>9999</ExtUserID>"));
    const QString unknownRequest = RequestCall(QStringLiteral("Door.Open"), QString());
    const QString malformed = QStringLiteral("<RequestCall><RequestName>GetInfo</RequestName>");
    const QString badParameter = ListRequest(QStringLiteral("abc"));
    QTest::newRow("real, unknown user") << real << unknownUser << 200;
    QTest::newRow("real, unknown request") << real << unknownRequest << 502;
    QTest::newRow("real, malformed document") << real << malformed << 500;
    QTest::newRow("real, bad parameter") << real << badParameter << 12;
    QTest::newRow("classic, unknown user") << classic << unknownUser << TSaltoSimulator::cUnknownUser;
    QTest::newRow("classic, unknown request") << classic << unknownRequest << TSaltoSimulator::cUnknownRequest;
    QTest::newRow("classic, malformed document") << classic << malformed << TSaltoSimulator::cMalformedRequest;
    QTest::newRow("classic, bad parameter") << classic << badParameter << TSaltoSimulator::cInvalidParameter;
}

void TestShipSim::exceptionCodesPerStyle()
{
    QFETCH(int, style);
    QFETCH(QString, request);
    QFETCH(int, code);
    TSaltoSimulator simulator(FileUsers(), StyleSettings(TSimStyle(style)));
    TAnswer answer(simulator.Answer(request));
    QVERIFY(answer.bOk);
    QCOMPARE(answer.ExceptionCode(), code);
    QVERIFY(!answer.ExceptionMessage().isEmpty());
}

void TestShipSim::httpsAnswersTheKeyHolder_data()
{
    QTest::addColumn<QString>("serverKey");
    QTest::addColumn<QByteArray>("headers"); // besides Host and Content-Length; a Content-Type here replaces the SHIP type
    QTest::addColumn<QByteArray>("status");

    QTest::newRow("right key") << QStringLiteral("s3cret") << QByteArray("Salto-SHIP-Key: s3cret\r\n")
                               << QByteArray("200");
    QTest::newRow("wrong key") << QStringLiteral("s3cret") << QByteArray("Salto-SHIP-Key: guess\r\n")
                               << QByteArray("401");
    QTest::newRow("no key") << QStringLiteral("s3cret") << QByteArray() << QByteArray("401");
    QTest::newRow("server without key") << QString() << QByteArray() << QByteArray("200");
    // The type is refused although this server asks for no key, so the 415 cannot come from a
    // missing key.
    QTest::newRow("not a SHIP document") << QString() << QByteArray("Content-Type: text/plain\r\n") << QByteArray("415");
}

void TestShipSim::httpsAnswersTheKeyHolder()
{
    QFETCH(QString, serverKey);
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, status);
    // Skips the row when this machine's TLS backend cannot act as a server, which says nothing
    // about the code under test.
    if (const QByteArray reason = NoTlsServerReason(); !reason.isEmpty())
        QSKIP(reason.constData());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString certPath, keyPath, error;
    QVERIFY2(MakeTestCertificate(dir.path(), QStringLiteral("sim"), certPath, keyPath, error), qPrintable(error));
    TSimOptions options;
    options.bHttps = true;
    options.CertFile = certPath;
    options.KeyFile = keyPath;
    options.ShipKey = serverKey;
    TShipSimServer server(options, std::make_unique<TSaltoSimulator>(FileUsers(), StyleSettings(TSimStyle::Real)));
    QVERIFY2(server.Listen(error), qPrintable(error));

    // A client that trusts only this certificate, as a pinned desk does.
    QSslSocket client;
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // The test certificate becomes the only trusted one. As a client socket verifies its peer by
    // default, reaching the encrypted state below means that the server presented a certificate
    // this one vouches for.
    config.setCaCertificates(QSslCertificate::fromPath(certPath));
    client.setSslConfiguration(config);
    client.connectToHostEncrypted(QStringLiteral("localhost"), server.Port());
    // Both ends of the handshake need the event loop, which this macro keeps running while it
    // waits.
    QTRY_VERIFY_WITH_TIMEOUT(client.isEncrypted(), 10000);

    const QByteArray body = QByteArrayLiteral("<?xml version='1.0' encoding='utf-8'?>") +
                            RequestCall(QStringLiteral("GetInfo"), QString()).toUtf8();
    // A row that brings its own type replaces this header; sending both would leave it open which
    // one the server looks at.
    const QByteArray type = headers.startsWith("Content-Type")
                                ? QByteArray()
                                : QByteArray("Content-Type: application/vnd.saltosystems.ship.v1+xml\r\n");
    client.write("POST / HTTP/1.1\r\nHost: localhost\r\n" + type + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    // A reply is complete when the head has ended and as many bytes as Content-Length says have
    // followed; the 4 is the length of the blank line's "\r\n\r\n". A refusal must state a length
    // too, even 0, or the wait below runs into its timeout.
    const auto complete = [&client, &reply] {
        reply += client.readAll();
        const qsizetype headEnd = reply.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return false;
        const QRegularExpressionMatch length =
            QRegularExpression(QStringLiteral("Content-Length: (\\d+)")).match(QString::fromLatin1(reply.left(headEnd)));
        return length.hasMatch() && reply.size() >= headEnd + 4 + length.captured(1).toLongLong();
    };
    QTRY_VERIFY_WITH_TIMEOUT(complete(), 10000);
    QVERIFY2(reply.startsWith(QByteArray("HTTP/1.1 " + status + ' ')), reply.left(40).constData());
    const QByteArray answer = reply.mid(reply.indexOf("\r\n\r\n") + 4);
    if (status == "200") {
        QVERIFY(reply.contains("Content-Type: application/vnd.saltosystems.ship.v1+xml"));
        QVERIFY2(answer.startsWith(cRealDeclaration), answer.left(60).constData());
        TAnswer document(DocumentOf(answer));
        QVERIFY(document.bOk);
        QCOMPARE(Value(document.Root(), "RequestName"), QStringLiteral("GetInfo"));
        QCOMPARE(document.ExceptionCode(), 0);
        QCOMPARE(server.RequestCount(), 1);
    } else {
        QVERIFY(answer.isEmpty());
        // A refused request does not count: it was turned away before it was answered as a SHIP
        // request.
        QCOMPARE(server.RequestCount(), 0);
    }
}

void TestShipSim::tlsBackendServesTheKey_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<int>("algorithm");
    QTest::addColumn<bool>("serves");
    QTest::newRow("openssl, EC") << QStringLiteral("openssl") << int(QSsl::Ec) << true;
    QTest::newRow("openssl, RSA") << QStringLiteral("openssl") << int(QSsl::Rsa) << true;
    QTest::newRow("schannel, RSA") << QStringLiteral("schannel") << int(QSsl::Rsa) << true;
    // The one pairing that cannot work. It must be reported with an error that names RSA, so the
    // reader learns which kind of key to use instead.
    QTest::newRow("schannel, EC") << QStringLiteral("schannel") << int(QSsl::Ec) << false;
}

void TestShipSim::tlsBackendServesTheKey()
{
    QFETCH(QString, backend);
    QFETCH(int, algorithm);
    QFETCH(bool, serves);
    QString error;
    // The check takes just a backend name and a kind of key, so a row needs no certificate and no
    // connection.
    QCOMPARE(TShipSimServer::BackendServesKey(backend, QSsl::KeyAlgorithm(algorithm), error), serves);
    QCOMPARE(error.isEmpty(), serves);
    if (!serves)
        QVERIFY2(error.contains(QStringLiteral("RSA")), qPrintable(error));
}

// Creates an application object without a GUI, which the sockets need for their event loop. The
// generated moc code is included below because the Q_OBJECT class is declared in a source file and
// not in a header.
QTEST_GUILESS_MAIN(TestShipSim)
#include "tst_ship_sim.moc"
