/*
 * Drives TShip's requests end to end and checks what the caller gets back and what went over the
 * wire. Most tests queue canned answers on a TScriptedShipServer, point a TShip at its port, make
 * one or more calls and then compare the table row, return value or error text. Many of them also
 * check the Params the server received, its number of connections or the copy left in the temp
 * folder. Replies are consumed in the order they were queued, so that order has to match the order
 * of the calls. A few tests check the parsing, copying and search functions without a server, and
 * the last two run against a simulator in its own thread that holds real state. The helpers at the
 * top build the XML for both the answers and the expected results.
 */
#include "ShipTestData.h"
#include "TRecordedProgress.h"
#include "TScriptedShipServer.h"
#include "TSimThread.h"
#include "TSimUserGenerator.h"
#include "UTestFiles.h"

#include "desk/UShip.h"
#include "foundation/UFolders.h"
#include "foundation/UProgress.h"
#include "persons/TPersonTable.h"
#include "ship/UShipAnswer.h"
#include "ship/xmlSaltoDBUserList.h"
#include "ship/xmlShipBase.h"

#include <QDir>
#include <QLocale>
#include <QScopeGuard>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a comma-separated ID list for split(','): Ids(1, 3) gives "P001,P002,P003". Numbers above
// 999 keep their four digits, because rightJustified pads but does not cut, so 1050 becomes
// "P1050".
QByteArray Ids(int AFirst, int ALast)
{
    QByteArray ids;
    for (int i = AFirst; i <= ALast; ++i)
        ids += "P" + QByteArray::number(i).rightJustified(3, '0') + ",";
    // Drops the comma after the last ID; without this, split(',') would yield one more user with
    // an empty ID.
    ids.chop(1);
    return ids;
}

// The Params of a request as it went on the wire.
QByteArray ParamsOf(const QByteArray &AWire)
{
    // The cut runs up to the end tag of the root, not of Params, so a comparison also fails when
    // something unexpected follows the Params.
    const qsizetype start = AWire.indexOf("<Params");
    const qsizetype end = AWire.indexOf("</RequestResponse>");
    return AWire.mid(start, end - start);
}

// One data block in the order a server answer carries it here: data first, then sector and block.
// ZeroBlock uses another order, so the two can be told apart in an expected text.
QByteArray Block(int ASector, int ABlock, const QByteArray &AData)
{
    return "<BlockBinaryData><BinaryData>" + AData + "</BinaryData><SectorID>" + QByteArray::number(ASector) +
           "</SectorID><BlockID>" + QByteArray::number(ABlock) + "</BlockID></BlockBinaryData>";
}

// Gives each block its own 32 hex digits, so a swapped or lost block shows up in the comparison.
// Sector 9, block 1 gives 9 * 16 + 1 = 145, hex 91, filled up with 30 letters A in front.
QByteArray DataOf(int ASector, int ABlock)
{
    return QByteArray::number(ASector * 16 + ABlock, 16).rightJustified(32, 'A');
}

// The block that GetBinaryData is expected to add for one missing from the answer. The element
// order, SectorID, BlockID, BinaryData, is part of the expectation, because the results are
// compared as text.
QByteArray ZeroBlock(int ASector, int ABlock)
{
    return "<BlockBinaryData><SectorID>" + QByteArray::number(ASector) + "</SectorID><BlockID>" +
           QByteArray::number(ABlock) + "</BlockID><BinaryData>" + QByteArray(32, '0') + "</BinaryData></BlockBinaryData>";
}

// Data for sectors 5 to 15 with blocks 0 to 2 each, 11 * 3 = 33 blocks, less the one named. The
// defaults of -1 match no block, so a call without arguments gives the complete set.
QByteArray AllBlocksExcept(int ASkipSector = -1, int ASkipBlock = -1)
{
    QByteArray blocks;
    for (int sector = 5; sector <= 15; ++sector) {
        for (int block = 0; block <= 2; ++block) {
            // A block is left out only when both numbers match, hence the "or" between the two
            // inequalities.
            if (sector != ASkipSector || block != ASkipBlock)
                blocks += Block(sector, block, DataOf(sector, block));
        }
    }
    return blocks;
}

// The same 33 sector and block pairs in the same order as AllBlocksExcept, but as filled-in zero
// blocks: the expected content when the answer brought no block at all.
QByteArray ZeroBlocks()
{
    QByteArray blocks;
    for (int sector = 5; sector <= 15; ++sector) {
        for (int block = 0; block <= 2; ++block)
            blocks += ZeroBlock(sector, block);
    }
    return blocks;
}

// Puts an ExtUserID ahead of the caller's elements, so a test also shows that GetBinaryData leaves
// out what precedes the key data.
QByteArray KeyDataAnswer(const QByteArray &AParamsInner)
{
    return Framed("<RequestResponse><RequestName>Encoder.SaltoDBUser.GetKeyBinaryData</RequestName><Params>"
                  "<ExtUserID>P001</ExtUserID>" + AParamsInner + "</Params></RequestResponse>");
}

// A user list answer framed as real SALTO servers frame it: UTF-8 declaration, length in bytes.
QByteArray RealUserListAnswer(const QByteArray &AUsers, const QByteArray &ADeclaration = cRealDeclarationBytes)
{
    return FramedBytes(ADeclaration + "<RequestResponse><RequestName>SaltoDBUserList.Read</RequestName><Params>"
                                      "<SaltoDBUserList>" + AUsers + "</SaltoDBUserList><EOF>0</EOF></Params>"
                                      "</RequestResponse>");
}

// A real user: its own ExtUserID first, then, at the end, lists whose items carry other ExtUserIDs.
QByteArray UserWithNestedIDs(const QByteArray &AExtUserID, const QByteArray &ANestedID)
{
    return UserXml(AExtUserID,
                   {{"SaltoDB.AccessPermissionList.User_Door",
                     "<SaltoDB.AccessPermission.User_Door><ExtUserID>" + ANestedID +
                         "</ExtUserID><ExtDoorID>TOR</ExtDoorID><TimezoneTableID>1</TimezoneTableID>"
                         "<UsePeriod>0</UsePeriod><Period><StartDate>2000-01-01T00:00:00</StartDate>"
                         "<EndDate>2000-01-01T24:00:00</EndDate></Period></SaltoDB.AccessPermission.User_Door>"},
                    {"SaltoDB.MembershipList.User_Group",
                     "<SaltoDB.Membership.User_Group><ExtUserID>" + ANestedID +
                         "</ExtUserID><ExtGroupID>G1</ExtGroupID><UsePeriod>0</UsePeriod>"
                         "</SaltoDB.Membership.User_Group>"}});
}

QByteArray TempCopy(const QString &AFileName)
{
    return FileBytes(TempFolder() + AFileName);
}

// A record with nothing but its ID, used to put a row into a table before a request and see
// whether it survives.
TPersonRecord PersonWithID(const QString &AExtUserID)
{
    TPersonRecord record;
    record.cExtUserID = AExtUserID;
    return record;
}

} // namespace

// The slots run in the order they are declared, with init ahead of each one and each of its data
// rows. Slots ending in _data supply the rows for the slot of the same name without that ending.
class TestShipRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void parseSaltoDate_data();
    void parseSaltoDate();

    void userListPaging_data();
    void userListPaging();
    void userListRequestDocuments();
    void userFieldsReachTheRow();
    void failingUserStopsTheLoad_data();
    void failingUserStopsTheLoad();
    void nextPageAskedForAheadIsCheckedByTheParse_data();
    void nextPageAskedForAheadIsCheckedByTheParse();
    void indentedAnswerReadsLikeOneLine();
    void rootWithAttributesFails();
    void exchangeFailureReportsError();
    void userListProgressBetweenPages_data();
    void userListProgressBetweenPages();
    void answerCopyBytes_data();
    void answerCopyBytes();
    void findInAnswer_data();
    void findInAnswer();
    void realUserListAnswer();
    void answerCharacters_data();
    void answerCharacters();
    void utf8AnswerCopy_data();
    void utf8AnswerCopy();
    void nestedExtUserIDsAreNotTheUsers();
    void nestedExtUserIDMatchesNoRequest();
    void noExpiryIsNoDate_data();
    void noExpiryIsNoDate();
    void nestedListsReadThroughTheirTypes();

    void getUserToTab();
    void keyStatusAndRomCode();
    void cancelKey();

    void mifareKeyData_data();
    void mifareKeyData();
    void mifareUnreadableAnswer();
    void desfireKeyData_data();
    void desfireKeyData();

    void loadFromSimulator_data();
    void loadFromSimulator();
    void keyLifecycleOnSimulator();

private:
    // Connects to nothing by itself; the server has to outlive the calls made on the returned
    // ship.
    std::unique_ptr<TShip> NewShip(const TScriptedShipServer &AServer);

    // Both folders last for the whole run and are deleted with the test object. Files written
    // there by one test are therefore still visible to later ones unless something removes them.
    QTemporaryDir FHome;
    QTemporaryDir FTemp;
};

