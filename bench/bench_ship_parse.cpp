// Reading one 75-user "SaltoDBUserList.Read" answer: the client's answer reader (the document parsed
// from the copy's bytes as TShip parses it, then every user's fields through the typed readers) against
// a plain pugixml parse of the same bytes. Pages per second, both sides measured in turns.

#include "BenchReport.h"
#include "SaltoAnswerSample.h"

#include "ship/UShipAnswer.h"
#include "ship/xmlSaltoDBUserList.h"

#include <QElapsedTimer>

#include <pugixml.hpp>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

constexpr int cUsersPerPage = 75;
constexpr int cRounds = 31;
constexpr int cPagesPerRound = 150;

// What GetUserListTab reads of a page: the document parsed as LoadAnswerBytes parses the answer's copy,
// the list, each user's ExtUserID and the fields of its row.
int ReadPage(const QByteArray &ABytes, std::vector<TSaltoUserFields> &ARows)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(ABytes.constData(), size_t(ABytes.size()), cAnswerParseOptions))
        qFatal("sample answer does not parse");
    const IXMLSaltoDBUserListType users = IXMLRequestResponseType(doc.document_element()).Params().SaltoDBUserList();
    ARows.clear();
    for (int i = 0; i < users.Count(); ++i) {
        const IXMLSaltoDBUserType user = users.Item(i);
        if (*user.Node().child("ExtUserID").text().get() == 0)
            continue;
        ReadSaltoUserFields(user, ARows.emplace_back());
    }
    return int(ARows.size());
}

// The same page read as the client read it before the one-walk reader: default parse options, one
// child lookup per accessor, dates through ParseSaltoDate. For comparison only.
int ReadPageByAccessors(const QByteArray &ABytes, std::vector<TSaltoUserFields> &ARows)
{
    pugi::xml_document doc;
    doc.load_buffer(ABytes.constData(), size_t(ABytes.size()));
    const IXMLSaltoDBUserListType users = IXMLRequestResponseType(doc.document_element()).Params().SaltoDBUserList();
    ARows.clear();
    for (int i = 0; i < users.Count(); ++i) {
        const IXMLSaltoDBUserType user = users.Item(i);
        if (user.ExtUserID().isEmpty())
            continue;
        TSaltoUserFields &row = ARows.emplace_back();
        row.ExtUserID = user.ExtUserID();
        row.CurrentROMCode = user.CurrentROMCode();
        row.FirstName = user.FirstName();
        row.LastName = user.LastName();
        row.Title = user.Title();
        ParseSaltoDate(user.UserExpiration(), row.UserExpiration);
        ParseSaltoDate(user.UserActivation(), row.UserActivation);
        row.CurrentKeyStatus = user.CurrentKeyStatus();
        row.CurrentKeyExists = user.CurrentKeyExists();
        row.IsBanned = user.IsBanned();
        const QString gpf[5] = {user.GPF1(), user.GPF2(), user.GPF3(), user.GPF4(), user.GPF5()};
        for (int f = 0; f < 5; ++f)
            row.GPF[f] = gpf[f];
    }
    return int(ARows.size());
}

int PlainParse(const QByteArray &ABytes)
{
    pugi::xml_document doc;
    return doc.load_buffer(ABytes.constData(), size_t(ABytes.size())) ? 1 : 0;
}

// The same fields straight from pugixml, for comparison.
int PlainParseAndWalk(const QByteArray &ABytes)
{
    static const char *const texts[] = {"ExtUserID",
                                        "Title",
                                        "FirstName",
                                        "LastName",
                                        "GPF1",
                                        "GPF2",
                                        "GPF3",
                                        "GPF4",
                                        "GPF5",
                                        "CurrentROMCode",
                                        "UserActivation",
                                        "UserExpiration",
                                        "CurrentKeyStatus",
                                        "CurrentKeyExists",
                                        "IsBanned"};
    pugi::xml_document doc;
    doc.load_buffer(ABytes.constData(), size_t(ABytes.size()));
    int sink = 0;
    for (const pugi::xml_node user :
         doc.child("RequestResponse").child("Params").child("SaltoDBUserList").children("SaltoDBUser")) {
        for (const char *name : texts)
            sink += int(QString::fromUtf8(user.child(name).child_value()).size());
    }
    return sink;
}

// Seconds per page of each step in each round, the steps taking turns round by round.
std::vector<std::vector<double>> InTurns(const std::vector<std::function<int()>> &ASteps)
{
    std::vector<std::vector<double>> times(ASteps.size());
    int sink = 0;
    for (int round = 0; round < cRounds; ++round) {
        for (std::size_t s = 0; s < ASteps.size(); ++s) {
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < cPagesPerRound; ++i)
                sink += ASteps[s]();
            times[s].push_back(double(timer.nsecsElapsed()) / 1e9 / cPagesPerRound);
        }
    }
    if (sink == 42)
        bench::Out() << ' ';
    return times;
}

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

} // namespace

int main()
{
    const QByteArray page = BuildUserListAnswer(cUsersPerPage);
    std::vector<TSaltoUserFields> rows;
    // Users without an expiry have none; the others must have theirs read.
    if (ReadPage(page, rows) != cUsersPerPage ||
        std::none_of(rows.begin(), rows.end(), [](const TSaltoUserFields &ARow) { return !ARow.UserExpiration.isNull(); }))
        qFatal("the reader does not read the sample's %d users", cUsersPerPage);

    const std::vector<std::vector<double>> times =
        InTurns({[&] { return ReadPage(page, rows); }, [&] { return PlainParse(page); },
                 [&] { return PlainParseAndWalk(page); }, [&] { return ReadPageByAccessors(page, rows); }});
    // The ratio of the two sides within each round, so that a change of the machine's load between
    // rounds does not enter it.
    std::vector<double> ratios;
    for (int round = 0; round < cRounds; ++round)
        ratios.push_back(times[0][std::size_t(round)] / times[1][std::size_t(round)]);
    bench::Out() << "SaltoDBUserList.Read page of " << cUsersPerPage << " users, " << page.size()
                 << " bytes; median of " << cRounds << " rounds of " << cPagesPerRound << " pages" << Qt::endl;
    bench::Info(QStringLiteral("answer reader 75-user page"), 1.0 / Median(times[0]), QStringLiteral("pages/s"));
    bench::Info(QStringLiteral("pugixml parse 75-user page"), 1.0 / Median(times[1]), QStringLiteral("pages/s"));
    bench::Info(QStringLiteral("pugixml parse + plain walk 75-user page"), 1.0 / Median(times[2]),
                QStringLiteral("pages/s"));
    bench::Info(QStringLiteral("accessor reader (one lookup per field) 75-user page"), 1.0 / Median(times[3]),
                QStringLiteral("pages/s"));
    bench::Figure(QStringLiteral("answer reader / pugixml parse"), Median(ratios), 1.3, QStringLiteral("x"));
    return 0;
}
