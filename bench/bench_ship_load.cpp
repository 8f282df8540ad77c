// Loading the persons from SALTO: N users (1,000, 10,000, 100,000) from the ship-sim program on
// loopback through TShip::GetUserListTab into the person table, against the floor of the protocol:
// a bare client that sends the same request bytes per page, one connection each, and only reads up
// to the end tag. Both sides run in turns in the same process against the same server, so the
// ratio holds on a busy machine. The same for "badgoractl users", a process of its own with its
// output to a file, as a script runs it. Also: how long ship-sim takes for a page as the client sees it, and
// the longest time without an event-loop turn while TPersonSession::LoadPersons loads 100,000.

#include "BenchReport.h"

#include "desk/IPersonView.h"
#include "desk/TPersonSession.h"
#include "desk/UShip.h"
#include "foundation/UProgress.h"
#include "persons/TPersonTable.h"
#include "persons/TPrintedList.h"
#include "ship/UShipAnswer.h"
#include "ship/UShipRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const QByteArray cEndTag = QByteArrayLiteral("</RequestResponse>");

double Median(std::vector<double> AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues.empty() ? 0 : AValues[AValues.size() / 2];
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A line of /proc/self/status in MB, e.g. VmHWM (the peak resident size).
double StatusMb(const char *AKey)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(AKey))
            return line.mid(qsizetype(std::strlen(AKey)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// ship-sim as its own process; its request log goes to a file, so a full pipe never stalls it.
class TSimProcess {
public:
    TSimProcess(int AUsers, const QString &AFolder)
    {
        const QString log = AFolder + QStringLiteral("/ship-sim-%1.log").arg(AUsers);
        FProcess.setStandardOutputFile(log);
        FProcess.setStandardErrorFile(QProcess::nullDevice());
        FProcess.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/ship-sim"),
            {QStringLiteral("--users"), QString::number(AUsers), QStringLiteral("--port"), QStringLiteral("0")});
        if (!FProcess.waitForStarted(10000))
            qFatal("ship-sim does not start: %s", qPrintable(FProcess.errorString()));
        QFile file(log);
        QElapsedTimer waited;
        waited.start();
        while (FiPort == 0 && waited.elapsed() < 60000) {
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray first = file.readLine();
                file.close();
                if (first.endsWith('\n'))
                    FiPort = first.trimmed().toInt();
            }
            if (FiPort == 0)
                QThread::msleep(20);
        }
        if (FiPort == 0)
            qFatal("ship-sim gives no port");
    }
    ~TSimProcess()
    {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    quint16 Port() const { return quint16(FiPort); }

private:
    QProcess FProcess;
    int FiPort = 0;
};

// The request of a page exactly as TShip sends it.
QByteArray PageRequest(const QString &AStartExtUserID)
{
    TShipParams params;
    params.Set(QStringLiteral("MaxCount"), QString::number(TShip::cPageSize));
    params.Set(QStringLiteral("StartingFromExtUserID"), EscapeShipValue(AStartExtUserID));
    return ShipWireBytes(FrameShipRequest(BuildShipDocument(QStringLiteral("SaltoDBUserList.Read"), &params)));
}

// The floor: one connection per page, the request written, the answer read up to its end tag; the
// next page starts from the last ExtUserID of this one, the last page has EOF 1. Per page the time
// from connecting to the end tag goes to APageMs when given.
struct TFloorResult {
    int iPages = 0;
    qint64 iBytes = 0;
    QByteArray LastID;
};

TFloorResult FloorLoad(quint16 APort, std::vector<double> *APageMs = nullptr)
{
    TFloorResult result;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(APort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QByteArray answer;
    answer.reserve(1 << 20);
    QString start;
    for (;;) {
        QElapsedTimer page;
        page.start();
        const QByteArray request = PageRequest(start);
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
            qFatal("floor client: no connection");
        if (::write(fd, request.constData(), size_t(request.size())) != request.size())
            qFatal("floor client: write failed");
        answer.resize(0);
        qsizetype end = -1;
        while (end < 0) {
            if (answer.capacity() - answer.size() < 65536)
                answer.reserve(answer.capacity() * 2);
            const qsizetype had = answer.size();
            answer.resize(answer.capacity());
            const ssize_t got = ::read(fd, answer.data() + had, size_t(answer.size() - had));
            if (got <= 0)
                qFatal("floor client: answer ends before its end tag");
            answer.resize(had + got);
            end = FindInAnswer(answer, cEndTag, had - cEndTag.size() + 1);
        }
        ::close(fd);
        if (APageMs)
            APageMs->push_back(double(page.nsecsElapsed()) / 1e6);
        ++result.iPages;
        result.iBytes += answer.size();
        // Where the next page starts, and whether this was the last one.
        const qsizetype user = answer.lastIndexOf("<SaltoDBUser><ExtUserID>");
        if (user >= 0) {
            const qsizetype from = user + qsizetype(std::strlen("<SaltoDBUser><ExtUserID>"));
            result.LastID = answer.mid(from, answer.indexOf('<', from) - from);
        }
        if (answer.indexOf("<EOF>1</EOF>", qMax<qsizetype>(0, end - 40)) >= 0 || user < 0)
            return result;
        start = QString::fromLatin1(result.LastID);
    }
}

std::unique_ptr<TShip> ShipAt(quint16 APort)
{
    auto ship = std::make_unique<TShip>();
    ship->SetcHost(QStringLiteral("127.0.0.1"));
    ship->SetcPort(QString::number(APort));
    return ship;
}

QString LastID(int AUsers)
{
    return QStringLiteral("P%1").arg(AUsers, 6, 10, QLatin1Char('0'));
}

struct TLoadRun {
    double Ms = 0;
    double CpuSeconds = 0;
};

TLoadRun FullLoad(quint16 APort, int AUsers)
{
    auto ship = ShipAt(APort);
    TPersonTable table;
    QString error;
    const double cpu = CpuSeconds();
    QElapsedTimer timer;
    timer.start();
    const bool ok = ship->GetUserListTab(error, table, QString());
    TLoadRun run{double(timer.nsecsElapsed()) / 1e6, CpuSeconds() - cpu};
    if (!ok || table.TotalRowCount() != AUsers || table.TextAt(AUsers - 1, TPersonField::cExtUserID) != LastID(AUsers))
        qFatal("load of %d users failed: %s (%d rows)", AUsers, qPrintable(error), table.TotalRowCount());
    return run;
}

// "badgoractl users" from start to exit, its table of persons to a file.
double CtlUsersMs(quint16 APort, const QString &AFolder, int AUsers)
{
    QProcess ctl;
    const QString out = AFolder + QStringLiteral("/users.tsv");
    ctl.setStandardOutputFile(out);
    ctl.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    ctl.start(QCoreApplication::applicationDirPath() + QStringLiteral("/badgoractl"),
              {QStringLiteral("--home"), AFolder, QStringLiteral("users"), QStringLiteral("--host"),
               QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QString::number(APort)});
    if (!ctl.waitForFinished(300000) || ctl.exitStatus() != QProcess::NormalExit || ctl.exitCode() != 0)
        qFatal("badgoractl users fails: %s", qPrintable(ctl.errorString()));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly) || file.readAll().count('\n') != AUsers + 1)
        qFatal("badgoractl users does not write %d persons", AUsers);
    return ms;
}