// Runs once ahead of the other slots. It redirects the program's home and temp folders through the
// environment, so logs and answer copies land in throwaway folders instead of the user's own.
void TestShipRequests::initTestCase()
{
    // An invalid temporary folder would leave the paths below unusable; a failure here makes Qt
    // Test skip the remaining test functions.
    QVERIFY(FHome.isValid() && FTemp.isValid());
    qputenv("BADGORA_HOME", FHome.path().toLocal8Bit());
    qputenv("TEMP", FTemp.path().toLocal8Bit());
}

// Starts each test and data row without old logs, so a message found by TodaysLog was written by
// the running one. The temp folder is not emptied here: mifareKeyData, which expects no
// xmlBinary.xml, is declared ahead of mifareUnreadableAnswer, which leaves one behind.
void TestShipRequests::init()
{
    QDir(LogFolder()).removeRecursively();
}

// Reads the port at the time of the call, so the tests start the server first and only then ask
// for the ship.
std::unique_ptr<TShip> TestShipRequests::NewShip(const TScriptedShipServer &AServer)
{
    auto ship = std::make_unique<TShip>();
    ship->SetcHost(QStringLiteral("127.0.0.1"));
    ship->SetcPort(QString::number(AServer.Port()));
    return ship;
}

// Three notations are accepted: ISO date with a time, German short date and a day count. The
// expected date doubles as the expected result: an invalid QDate means that parsing has to fail.
void TestShipRequests::parseSaltoDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("time of day is cut off") << QStringLiteral("2030-12-31T23:59:59") << QDate(2030, 12, 31);
    // A time of 24:00 would normally mean midnight of the following day. Here the date part alone
    // counts, so 2023-10-29T24:00:00 stays the 29th and does not become the 30th.
    QTest::newRow("hour 24 stays on its day") << QStringLiteral("2023-10-29T24:00:00") << QDate(2023, 10, 29);
    QTest::newRow("German short date") << QStringLiteral("31.12.2030") << QDate(2030, 12, 31);
    // Day 0 is 1899-12-30, so 45000 days later is 2023-03-15.
    QTest::newRow("days since 1899-12-30") << QStringLiteral("45000") << QDate(2023, 3, 15);
    QTest::newRow("empty fails") << QString() << QDate();
    QTest::newRow("text fails") << QStringLiteral("unbekannt") << QDate();
    QTest::newRow("month 13 fails") << QStringLiteral("2030-13-01") << QDate();
}

// One column checks two things: the return value must equal the validity of the expected date, and
// on failure the date must still be invalid.
void TestShipRequests::parseSaltoDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QDate date;
    QCOMPARE(ParseSaltoDate(text, date), expected.isValid());
    QCOMPARE(date, expected);
}

// A page holds up to 75 users. A full one makes the load ask for another, a shorter one ends it,
// and the rows cover the borders of that rule.
void TestShipRequests::userListPaging_data()
{
    // pages: ExtUserIDs per answer, ";" between pages, "-" for a user without ExtUserID
    QTest::addColumn<QByteArray>("pages");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("rows");
    // The trailing ";" adds an empty third page. Both pages before it are full, so the load cannot
    // know that user 150 was the last one until it gets the empty answer.
    QTest::newRow("150 users in three requests") << QByteArray(Ids(1, 75) + ";" + Ids(76, 150) + ";") << 3 << 150;
    QTest::newRow("74 users in one request") << Ids(1, 74) << 1 << 74;
    QTest::newRow("empty first page") << QByteArray() << 1 << 0;
    // The server begins each further page with the user it was asked to start from. Page two, P075
    // to P149, is still full but brings only 74 new people, and page three adds P150: 75 + 74 + 1
    // = 150 rows.
    QTest::newRow("server repeats the start user") << QByteArray(Ids(1, 75) + ";" + Ids(75, 149) + ";" + Ids(149, 150))
                                                   << 3 << 150;
    // The user without an ID still counts towards the page: 30 + 1 + 44 = 75 makes it full, so a
    // second request follows. It gets no row, which leaves 74 + 5 = 79.
    QTest::newRow("empty ID in the middle is skipped")
        << QByteArray(Ids(1, 30) + ",-," + Ids(32, 75) + ";" + Ids(76, 80)) << 2 << 79;
    // The page is full, but its last user has no ID that the next request could start from. The
    // load ends after one request with the 74 readable users and reports success.
    QTest::newRow("empty ID at the end of a full page stops") << QByteArray(Ids(1, 74) + ",-") << 1 << 74;
}

// Queues the described pages, loads them into a table that already holds a row and checks
// requests, row count and uniqueness.
void TestShipRequests::userListPaging()
{
    QFETCH(QByteArray, pages);
    QFETCH(int, requests);
    QFETCH(int, rows);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    for (const QByteArray &page : pages.split(';')) {
        // Splitting an empty page would give one empty ID, which means one user without an ID. The
        // page has to become an empty list instead.
        QList<QByteArray> ids = page.isEmpty() ? QList<QByteArray>() : page.split(',');
        for (QByteArray &id : ids) {
            // The "-" in the test data stands for an empty ID, which could hardly be seen between
            // two commas.
            if (id == "-")
                id.clear();
        }
        server.QueueReply(UserListAnswer(ids));
    }
    auto ship = NewShip(server);
    TPersonTable table;
    table.Open();
    // A leftover row from before the load; it must be gone afterwards, since a list load replaces
    // the table's content.
    table.AppendRecord(PersonWithID(QStringLiteral("alt")));
    // Filled on purpose: a successful load has to clear the text of an earlier error.
    QString error = QStringLiteral("vorher");
    QVERIFY(ship->GetUserListTab(error, table, QString()));
    QCOMPARE(error, QString());
    QCOMPARE(server.Connections(), requests);
    QCOMPARE(table.TotalRowCount(), rows);
    QVERIFY(table.FindExtUserID(QStringLiteral("alt")) < 0);
    // No person appears twice.
    for (int i = 0; i < table.TotalRowCount(); ++i) {
        int count = 0;
        table.FindExtUserID(table.TextAt(i, TPersonField::cExtUserID), &count);
        QCOMPARE(count, 1);
    }
}

// The first request carries only the page size. The second adds the ID of the last user on page
// one, P075, as its start.
void TestShipRequests::userListRequestDocuments()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // A full page of 75 is needed here, otherwise the load would stop and there would be no second
    // request to compare.
    server.QueueReply(UserListAnswer(Ids(1, 75).split(',')));
    server.QueueReply(UserListAnswer(Ids(76, 80).split(',')));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY(ship->GetUserListTab(error, table, QString()));
    QVERIFY(server.Received(0).contains("<RequestName>SaltoDBUserList.Read</RequestName>"));
    QCOMPARE(ParamsOf(server.Received(0)), QByteArray("<Params><MaxCount>75</MaxCount></Params>"));
    QCOMPARE(ParamsOf(server.Received(1)),
             QByteArray("<Params><MaxCount>75</MaxCount><StartingFromExtUserID>P075</StartingFromExtUserID></Params>"));
    QCOMPARE(QFileInfo(TempFolder() + QStringLiteral("xmlUser.xml")).exists(), true);
}

// Follows single values from the XML into the record: texts, umlauts, an entity, dates, numbers
// and flags, once with many fields filled and once with fields left out.
void TestShipRequests::userFieldsReachTheRow()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // Five characters longer than the 40 the column keeps; the check on the second row expects the
    // cut.
    const QByteArray longName = QByteArray(45, 'x');
    // Umlauts are sent as single ISO-8859-1 bytes. The literal with \xdf is split in two because
    // the letter e after it is also a hex digit and would be read as part of the escape.
    server.QueueReply(UserListAnswer(
        UserXml("P001", {{"Title", "Dr."},
                         {"FirstName", "J\xfcrgen"},
                         {"LastName", "Stra\xdf" "er &amp; S\xf6hne"},
                         {"GPF1", "Einkauf"},
                         {"GPF5", "KST 4711"},
                         {"CurrentROMCode", "04A1B2C3D4E5F6"},
                         {"UserActivation", "2023-10-29T24:00:00"},
                         {"UserExpiration", "2030-12-31T23:59:59"},
                         {"CurrentKeyExists", "2"},
                         {"CurrentKeyStatus", "3"},
                         {"IsBanned", "1"}}) +
        UserXml("P002", {{"FirstName", longName}, {"CurrentKeyExists", "1"}}, {"GPF1", "GPF2", "GPF3", "GPF4", "GPF5"})));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY(ship->GetUserListTab(error, table, QString()));
    QCOMPARE(table.TotalRowCount(), 2);

    const TPersonRecord first = table.RecordAt(0);
    QCOMPARE(first.cExtUserID, QStringLiteral("P001"));
    QCOMPARE(first.cTitel, QStringLiteral("Dr."));
    QCOMPARE(first.cVorname, QStringLiteral("Jürgen"));
    QCOMPARE(first.cNachname, QStringLiteral("Straßer & Söhne"));
    QCOMPARE(first.cGPF1, QStringLiteral("Einkauf"));
    QCOMPARE(first.cGPF5, QStringLiteral("KST 4711"));
    QCOMPARE(first.cRomCode, QStringLiteral("04A1B2C3D4E5F6"));
    QCOMPARE(first.dZutrittVon, QDate(2023, 10, 29));
    QCOMPARE(first.dZutrittBis, QDate(2030, 12, 31));
    // The answer said 2. The key counts as existing for 1, as in the second user, and not for just
    // any value other than 0.
    QCOMPARE(first.bCurrentKeyExists, false);
    QCOMPARE(first.iCurrentKeyStatus, 3);
    QCOMPARE(first.bBanned, true);
    // The answer has no element for this flag; a freshly loaded person starts as not printed.
    QCOMPARE(first.bGedruckt, false);

    const TPersonRecord second = table.RecordAt(1);
    QCOMPARE(second.cVorname, QString(40, QLatin1Char('x')));
    QCOMPARE(second.bCurrentKeyExists, true);
    // The GPF elements are missing altogether from this user. For these texts that means empty,
    // while a missing CurrentKeyStatus fails the load, as failingUserStopsTheLoad shows.
    QCOMPARE(second.cGPF1, QString());
    QCOMPARE(second.cGPF5, QString());
}

// Numbers and dates that are missing, empty or malformed each make the third user unreadable. No
// default is put in their place.
void TestShipRequests::failingUserStopsTheLoad_data()
{
    QTest::addColumn<QByteArray>("broken");
    QTest::newRow("CurrentKeyStatus absent") << UserXml("P003", {}, {"CurrentKeyStatus"});
    QTest::newRow("CurrentKeyExists empty") << UserXml("P003", {{"CurrentKeyExists", ""}});
    QTest::newRow("IsBanned not a number") << UserXml("P003", {{"IsBanned", "ja"}});
    QTest::newRow("UserExpiration empty") << UserXml("P003", {{"UserExpiration", ""}});
    QTest::newRow("UserActivation not a date") << UserXml("P003", {{"UserActivation", "irgendwann"}});
}

// Users ahead of the broken one stay in the table, later ones are not added, and the load returns
// false with the reason.
void TestShipRequests::failingUserStopsTheLoad()
{
    QFETCH(QByteArray, broken);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // Two good users, the broken one and then P004 to P075 make 2 + 1 + 72 = 75, a full page. Only
    // then does the load ask for the next page ahead of time, which the checks at the end depend
    // on.
    QByteArray users = UserXml("P001") + UserXml("P002") + broken;
    for (int i = 4; i <= 75; ++i)
        users += UserXml("P" + QByteArray::number(i).rightJustified(3, '0'));
    server.QueueReply(UserListAnswer(users));
    server.QueueReply(UserListAnswer(Ids(76, 80).split(',')));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error = QStringLiteral("vorher");
    QVERIFY(!ship->GetUserListTab(error, table, QString()));
    // The user that cannot be read is named with the reason.
    QVERIFY2(error.startsWith(QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: '")),
             qPrintable(error));
    // The two users read before the failure remain, so a caller that gets false cannot assume an
    // empty table.
    QCOMPARE(table.TotalRowCount(), 2);
    QCOMPARE(table.RecordAt(1).cExtUserID, QStringLiteral("P002"));
    // The failing path has to end the table's append mode as well, not only the successful one.
    QVERIFY(!table.IsAppending());
    // The next page was asked for while this one was read; the load stops without reading it, and the
    // connection that carried the request is closed.
    QTRY_COMPARE(server.Connections(), 2);
    QTRY_COMPARE(ParamsOf(server.Received(1)),
                 QByteArray("<Params><MaxCount>75</MaxCount><StartingFromExtUserID>P075</StartingFromExtUserID></Params>"));
    QTRY_VERIFY(!server.ConnectionOpen(1));
}

// The request sent ahead takes its start from the raw bytes before the page is parsed. The rows
// cover a right guess, a wrong one and none at all.
void TestShipRequests::nextPageAskedForAheadIsCheckedByTheParse_data()
{
    // last: the last user of a full first page; guess: the start of the request sent ahead, or empty when
    // none goes out; then the load asks for the page from P075 as always.
    QTest::addColumn<QByteArray>("last");
    QTest::addColumn<QByteArray>("guess");
    QTest::newRow("own ExtUserID first: the request sent ahead is the one") << UserXml("P075") << QByteArray("P075");
    // Puts a door entry with its own ExtUserID ahead of the user's. The parsed user is still P075,
    // but DOOR1 is what the early request picks up.
    QByteArray doorFirst = UserXml("P075");
    doorFirst.replace("<SaltoDBUser>", "<SaltoDBUser><SaltoDB.AccessPermissionList.User_Door><SaltoDB.AccessPermission."
                                       "User_Door><ExtUserID>DOOR1</ExtUserID></SaltoDB.AccessPermission.User_Door>"
                                       "</SaltoDB.AccessPermissionList.User_Door>");
    QTest::newRow("a door list ahead of the own ExtUserID: wrong guess, closed") << doorFirst << QByteArray("DOOR1");
    // &#48; is the digit 0, so the parser reads P075. The raw bytes do not show that ID, so no
    // early request is sent and the load asks after parsing.
    QTest::newRow("an entity in the ExtUserID: nothing sent ahead") << UserXml("P&#48;75") << QByteArray();
}

// Whatever the guess was, the result must be the same 80 people; only the number of connections
// and the fate of the early one differ.
void TestShipRequests::nextPageAskedForAheadIsCheckedByTheParse()
{
    QFETCH(QByteArray, last);
    QFETCH(QByteArray, guess);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    QByteArray first;
    for (const QByteArray &id : Ids(1, 74).split(','))
        first += UserXml(id);
    server.QueueReply(UserListAnswer(first + last));
    // Whichever of the requests the server answers first gets the same page.
    const QByteArray second = UserListAnswer(Ids(76, 80).split(','));
    // Queued twice, because a wrong guess uses up one connection and the correct request then
    // needs an answer of its own. With a right guess or none, the second copy is left over.
    server.QueueReply(second);
    server.QueueReply(second);
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY2(ship->GetUserListTab(error, table, QString()), qPrintable(error));
    QCOMPARE(error, QString());
    QCOMPARE(table.TotalRowCount(), 80);
    QCOMPARE(table.TextAt(79, TPersonField::cExtUserID), QStringLiteral("P080"));
    // Row 74 is the 75th user, the last of page one. Its ID as the parser read it decides what the
    // correct second request looks like.
    const QString lastID = table.TextAt(74, TPersonField::cExtUserID);
    const QByteArray right = "<Params><MaxCount>75</MaxCount><StartingFromExtUserID>" + lastID.toLatin1() +
                             "</StartingFromExtUserID></Params>";
    const bool rightGuess = !guess.isEmpty() && lastID == QString::fromLatin1(guess);
    // One connection for page one and one for page two make 2. A wrong guess adds a third: page
    // one, the request from DOOR1, then the one from P075.
    QCOMPARE(server.Connections(), guess.isEmpty() || rightGuess ? 2 : 3);
    // The early request is the second one the server sees, directly after page one, whether its
    // guess was right or not.
    if (!guess.isEmpty())
        QVERIFY(ParamsOf(server.Received(1)).contains(QByteArray("<StartingFromExtUserID>" + guess + "</StartingFromExtUserID>")));
    // The last request must be the correct one in each row: with a right guess it is the early
    // request itself, otherwise the one sent after parsing.
    QCOMPARE(ParamsOf(server.Received(server.Connections() - 1)), right);
    // A wrong guess is closed unread; the connection of the last exchange stays open, as after every exchange.
    if (!guess.isEmpty() && !rightGuess)
        QTRY_VERIFY(!server.ConnectionOpen(1));
}

// Line breaks and blanks between elements must not be counted as users or end up in values.
void TestShipRequests::indentedAnswerReadsLikeOneLine()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    QByteArray users = UserXml("P001", {{"FirstName", "Anna"}}) + UserXml("P002");
    // Only the gaps where one tag directly follows another are widened, so the text "Anna" keeps
    // its exact characters.
    users.replace("><", ">\r\n    <");
    server.QueueReply(UserListAnswer("\n  " + users + "\n"));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY(ship->GetUserListTab(error, table, QString()));
    QCOMPARE(table.TotalRowCount(), 2);
    QCOMPARE(table.RecordAt(0).cVorname, QStringLiteral("Anna"));
}