// The progress window's way of letting events run, without the window.
class TEventProgress : public IProgress {
public:
    void Show(const QString &, int) override
    {
        FbOpen = true;
        QCoreApplication::processEvents();
    }
    void Update(const QString &AText, int) override
    {
        if (!FbOpen)
            return;
        ++FiUpdates;
        FLastText = AText;
        QCoreApplication::processEvents();
    }
    void Close() override { FbOpen = false; }
    bool IsOpen() const override { return FbOpen; }
    int FiUpdates = 0;
    QString FLastText;

private:
    bool FbOpen = false;
};

// TPersonSession::LoadPersons of AUsers with a 10 ms timer running: the longest time between two of its
// ticks (and from the last tick to the end of the load) is the longest the desk would not answer.
double LongestEventGapMs(quint16 APort, int AUsers, int &AUpdates, QString &ALastText)
{
    auto progress = std::make_shared<TEventProgress>();
    SetProgress(progress);
    TPersonTable table;
    TPrintedList printed;
    TPlainPersonView view;
    std::shared_ptr<TShip> ship = ShipAt(APort);
    TPersonSession session(table, printed, view, ship);

    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = qMax(longest, now - last);
        last = now;
    });
    ticks.start();
    QCoreApplication::processEvents();
    last = clock.nsecsElapsed();
    session.LoadPersons();
    longest = qMax(longest, clock.nsecsElapsed() - last);
    ticks.stop();
    SetProgress({});
    if (table.TotalRowCount() != AUsers)
        qFatal("session load gave %d rows", table.TotalRowCount());
    AUpdates = progress->FiUpdates;
    ALastText = progress->FLastText;
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder");
    // The answer copies go to this TEMP, the program folder (log, settings) beside it.
    qputenv("TEMP", folder.path().toLocal8Bit());
    qputenv("BADGORA_HOME", folder.path().toLocal8Bit());

    bench::Out() << "SHIP load from ship-sim on loopback; full load (TShip::GetUserListTab into TPersonTable) "
                    "and the floor client in turns, medians"
                 << Qt::endl;
    // Other user counts may be named on the command line, e.g. for a profile of one load.
    std::vector<int> counts = {1000, 10000, 100000};
    if (argc > 1) {
        counts.clear();
        for (int i = 1; i < argc; ++i)
            counts.push_back(QByteArray(argv[i]).toInt());
    }
    for (const int users : counts) {
        TSimProcess sim(users, folder.path());
        const int runs = users >= 100000 ? 7 : 9;
        // The first round of each warms the server and the caches.
        FloorLoad(sim.Port());
        FullLoad(sim.Port(), users);
        std::vector<double> full, floor, cpu, ratios;
        TFloorResult floorResult;
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            floorResult = FloorLoad(sim.Port());
            const double floorMs = double(timer.nsecsElapsed()) / 1e6;
            if (floorResult.LastID != LastID(users).toLatin1())
                qFatal("floor client ends at %s", floorResult.LastID.constData());
            const TLoadRun run = FullLoad(sim.Port(), users);
            floor.push_back(floorMs);
            full.push_back(run.Ms);
            cpu.push_back(run.CpuSeconds);
            ratios.push_back(run.Ms / floorMs);
        }
        const double ratio = Median(full) / Median(floor);
        bench::Out() << "  " << users << " users: " << floorResult.iPages << " pages, "
                     << floorResult.iBytes / floorResult.iPages << " bytes per page; ratio per round "
                     << QString::number(*std::min_element(ratios.begin(), ratios.end()), 'f', 2) << ".."
                     << QString::number(*std::max_element(ratios.begin(), ratios.end()), 'f', 2) << Qt::endl;
        bench::Info(QStringLiteral("SHIP load %1 full").arg(users), Median(full), QStringLiteral("ms"));
        bench::Info(QStringLiteral("SHIP load %1 floor").arg(users), Median(floor), QStringLiteral("ms"));
        if (users == 100000)
            bench::Figure(QStringLiteral("SHIP load %1 / floor").arg(users), ratio, 1.3, QStringLiteral("x"));
        else
            bench::Info(QStringLiteral("SHIP load %1 / floor").arg(users), ratio, QStringLiteral("x"));
        bench::Info(QStringLiteral("SHIP load %1 client CPU per person").arg(users), Median(cpu) / users * 1e6,
                    QStringLiteral("us"));
        // Why the ratio is what it is: the protocol is strictly one page after the other, so the full load
        // takes about the floor plus the client's own work per page.
        bench::Out() << "  per page: floor " << QString::number(Median(floor) / floorResult.iPages, 'f', 3)
                     << " ms, full " << QString::number(Median(full) / floorResult.iPages, 'f', 3) << " ms, client CPU "
                     << QString::number(Median(cpu) * 1e3 / floorResult.iPages, 'f', 3) << " ms" << Qt::endl;

        if (users == 100000) {
            // badgoractl users in turns with the floor, as the load above.
            std::vector<double> ctl, ctlFloor;
            CtlUsersMs(sim.Port(), folder.path(), users);
            for (int i = 0; i < runs; ++i) {
                QElapsedTimer timer;
                timer.start();
                FloorLoad(sim.Port());
                ctlFloor.push_back(double(timer.nsecsElapsed()) / 1e6);
                ctl.push_back(CtlUsersMs(sim.Port(), folder.path(), users));
            }
            bench::Info(QStringLiteral("badgoractl users %1").arg(users), Median(ctl), QStringLiteral("ms"));
            bench::Figure(QStringLiteral("badgoractl users %1 / floor").arg(users), Median(ctl) / Median(ctlFloor), 1.3,
                          QStringLiteral("x"));
            bench::Info(QStringLiteral("SHIP load peak memory (VmHWM) after 100000 loads"), StatusMb("VmHWM:"),
                        QStringLiteral("MB"));
            // ship-sim's time for a page as the client sees it: connect, request, answer up to the end tag.
            std::vector<double> pageMs;
            for (int i = 0; i < 3; ++i)
                FloorLoad(sim.Port(), &pageMs);
            bench::Figure(QStringLiteral("ship-sim 75-user page (median at the client)"), Median(pageMs), 2,
                          QStringLiteral("ms"));
            std::vector<double> gaps;
            int updates = 0;
            QString lastText;
            for (int i = 0; i < 3; ++i)
                gaps.push_back(LongestEventGapMs(sim.Port(), users, updates, lastText));
            bench::Out() << "  progress updates during the load: " << updates << ", the last \"" << lastText << '"'
                         << Qt::endl;
            bench::Figure(QStringLiteral("longest event gap during 100000 load"), Median(gaps), 250,
                          QStringLiteral("ms"));
        }
    }
    return 0;
}