// The root has to be written exactly as <RequestResponse>. With a namespace attribute the answer
// is refused, although it is valid XML, and no row is added; the expected message speaks of text
// ahead of the root element, not of the attribute.
void TestShipRequests::rootWithAttributesFails()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse xmlns=\"urn:salto\"><RequestName>SaltoDBUserList.Read</RequestName>"
                             "<Params><SaltoDBUserList>" + UserXml("P001") + "</SaltoDBUserList></Params>"
                             "</RequestResponse>"));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY(!ship->GetUserListTab(error, table, QString()));
    QCOMPARE(error, QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: Die Antwort von Salto "
                                   "ist kein gültiges XML: Text vor dem Wurzelelement."));
    QCOMPARE(table.TotalRowCount(), 0);
}

// An Exception answer turns into a failed load. Its Message becomes the error text as it stands,
// without the prefix used for unreadable user data.
void TestShipRequests::exchangeFailureReportsError()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><Exception><Code>7</Code><Message>Datenbank gesperrt</Message>"
                             "</Exception></RequestResponse>"));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY(!ship->GetUserListTab(error, table, QString()));
    QCOMPARE(error, QStringLiteral("Datenbank gesperrt"));
}

// An update is expected after each full page, with the number of people loaded so far, and none
// after the last, shorter page.
void TestShipRequests::userListProgressBetweenPages_data()
{
    QTest::addColumn<int>("fullPages");
    QTest::addColumn<int>("lastPage");
    QTest::addColumn<QStringList>("updates");
    const QString text = QStringLiteral("Update SALTO Daten werden geladen ... (%1 Personen) 1");
    QTest::newRow("one page, no update") << 0 << 40 << QStringList();
    QTest::newRow("three pages") << 2 << 5 << QStringList{text.arg(QStringLiteral("75")), text.arg(QStringLiteral("150"))};
    QStringList many;
    // Page 13 ends at 975 and page 14 at 1050, so only the last of these updates shows the German
    // thousands separator: "1.050".
    for (int page = 1; page <= 14; ++page)
        many << text.arg(QLocale(QLocale::German).toString(page * 75));
    QTest::newRow("thousands with a dot") << 14 << 10 << many;
}

// Records the calls made on the progress display while the pages are loaded and compares them as
// text.
void TestShipRequests::userListProgressBetweenPages()
{
    QFETCH(int, fullPages);
    QFETCH(int, lastPage);
    QFETCH(QStringList, updates);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    for (int page = 0; page < fullPages; ++page)
        server.QueueReply(UserListAnswer(Ids(page * 75 + 1, page * 75 + 75).split(',')));
    server.QueueReply(UserListAnswer(Ids(fullPages * 75 + 1, fullPages * 75 + lastPage).split(',')));
    auto progress = std::make_shared<TRecordedProgress>();
    SetProgress(progress);
    // The progress display is set globally. The guard takes it away again even when a failing
    // QVERIFY leaves the function early, so later tests do not report to this recorder.
    const auto reset = qScopeGuard([] { SetProgress({}); });
    progress->Show(QStringLiteral("SALTO Daten werden geladen ..."), 2);
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY(ship->GetUserListTab(error, table, QString()));
    QCOMPARE(table.TotalRowCount(), fullPages * 75 + lastPage);
    // The first recorded call is the Show above, made by the test itself; what follows comes from
    // the load.
    QCOMPARE(progress->Calls().mid(1), updates);
}

// None of these answers declares UTF-8, so reading them as ISO-8859-1 gives the right text to
// compare with. utf8AnswerCopy_data has the other encoding.
void TestShipRequests::answerCopyBytes_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("frame and one line") << QByteArray("STP/00/60/<?xml version=\"1.0\"?><RequestResponse><A>x</A></RequestResponse>");
    QTest::newRow("umlauts in ISO-8859-1") << QByteArray("<RequestResponse><A>J\xfcrgen Stra\xdf" "e \xa0</A></RequestResponse>");
    // Covers \r\n, \n and a lone \r, then \r\r\n, which counts as two breaks, and several \n in a
    // row, which leave empty lines.
    QTest::newRow("every kind of line break")
        << QByteArray("<RequestResponse>\r\n<A>1</A>\n<B>2</B>\r<C>3</C>\r\r\n\n\n</RequestResponse>\r\n");
    // Long stretches without a break, a non-ASCII byte directly ahead of a lone \r and an end
    // without a line break: places where code that copies several bytes at a time could go wrong.
    QTest::newRow("long runs between breaks") << (QByteArray("<RequestResponse>") + QByteArray(1000, 'a') + "\n" +
                                                  QByteArray(13, 'b') + "\xe4\r" + QByteArray(9, 'c'));
    QTest::newRow("no root start tag") << QByteArray("STP/00/12/<Root a=\"1\"/>");
    QTest::newRow("only a line break") << QByteArray("\n");
    QTest::newRow("empty") << QByteArray();
}

// The faster route over the bytes is measured against the slower one: decode, cut at the root,
// join the lines with \r\n, encode as UTF-8 and put a byte-order mark in front.
void TestShipRequests::answerCopyBytes()
{
    QFETCH(QByteArray, answer);
    // The copy made straight from the bytes is the copy the text route writes.
    const QByteArray expected =
        QByteArrayLiteral("\xEF\xBB\xBF") + JoinLinesCrLf(CutAtRequestResponse(QString::fromLatin1(answer))).toUtf8();
    QCOMPARE(AnswerCopyBytes(answer), expected);
}

// The rows aim at the edges of a search: partial matches, a match at the very end and start
// positions outside the text.
void TestShipRequests::findInAnswer_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("what");
    QTest::addColumn<int>("from");
    const QByteArray markup = "<A><Ex>1</Ex><Exception>2</Exception></A></RequestResponse>";
    // <Ex> at position 3 shares its first three characters with the needle; the real match starts
    // at 13.
    QTest::newRow("after near misses") << markup << QByteArray("<Exception>") << 0;
    QTest::newRow("not there") << markup << QByteArray("<?xml") << 0;
    QTest::newRow("end tag") << markup << QByteArray("</RequestResponse>") << 5;
    // The match begins at 13, so a search from 14 must come back with -1.
    QTest::newRow("from beyond the match") << markup << QByteArray("<Exception>") << 14;
    QTest::newRow("match at the very end") << markup << QByteArray("se>") << 0;
    // The text has </A> but not </a>. The search respects case, so nothing is found.
    QTest::newRow("no capital in the needle") << markup << QByteArray("</a>") << 0;
    QTest::newRow("needle longer than text") << QByteArray("<A>") << QByteArray("<ABCD>") << 0;
    QTest::newRow("negative start") << markup << QByteArray("<A>") << -3;
    QTest::newRow("start past the end") << markup << QByteArray("<A>") << 500;
}

// QByteArrayView::indexOf serves as the reference.
void TestShipRequests::findInAnswer()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, what);
    QFETCH(int, from);
    // indexOf counts a negative start from the end of the text, while FindInAnswer treats it as 0;
    // qMax brings the reference in line with that rule.
    QCOMPARE(FindInAnswer(text, what, from), QByteArrayView(text).indexOf(what, qMax(0, from)));
}

void TestShipRequests::realUserListAnswer()
{
    // Written as a real server writes it: UTF-8, frame length in bytes, nothing after the end tag, nested
    // lists, empty elements in both forms, 32-hex ExtUserIDs, a user without expiry, end dates at 24:00.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(RealAnswer(QStringLiteral("real_user_list.xml")));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY(ship->GetUserListTab(error, table, QString()));
    QCOMPARE(error, QString());
    QCOMPARE(table.TotalRowCount(), 3);
    // Three users are far below a full page of 75, so one request has to be enough.
    QCOMPARE(server.Connections(), 1);

    const TPersonRecord first = table.RecordAt(0);
    QCOMPARE(first.cExtUserID, QStringLiteral("8A3F0C2B9D4E4F1A8B7C6D5E4F3A2B1C"));
    QCOMPARE(first.cTitel, QString());
    QCOMPARE(first.cVorname, QStringLiteral("Jürgen"));
    QCOMPARE(first.cNachname, QStringLiteral("Müller"));
    QCOMPARE(first.cGPF1, QStringLiteral("Büro Süd"));
    QCOMPARE(first.cGPF2, QString());
    QCOMPARE(first.cRomCode, QString()); // "00000000000000": no medium, not a card of zeros
    QCOMPARE(first.dZutrittVon, QDate(2024, 3, 1));
    QCOMPARE(first.dZutrittBis, QDate()); // UserExpiration.Enabled 0
    QCOMPARE(first.iCurrentKeyStatus, 0);

    const TPersonRecord second = table.RecordAt(1);
    QCOMPARE(second.cExtUserID, QStringLiteral("0B1C2D3E4F5061728394A5B6C7D8E9F0"));
    QCOMPARE(second.cVorname, QStringLiteral("Łukasz"));
    QCOMPARE(second.cNachname, QStringLiteral("Dvořák"));
    QCOMPARE(second.cGPF1, QStringLiteral("Kraków"));
    QCOMPARE(second.cRomCode, QStringLiteral("04A1B2C3D4E5F6"));
    QCOMPARE(second.dZutrittBis, QDate(2027, 6, 30));
    QCOMPARE(second.bCurrentKeyExists, true);
    QCOMPARE(second.iCurrentKeyStatus, 1);

    const TPersonRecord third = table.RecordAt(2);
    QCOMPARE(third.cExtUserID, QStringLiteral("C0FFEE00C0FFEE00C0FFEE00C0FFEE00"));
    QCOMPARE(third.cTitel, QStringLiteral("Dr."));
    QCOMPARE(third.cVorname, QStringLiteral("Şahin"));
    QCOMPARE(third.cNachname, QStringLiteral("Öztürk"));
    QCOMPARE(third.dZutrittBis, QDate(2026, 1, 31)); // no Enabled element: the date as it stands

    // The TEMP copy holds the characters the server meant, as UTF-8 after a byte-order mark.
    const QByteArray copy = TempCopy(QStringLiteral("xmlUser.xml"));
    // The frame header and the XML declaration are not part of the copy; it starts at the root
    // element.
    QVERIFY(copy.startsWith("\xEF\xBB\xBF<RequestResponse>\r\n"));
    const QString text = QString::fromUtf8(copy);
    QVERIFY(text.contains(QStringLiteral("<FirstName>Jürgen</FirstName>\r\n")));
    QVERIFY(text.contains(QStringLiteral("<FirstName>Łukasz</FirstName>\r\n")));
    // In UTF-8, ü is the two bytes C3 BC. Read as ISO-8859-1 they would become Ã and ¼, so an Ã
    // here would mean the wrong decoding.
    QVERIFY(!text.contains(QStringLiteral("Ã")));
}

// The rows pin down how the encoding is chosen: UTF-8 applies only when the XML declaration names
// it and the bytes are valid UTF-8. In the other cases each byte becomes one ISO-8859-1 character.
void TestShipRequests::answerCharacters_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("firstName");
    const QByteArray juergenUtf8 = "J\xc3\xbcrgen";
    const QByteArray juergenLatin1 = "J\xfcrgen";
    // Both names can be set separately, so the byte that spoils the UTF-8 can sit in another field
    // than the one being checked.
    const auto user = [](const QByteArray &AFirstName, const QByteArray &ALastName = "Nachname") {
        return UserXml("P001", {{"FirstName", AFirstName}, {"LastName", ALastName}});
    };
    QTest::newRow("utf-8 in single quotes, as real servers write it")
        << RealUserListAnswer(user(juergenUtf8)) << QStringLiteral("Jürgen");
    QTest::newRow("UTF-8 in double quotes")
        << RealUserListAnswer(user(juergenUtf8), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>") << QStringLiteral("Jürgen");
    QTest::newRow("blanks around the equals sign, mixed case")
        << RealUserListAnswer(user(juergenUtf8), "<?xml version='1.0' encoding = 'Utf-8' ?>") << QStringLiteral("Jürgen");
    QTest::newRow("a name outside ISO-8859-1")
        << RealUserListAnswer(user("\xc5\x81ukasz")) << QStringLiteral("Łukasz");
    QTest::newRow("UTF-8 declared, ISO-8859-1 bytes")
        << RealUserListAnswer(user(juergenLatin1)) << QStringLiteral("Jürgen");
    // The byte DF opens a two-byte character in UTF-8, but the letter e cannot be its second byte.
    // One such place switches the whole answer to ISO-8859-1, so the valid C3 BC in the first name
    // turns into two characters.
    QTest::newRow("UTF-8 declared, one byte elsewhere not UTF-8: the whole answer as ISO-8859-1")
        << RealUserListAnswer(user(juergenUtf8, "Stra\xdf" "e")) << QStringLiteral("J\u00c3\u00bcrgen");
    QTest::newRow("ISO-8859-1 declared: byte by byte, whatever the bytes")
        << UserListAnswer(user(juergenUtf8)) << QStringLiteral("J\u00c3\u00bcrgen");
    QTest::newRow("ISO-8859-1 declared and sent") << UserListAnswer(user(juergenLatin1)) << QStringLiteral("Jürgen");
    QTest::newRow("no declaration")
        << RealUserListAnswer(user(juergenUtf8), QByteArray()) << QStringLiteral("J\u00c3\u00bcrgen");
    // The word encoding stands in a comment after the declaration. Only the declaration itself
    // counts, so the bytes are read as ISO-8859-1.
    QTest::newRow("utf-8 named outside the declaration")
        << RealUserListAnswer(user(juergenUtf8), "<?xml version='1.0'?><!-- encoding='utf-8' -->")
        << QStringLiteral("J\u00c3\u00bcrgen");
}

// The first name is checked twice, in the row and in the file written to the temp folder, so that
// the two cannot disagree about the encoding.
void TestShipRequests::answerCharacters()
{
    QFETCH(QByteArray, answer);
    QFETCH(QString, firstName);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(answer);
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY2(ship->GetUserListTab(error, table, QString()), qPrintable(error));
    QCOMPARE(table.TotalRowCount(), 1);
    QCOMPARE(table.RecordAt(0).cVorname, firstName);
    // The TEMP copy reads the same.
    QVERIFY(QString::fromUtf8(TempCopy(QStringLiteral("xmlUser.xml")))
                .contains(QStringLiteral("<FirstName>") + firstName + QStringLiteral("</FirstName>")));
}

// Expected copies written out byte by byte. They end with \r\n although the answers do not,
// because each line gets its line break, the last one included.
void TestShipRequests::utf8AnswerCopy_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("copy");
    const QByteArray bom = "\xEF\xBB\xBF";
    QTest::newRow("characters copied as they are")
        << FramedBytes(cRealDeclarationBytes + "<RequestResponse><A>J\xc3\xbcrgen \xc5\x81ukasz \xe2\x82\xac</A></RequestResponse>")
        << bom + "<RequestResponse><A>J\xc3\xbcrgen \xc5\x81ukasz \xe2\x82\xac</A></RequestResponse>\r\n";
    // Runs longer than eight bytes with characters of two and three bytes in them, and every line break.
    const QByteArray run = QByteArray("\xc3\xa4\xc3\xb6\xc3\xbc\xe2\x82\xac") + QByteArray(13, 'a') + "\xc5\x81";
    // The break between declaration and root is cut away with the declaration. The \r\r\n counts
    // as two breaks and leaves one empty line in the copy.
    QTest::newRow("long runs between line breaks")
        << FramedBytes(cRealDeclarationBytes + "\n<RequestResponse>\r\n" + run + "\n" + run + "\r" + run +
                       "\r\r\n</RequestResponse>")
        << bom + "<RequestResponse>\r\n" + run + "\r\n" + run + "\r\n" + run + "\r\n\r\n</RequestResponse>\r\n";
    QTest::newRow("bytes that are no UTF-8 are ISO-8859-1")
        << FramedBytes(cRealDeclarationBytes + "<RequestResponse><A>J\xfcrgen</A></RequestResponse>")
        << bom + "<RequestResponse><A>J\xc3\xbcrgen</A></RequestResponse>\r\n";
}

// Two checks on the same answer: against the bytes given by hand, and then against the text route,
// which would not reveal an error that both routes share.
void TestShipRequests::utf8AnswerCopy()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, copy);
    QCOMPARE(AnswerCopyBytes(answer), copy);
    // The same bytes as the text route writes.
    QCOMPARE(QByteArray("\xEF\xBB\xBF" + JoinLinesCrLf(CutAtRequestResponse(DecodeShipAnswer(answer))).toUtf8()), copy);
}

// Uses a full page, because the last ID on it decides where the next request starts: P075, and not
// N75 from its lists.
void TestShipRequests::nestedExtUserIDsAreNotTheUsers()
{
    // Every user's nested lists name another ExtUserID, after the user's own: neither the rows nor the next
    // page's start may take it.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    QByteArray page;
    for (int i = 1; i <= 75; ++i)
        page += UserWithNestedIDs("P" + QByteArray::number(i).rightJustified(3, '0'), "N" + QByteArray::number(i));
    server.QueueReply(RealUserListAnswer(page));
    // The first user's nested IDs are empty this time; that must not make the user count as one
    // without an ID.
    server.QueueReply(RealUserListAnswer(UserWithNestedIDs("P076", "") + UserWithNestedIDs("P077", "N77")));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY2(ship->GetUserListTab(error, table, QString()), qPrintable(error));
    QCOMPARE(server.Connections(), 2);
    QCOMPARE(ParamsOf(server.Received(1)),
             QByteArray("<Params><MaxCount>75</MaxCount><StartingFromExtUserID>P075</StartingFromExtUserID></Params>"));
    QCOMPARE(table.TotalRowCount(), 77);
    for (int i = 0; i < 77; ++i)
        QCOMPARE(table.TextAt(i, TPersonField::cExtUserID), QStringLiteral("P%1").arg(i + 1, 3, 10, QLatin1Char('0')));
}

// Both lookups compare the answer with the user's own ID only, but they report a missing person
// differently: GetUserToTab returns true and adds nothing, GetUserKeyStatusAndRomCode returns
// false with a message.
void TestShipRequests::nestedExtUserIDMatchesNoRequest()
{
    // SALTO no longer knows P002 and answers with P003, whose lists name P002: that is not P002.
    TScriptedShipServer server;
    QVERIFY(server.Start());
    const QByteArray answer = RealUserListAnswer(UserWithNestedIDs("P003", "P002"));
    server.QueueReply(answer);
    server.QueueReply(answer);
    auto ship = NewShip(server);
    TPersonTable table;
    table.Open();
    QString error;
    QVERIFY(ship->GetUserToTab(error, table, QStringLiteral("P002")));
    QCOMPARE(table.TotalRowCount(), 0);
    // A value the server did not send; if it is still -5 afterwards, the failed call left the
    // caller's variable alone.
    int status = -5;
    QString romCode;
    QVERIFY(!ship->GetUserKeyStatusAndRomCode(error, QStringLiteral("P002"), status, romCode));
    QCOMPARE(error, QStringLiteral("Die Person \"P002\" ist in SALTO nicht vorhanden."));
    QCOMPARE(status, -5);
}

void TestShipRequests::nestedListsReadThroughTheirTypes()
{
    // The typed readers of a user's nested lists: each list its own items, each item the fields of its kind.
    const QByteArray user = UserXml(
        "P001", {{"AuthorizationCodeList",
                  "<AuthorizationCode>A1</AuthorizationCode><AuthorizationCode>A2</AuthorizationCode>"},
                 {"SaltoDB.AccessPermissionList.User_Door",
                  "<SaltoDB.AccessPermission.User_Door><ExtUserID>P001</ExtUserID><ExtDoorID>TOR</ExtDoorID>"
                  "<TimezoneTableID>3</TimezoneTableID><UsePeriod>1</UsePeriod><Period><StartDate>2024-01-01T00:00:00"
                  "</StartDate><EndDate>2024-12-31T23:59:59</EndDate></Period></SaltoDB.AccessPermission.User_Door>"},
                 {"SaltoDB.AccessPermissionList.User_Zone",
                  "<SaltoDB.AccessPermission.User_Zone><ExtUserID>P001</ExtUserID><ExtZoneID>Z1</ExtZoneID>"
                  "<TimezoneTableID>4</TimezoneTableID><UsePeriod>0</UsePeriod></SaltoDB.AccessPermission.User_Zone>"
                  "<SaltoDB.AccessPermission.User_Zone><ExtUserID>P001</ExtUserID><ExtZoneID>Z2</ExtZoneID>"
                  "<TimezoneTableID>5</TimezoneTableID><UsePeriod>0</UsePeriod></SaltoDB.AccessPermission.User_Zone>"},
                 {"SaltoDB.MembershipList.User_Group",
                  "<SaltoDB.Membership.User_Group><ExtUserID>P001</ExtUserID><ExtGroupID>G7</ExtGroupID><UsePeriod>1</"
                  "UsePeriod>"
                  "<Period><EndDate>2030-06-30T00:00:00</EndDate></Period></SaltoDB.Membership.User_Group>"}});
    // The readers work on nodes that point into this document, so it has to stay alive as long as
    // they are used.
    pugi::xml_document document;
    QVERIFY(document.load_buffer(user.constData(), static_cast<size_t>(user.size())));
    const IXMLSaltoDBUserType salto(document.child("SaltoDBUser"));

    const IXMLAuthorizationCodeListType codes = salto.AuthorizationCodeList();
    // Item counts from 0, so Item(1) below is the second code.
    QCOMPARE(codes.Count(), 2);
    QCOMPARE(codes.Item(1).Text(), QStringLiteral("A2"));

    const IXMLSaltoDBAccessPermissionListUser_DoorType doors = salto.SaltoDB_AccessPermissionList_User_Door();
    QCOMPARE(doors.Count(), 1);
    QCOMPARE(doors.Item(0).ExtUserID(), QStringLiteral("P001"));
    QCOMPARE(doors.Item(0).ExtDoorID(), QStringLiteral("TOR"));
    QCOMPARE(doors.Item(0).TimezoneTableID(), 3);
    QCOMPARE(doors.Item(0).UsePeriod(), 1);
    QCOMPARE(doors.Item(0).Period().EndDate(), QStringLiteral("2024-12-31T23:59:59"));

    const IXMLSaltoDBAccessPermissionListUser_ZoneType zones = salto.SaltoDB_AccessPermissionList_User_Zone();
    // Two entries of the same kind; reading the second one shows that Item really steps through
    // the list and does not return the first match.
    QCOMPARE(zones.Count(), 2);
    QCOMPARE(zones.Item(1).ExtZoneID(), QStringLiteral("Z2"));
    QCOMPARE(zones.Item(1).TimezoneTableID(), 5);

    const IXMLSaltoDBMembershipListUser_GroupType groups = salto.SaltoDB_MembershipList_User_Group();
    QCOMPARE(groups.Count(), 1);
    QCOMPARE(groups.Item(0).ExtGroupID(), QStringLiteral("G7"));
    // This period has an end date but no start date, and the end must still be readable.
    QCOMPARE(groups.Item(0).Period().EndDate(), QStringLiteral("2030-06-30T00:00:00"));
}

// The expiry date is ignored when UserExpiration.Enabled is 0. An absent or empty flag does not
// switch it off, so the date is then taken as it stands.
void TestShipRequests::noExpiryIsNoDate_data()
{
    // enabled: the text of UserExpiration.Enabled, or "absent" for a user without the element
    QTest::addColumn<QByteArray>("enabled");
    QTest::addColumn<QByteArray>("expiration");
    QTest::addColumn<QDate>("until");
    QTest::newRow("Enabled 0 with the placeholder date: no date") << QByteArray("0") << QByteArray("2000-01-01T00:00:00")
                                                                 << QDate();
    QTest::newRow("Enabled 0 padded: no date") << QByteArray(" 0 ") << QByteArray("2000-01-01T00:00:00") << QDate();
    // With the flag at 0 the date is not needed, so even an empty one does not stop the load.
    QTest::newRow("Enabled 0 with an empty date: no date, no failure") << QByteArray("0") << QByteArray() << QDate();
    QTest::newRow("Enabled 1: the date") << QByteArray("1") << QByteArray("2030-12-31T23:59:59") << QDate(2030, 12, 31);
    QTest::newRow("Enabled absent: the date, even the placeholder")
        << QByteArray("absent") << QByteArray("2000-01-01T00:00:00") << QDate(2000, 1, 1);
    QTest::newRow("Enabled empty: the date") << QByteArray() << QByteArray("2029-02-28T00:00:00") << QDate(2029, 2, 28);
    QTest::newRow("end of the day written 24:00") << QByteArray("1") << QByteArray("2027-06-30T24:00:00")
                                                 << QDate(2027, 6, 30);
}

// The same user is sent for a list load and for a single search, since both must apply the expiry
// rule alike.
void TestShipRequests::noExpiryIsNoDate()
{
    QFETCH(QByteArray, enabled);
    QFETCH(QByteArray, expiration);
    QFETCH(QDate, until);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // "absent" is only a mark in the test data: it makes UserXml leave the element out, while the
    // other values, the empty one included, are written into it.
    const QByteArray user =
        enabled == "absent"
            ? UserXml("P001", {{"UserExpiration", expiration}}, {"UserExpiration.Enabled"})
            : UserXml("P001", {{"UserExpiration.Enabled", enabled}, {"UserExpiration", expiration}});
    server.QueueReply(RealUserListAnswer(user));
    server.QueueReply(RealUserListAnswer(user));
    auto ship = NewShip(server);
    TPersonTable table;
    QString error;
    QVERIFY2(ship->GetUserListTab(error, table, QString()), qPrintable(error));
    QCOMPARE(table.TotalRowCount(), 1);
    QCOMPARE(table.RecordAt(0).dZutrittBis, until);
    // The start of access comes from UserXml's own default and must not be affected by the expiry
    // flag.
    QCOMPARE(table.RecordAt(0).dZutrittVon, QDate(2024, 1, 1));
    // A search adds the person the same way.
    QVERIFY(ship->GetUserToTab(error, table, QStringLiteral("P001")));
    // The search appends to what the list load left, and it does not check whether P001 is already
    // there: the person now has two rows.
    QCOMPARE(table.TotalRowCount(), 2);
    QCOMPARE(table.RecordAt(1).dZutrittBis, until);
}

// A search asks for a single user starting from the wanted ID and appends the person only if the
// answer carries that very ID.
void TestShipRequests::getUserToTab()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(UserListAnswer(QList<QByteArray>{"P002"}));
    server.QueueReply(UserListAnswer(QList<QByteArray>{"P003"}));
    auto ship = NewShip(server);
    TPersonTable table;
    table.Open();
    table.AppendRecord(PersonWithID(QStringLiteral("P001")));
    QString error;
    QVERIFY(ship->GetUserToTab(error, table, QStringLiteral("P002")));
    QCOMPARE(table.TotalRowCount(), 2);
    QCOMPARE(ParamsOf(server.Received(0)),
             QByteArray("<Params><MaxCount>1</MaxCount><StartingFromExtUserID>P002</StartingFromExtUserID></Params>"));

    // SALTO no longer knows the user and answers with the next one: nothing is appended.
    QVERIFY(ship->GetUserToTab(error, table, QStringLiteral("p0025")));
    QCOMPARE(table.TotalRowCount(), 2);

    // An empty ID is refused before a connection is made, so the count stays at the two earlier
    // requests.
    QVERIFY(!ship->GetUserToTab(error, table, QString()));
    QCOMPARE(server.Connections(), 2);
}

// Four calls, four answers in the same order: a hit, another person, an unreadable status and a
// user without a card.
void TestShipRequests::keyStatusAndRomCode()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(UserListAnswer(UserXml("P002", {{"CurrentROMCode", "04AABB"}, {"CurrentKeyStatus", "2"}})));
    server.QueueReply(UserListAnswer(UserXml("P003", {{"CurrentROMCode", "04CCDD"}, {"CurrentKeyStatus", "1"}})));
    server.QueueReply(UserListAnswer(UserXml("P004", {{"CurrentROMCode", "04EEFF"}}, {"CurrentKeyStatus"})));
    server.QueueReply(UserListAnswer(UserXml("P005", {{"CurrentROMCode", "00000000000000"}, {"CurrentKeyStatus", "0"}})));
    auto ship = NewShip(server);
    QString error;
    int status = -5;
    QString romCode;
    QVERIFY(ship->GetUserKeyStatusAndRomCode(error, QStringLiteral("P002"), status, romCode));
    QCOMPARE(status, 2);
    QCOMPARE(romCode, QStringLiteral("04AABB"));

    status = -5;
    // SALTO answered with the next user: the person is not there. An answer that cannot be read says so.
    QVERIFY(!ship->GetUserKeyStatusAndRomCode(error, QStringLiteral("P0025"), status, romCode));
    QCOMPARE(error, QStringLiteral("Die Person \"P0025\" ist in SALTO nicht vorhanden."));
    QCOMPARE(status, -5);
    // The status keeps its old value, but the card number left over from P002 has been cleared, so
    // a caller cannot use a stale one after a failure.
    QCOMPARE(romCode, QString());

    QVERIFY(!ship->GetUserKeyStatusAndRomCode(error, QStringLiteral("P004"), status, romCode));
    QCOMPARE(error, QStringLiteral("Die Benutzerdaten von Salto konnten nicht gelesen werden: '' ist kein gültiger "
                                   "Integerwert für CurrentKeyStatus."));
    QCOMPARE(status, -5);
    QCOMPARE(romCode, QString());

    // A real server writes fourteen zeros for a user without a medium: no card, so nothing to withdraw.
    romCode = QStringLiteral("alt");
    QVERIFY(ship->GetUserKeyStatusAndRomCode(error, QStringLiteral("P005"), status, romCode));
    QCOMPARE(status, 0);
    QCOMPARE(romCode, QString());
}

// Goes through the checks ahead of the exchange, a successful call, a refusal by the server and
// missing connection settings. Just two of the calls may reach the server.
void TestShipRequests::cancelKey()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed("<RequestResponse><RequestName>SaltoDBUser.CancelKey</RequestName><Params/>"
                             "</RequestResponse>"));
    server.QueueReply(Framed("<RequestResponse><Exception><Code>9</Code><Message>Benutzer unbekannt</Message>"
                             "</Exception></RequestResponse>"));
    auto ship = NewShip(server);
    QString error = QStringLiteral("vorher");
    QVERIFY(!ship->SetUserCancelKey(error, QString()));
    QCOMPARE(error, QStringLiteral("Keine ExtUserID angegeben."));
    // The missing ID is noticed before anything is sent.
    QCOMPARE(server.Connections(), 0);

    QVERIFY(ship->SetUserCancelKey(error, QStringLiteral("P<1>")));
    // The message from the refused call above has to be cleared by the success.
    QCOMPARE(error, QString());
    // The angle brackets in the ID must be escaped, otherwise they would be read as a tag and
    // break the request.
    QVERIFY(server.Received(0).contains("<RequestName>SaltoDBUser.CancelKey</RequestName>"
                                        "<Params><ExtUserID>P&lt;1&gt;</ExtUserID></Params>"));
    QVERIFY(!ship->SetUserCancelKey(error, QStringLiteral("P9")));
    QCOMPARE(error, QStringLiteral("Benutzer unbekannt"));

    // The port is checked by the exchange itself; without a host nothing is touched.
    ship->SetcPort(QString());
    QVERIFY(!ship->SetUserCancelKey(error, QStringLiteral("P1")));
    QCOMPARE(error, QStringLiteral("Host und Port müssen definiert sein."));
    ship->SetcHost(QString());
    error = QStringLiteral("vorher");
    QVERIFY(!ship->SetUserCancelKey(error, QStringLiteral("P1")));
    // The leading blank is part of the text and belongs to the comparison.
    QCOMPARE(error, QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen."));
    QCOMPARE(server.Connections(), 2);
}

// The caller is to get data for sectors 5 to 15 with blocks 0 to 2. Blocks the answer lacks are
// added as zeros at the end of the list; the rest stays as it came.
void TestShipRequests::mifareKeyData_data()
{
    QTest::addColumn<QByteArray>("params");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray open = "<MifareBinaryData><BlockBinaryDataList>";
    const QByteArray close = "</BlockBinaryDataList></MifareBinaryData>";
    QTest::newRow("complete") << QByteArray(open + AllBlocksExcept() + close)
                              << QByteArray(open + AllBlocksExcept() + close);
    // The empty list comes as a single closed tag. It has to be opened up to take the 33 zero
    // blocks.
    QTest::newRow("empty list") << QByteArray("<MifareBinaryData><BlockBinaryDataList/></MifareBinaryData>")
                                << QByteArray(open + ZeroBlocks() + close);
    QTest::newRow("MifareBinaryData absent") << QByteArray() << QByteArray(open + ZeroBlocks() + close);
    // The added block goes behind sector 15, not to its place in sector 9, and has the element
    // order of ZeroBlock.
    QTest::newRow("sector 9 block 1 missing") << QByteArray(open + AllBlocksExcept(9, 1) + close)
                                              << QByteArray(open + AllBlocksExcept(9, 1) + ZeroBlock(9, 1) + close);
    // Sector 3, and block 3 of sector 5, lie outside the requested range. They are neither removed
    // nor counted as one of the 33.
    const QByteArray foreign = Block(3, 0, QByteArray(32, '3')) + Block(5, 3, QByteArray(32, '5'));
    QTest::newRow("foreign blocks pass through") << QByteArray(open + foreign + AllBlocksExcept() + close)
                                                 << QByteArray(open + foreign + AllBlocksExcept() + close);
    QTest::newRow("what follows stays") << QByteArray(open + AllBlocksExcept() + close + "<Hinweis>ok</Hinweis>")
                                        << QByteArray(open + AllBlocksExcept() + close + "<Hinweis>ok</Hinweis>");
}

// The returned text begins at MifareBinaryData; the ExtUserID that KeyDataAnswer puts ahead of it
// must not show up.
void TestShipRequests::mifareKeyData()
{
    QFETCH(QByteArray, params);
    QFETCH(QByteArray, expected);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(KeyDataAnswer(params));
    auto ship = NewShip(server);
    QString error = QStringLiteral("vorher");
    QCOMPARE(ship->GetBinaryData(QStringLiteral("P001"), QStringLiteral("04A1B2C3"), error), QString::fromLatin1(expected));
    QCOMPARE(error, QString());
    // After a successful read there may be no copy of the key data in the temp folder.
    // mifareUnreadableAnswer expects the opposite after a failure.
    QVERIFY(!QFile::exists(TempFolder() + QStringLiteral("xmlBinary.xml")));

    // The request names the eleven sectors 5 to 15 one by one in rising order.
    QByteArray sectors;
    for (int sector = 5; sector <= 15; ++sector)
        sectors += "<SectorID>" + QByteArray::number(sector) + "</SectorID>";
    QCOMPARE(ParamsOf(server.Received(0)),
             QByteArray("<Params><ExtUserID>P001</ExtUserID><MifareStructure><MifareCardSerialNumber>04A1B2C3"
                        "</MifareCardSerialNumber><SectorIDList>" + sectors + "</SectorIDList></MifareStructure>"
                        "</Params>"));
}

// When the answer cannot be read, the caller gets an empty text and an error, the same error
// stands in the log, and the answer is kept as a file.
void TestShipRequests::mifareUnreadableAnswer()
{
    TScriptedShipServer server;
    QVERIFY(server.Start());
    // Replaces the sector number 5 with the letter x, so the XML stays well formed and only the
    // conversion to a number fails.
    server.QueueReply(KeyDataAnswer("<MifareBinaryData><BlockBinaryDataList>" + Block(5, 0, "AB").replace("<SectorID>5", "<SectorID>x") +
                                    "</BlockBinaryDataList></MifareBinaryData>"));
    auto ship = NewShip(server);
    QString error;
    QCOMPARE(ship->GetBinaryData(QStringLiteral("P001"), QStringLiteral("04"), error), QString());
    QVERIFY2(error.startsWith(QStringLiteral("GetBinaryData Request Error: ")), qPrintable(error));
    QVERIFY(TodaysLog().contains(error));
    QVERIFY(QFile::exists(TempFolder() + QStringLiteral("xmlBinary.xml")));
}

// The result is a piece of the answer's text, not parsed XML: from the DesfireBinaryData tag up to
// just before </Params>, with \r\n after each line.
void TestShipRequests::desfireKeyData_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one line")
        << QByteArray("<RequestResponse><RequestName>Encoder.SaltoDBUser.GetKeyBinaryData</RequestName><Params>"
                      "<ExtUserID>P001</ExtUserID><DesfireBinaryData>00AA11BB</DesfireBinaryData></Params>"
                      "</RequestResponse>")
        << QStringLiteral("<DesfireBinaryData>00AA11BB</DesfireBinaryData>\r\n");
    // The two \r\n at the end come from the break after the closing tag and from the empty line
    // that remains ahead of </Params>.
    QTest::newRow("several lines")
        << QByteArray("<RequestResponse>\n<Params>\r\n<DesfireBinaryData>\n00AA\r11BB\n</DesfireBinaryData>\n"
                      "</Params></RequestResponse>")
        << QStringLiteral("<DesfireBinaryData>\r\n00AA\r\n11BB\r\n</DesfireBinaryData>\r\n\r\n");
    // Without the start tag the text is taken from the root on, still up to </Params>, and no
    // error is reported. A caller cannot tell from the error text that the key data is missing.
    QTest::newRow("without DesfireBinaryData")
        << QByteArray("<RequestResponse><RequestName>X</RequestName><Params><ExtUserID>P001</ExtUserID>"
                      "</Params></RequestResponse>")
        << QStringLiteral("<RequestResponse><RequestName>X</RequestName><Params><ExtUserID>P001</ExtUserID>\r\n");
}

// The request asks for one file, ID 1 with a size of 1024, and names the card by its serial
// number.
void TestShipRequests::desfireKeyData()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, expected);
    TScriptedShipServer server;
    QVERIFY(server.Start());
    server.QueueReply(Framed(document));
    auto ship = NewShip(server);
    QString error;
    QCOMPARE(ship->GetDesfireBinaryData(QStringLiteral("P001"), QStringLiteral("04112233445566"), error), expected);
    QCOMPARE(error, QString());
    QCOMPARE(ParamsOf(server.Received(0)),
             QByteArray("<Params><ExtUserID>P001</ExtUserID><DesfireStructure><DesfireCardSerialNumber>04112233445566"
                        "</DesfireCardSerialNumber><FileList><File><FileID>1</FileID><FileSize>1024</FileSize></File>"
                        "</FileList></DesfireStructure></Params>"));
    // Unlike the Mifare copy, this one is still there after a successful read, starting with the
    // byte-order mark and the root.
    QFile copy(TempFolder() + QStringLiteral("xmlBinaryDesfire.xml"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QVERIFY(copy.readAll().startsWith("\xEF\xBB\xBF<RequestResponse>"));
}

// The simulator can begin a page with the start user or with the one after it. The load has to
// give the same rows for both.
void TestShipRequests::loadFromSimulator_data()
{
    QTest::addColumn<int>("paging");
    QTest::addColumn<int>("users");
    QTest::newRow("150 users, page repeats its start user") << int(TSimPaging::Inclusive) << 150;
    QTest::newRow("150 users, page starts after it") << int(TSimPaging::Exclusive) << 150;
    // One user short of a full page, the largest list that fits into a single answer without a
    // further request.
    QTest::newRow("74 users") << int(TSimPaging::Inclusive) << 74;
    QTest::newRow("no users") << int(TSimPaging::Inclusive) << 0;
}

// Loads generated users over a real connection and compares each row with the user it came from,
// in the simulator's order.
void TestShipRequests::loadFromSimulator()
{
    QFETCH(int, paging);
    QFETCH(int, users);
    QString error;
    auto simUsers = TSimUsers::FromList(TSimUserGenerator::Generate(users), error);
    QVERIFY2(simUsers, qPrintable(error));
    // A separate copy to compare with, since the simulator gets its own set of users and runs in
    // another thread.
    const TSimUsers expected = *simUsers;
    TSimSettings settings;
    settings.Paging = static_cast<TSimPaging>(paging);
    TSimThread sim(TSimOptions{}, std::make_unique<TSaltoSimulator>(*simUsers, settings));
    const quint16 port = sim.Launch();
    // Port 0 means that the simulator did not start to listen.
    QVERIFY(port > 0);

    TShip ship;
    ship.SetcHost(QStringLiteral("127.0.0.1"));
    ship.SetcPort(QString::number(port));
    TPersonTable table;
    QVERIFY(ship.GetUserListTab(error, table, QString()));
    QCOMPARE(error, QString());
    QCOMPARE(table.TotalRowCount(), users);
    bool umlauts = false;
    for (int i = 0; i < users; ++i) {
        const TSimUser &user = expected.At(i);
        const TPersonRecord row = table.RecordAt(i);
        QCOMPARE(row.cExtUserID, user.ExtUserID());
        // Names are cut to 40 characters in the table, so the original has to be cut as well
        // before comparing.
        QCOMPARE(row.cNachname, user.Text(TSimUser::cLastName).left(40));
        QCOMPARE(row.cVorname, user.Text(TSimUser::cFirstName).left(40));
        QCOMPARE(row.cRomCode, user.Text(TSimUser::cCurrentROMCode));
        QCOMPARE(row.iCurrentKeyStatus, user.Integer(TSimUser::cCurrentKeyStatus));
        QCOMPARE(row.bBanned, user.Integer(TSimUser::cIsBanned) == 1);
        umlauts = umlauts || row.cNachname.contains(QRegularExpression(QStringLiteral("[äöüÄÖÜß]")));
    }
    // Makes sure that the generated names really contain umlauts; otherwise the comparisons above
    // would say nothing about the encoding. With no users there can be none.
    QCOMPARE(umlauts, users > 0);
}

// Follows one person's key on a simulator with its default users: write, read back, cancel, read
// back. Each step relies on the state left by the one before, so the order cannot be changed.
void TestShipRequests::keyLifecycleOnSimulator()
{
    TSimThread sim(TSimOptions{});
    const quint16 port = sim.Launch();
    QVERIFY(port > 0);
    TShip ship;
    ship.SetcHost(QStringLiteral("127.0.0.1"));
    ship.SetcPort(QString::number(port));
    QString error;
    const QString data = ship.GetBinaryData(QStringLiteral("P000003"), QStringLiteral("04A1B2C3D4E5F6"), error);
    QCOMPARE(error, QString());
    // 11 sectors with 3 blocks each make 33.
    QCOMPARE(data.count(QStringLiteral("<BlockBinaryData>")), 33);
    int status = -1;
    QString romCode;
    QVERIFY(ship.GetUserKeyStatusAndRomCode(error, QStringLiteral("P000003"), status, romCode));
    QCOMPARE(status, 1);
    // The card number now stored for the person is the one handed to GetBinaryData above; fetching
    // the key data is what assigns the card.
    QCOMPARE(romCode, QStringLiteral("04A1B2C3D4E5F6"));
    QVERIFY(ship.SetUserCancelKey(error, QStringLiteral("P000003")));
    QVERIFY(ship.GetUserKeyStatusAndRomCode(error, QStringLiteral("P000003"), status, romCode));
    // After cancelling, the status is back to 0 and the card number is empty.
    QCOMPARE(status, 0);
    QCOMPARE(romCode, QString());
}

// Runs the tests with a QCoreApplication, which gives them an event loop without a display. The
// moc file has to be included below because a class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestShipRequests)
#include "tst_ship_requests.moc"
