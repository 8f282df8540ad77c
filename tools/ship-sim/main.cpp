// ship-sim: a SALTO server stand-in that speaks SHIP on TCP, for tests and the demo.
#include "TShipSimServer.h"
#include "TSimUserGenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#include <memory>
#include <optional>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Turns the text of --fault into the enum value the server options carry. The return value reports
// whether the text was known; AFault is written only on a match, so on failure it keeps whatever
// the caller had in it.
bool ParseFault(const QString &AText, TSimFault &AFault)
{
    // Built on the first call and kept. A new fault mode needs an entry here and a mention in the
    // --fault help text, which spells out the same names by hand.
    static const QList<QPair<QString, TSimFault>> faults = {{QStringLiteral("none"), TSimFault::None},
                                                            {QStringLiteral("silent"), TSimFault::Silent},
                                                            {QStringLiteral("close-early"), TSimFault::CloseEarly},
                                                            {QStringLiteral("garbage"), TSimFault::Garbage},
                                                            {QStringLiteral("slow"), TSimFault::Slow},
                                                            {QStringLiteral("trickle"), TSimFault::Trickle},
                                                            {QStringLiteral("flood"), TSimFault::Flood}};
    for (const auto &fault : faults) {
        // The comparison is exact and case sensitive: "slow" gives TSimFault::Slow, while "Slow",
        // "slow " and an empty text fall through to the false below.
        if (fault.first == AText) {
            AFault = fault.second;
            return true;
        }
    }
    return false;
}

} // namespace

// Runs in a fixed order: read the options, check them, load or generate the users, lay the saved
// state over them, then either export them or listen. Exit code 2 means main refused an option
// value or combination; 1 means that the work itself failed, such as reading users or opening the
// port. Each check returns before the port is opened, so a bad command line never yields a port
// line on stdout.
int main(int argc, char *argv[])
{
#ifdef __GLIBC__
    // Every answer is built in a few buffers of some 100 KB. Left to itself the C library hands such
    // buffers back to the system after each answer and faults fresh pages in for the next one, which
    // made a page several times slower with a small user set; kept in the heap they are reused.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    // This limit concerns free memory at the top of the heap: glibc gives it back to the system
    // only when it grows past 256 MB, so the space of one answer is still there for the next.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("ship-sim"));
    QTextStream out(stdout);
    // Errors go to stderr so that a program reading the port from the first line of stdout does
    // not get an error text in its place.
    QTextStream err(stderr);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("SALTO SHIP server simulator: users, key cancellation, key data. "
                                                    "The first line of output is the port."));
    parser.addHelpOption();
    // Defaults are given as text and pass through the same parsing and checks as typed values.
    // isSet() stays false for an option that only has its default, and the checks below depend on
    // that difference.
    parser.addOption({QStringLiteral("port"), QStringLiteral("TCP port, 0 for any free port (default 0)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("bind"), QStringLiteral("Address to listen on (default 127.0.0.1)."),
                      QStringLiteral("address"), QStringLiteral("127.0.0.1")});
    parser.addOption({QStringLiteral("fault"),
                      QStringLiteral("Misbehave: none, silent, close-early, garbage, slow, trickle or flood (default none)."),
                      QStringLiteral("mode"), QStringLiteral("none")});
    parser.addOption({QStringLiteral("slow-ms"), QStringLiteral("Pause between pieces of a slow answer or bytes of a trickle (default 200)."),
                      QStringLiteral("ms"), QStringLiteral("200")});
    // Has no default value for the parser, since the count used without it is chosen further down;
    // the help text takes the number from the same constant.
    parser.addOption({QStringLiteral("users"),
                      QStringLiteral("Generate N users P000001, P000002, ... (default %1 when no users file is given).")
                          .arg(TSaltoSimulator::cDemoUserCount),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("ids"),
                      QStringLiteral("ExtUserIDs of generated users: numbered (P000001, ...) or space (32 hex digits, "
                                     "as SALTO Space gives them). Default numbered."),
                      QStringLiteral("form"), QStringLiteral("numbered")});
    parser.addOption({QStringLiteral("users-file"),
                      QStringLiteral("Read the users from a JSON file (an array of objects keyed by SaltoDBUser "
                                     "element names; see README.md)."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("paging"),
                      QStringLiteral("Does a user list page start with StartingFromExtUserID (inclusive) or after "
                                     "it (exclusive)? Default inclusive."),
                      QStringLiteral("mode"), QStringLiteral("inclusive")});
    parser.addOption({QStringLiteral("mifare-omit"),
                      QStringLiteral("Leave these sector:block pairs out of Mifare key data, e.g. 9:1,12:0."),
                      QStringLiteral("list")});
    parser.addOption({QStringLiteral("state"),
                      QStringLiteral("Keep key changes (cancellations, new keys) in this file across restarts."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("style"),
                      QStringLiteral("Answer as a real SALTO server (real: UTF-8, lists only when asked for, \"no expiry\", "
                                     "T24:00:00, SALTO's exception codes) or as before (classic: ISO-8859-1). "
                                     "Default real."),
                      QStringLiteral("style"), QStringLiteral("real")});
    // Without a value name this is a plain switch, so the word after --https is not taken as its
    // value.
    parser.addOption({QStringLiteral("https"),
                      QStringLiteral("Serve SHIP over HTTPS on the port instead of TCP: a POST of the bare document, "
                                     "answered with the document (needs --cert and --key).")});
    parser.addOption({QStringLiteral("cert"), QStringLiteral("The server's certificate (PEM) for --https."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("key"), QStringLiteral("The certificate's private key (PEM) for --https."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("ship-key"),
                      QStringLiteral("With --https: answer only requests carrying this key in Salto-SHIP-Key "
                                     "(401 otherwise)."),
                      QStringLiteral("key")});
    parser.addOption({QStringLiteral("write-users"),
                      QStringLiteral("Write the users (after --state) as a users file and exit."),
                      QStringLiteral("path")});
    // Ends the process itself on --help or an unknown option, so the code below runs only with
    // options that were declared above.
    parser.process(app);

    TSimOptions options;
    bool ok = false;
    const int port = parser.value(QStringLiteral("port")).toInt(&ok);
    // The range is checked before the cast to 16 bits: 70000 would otherwise wrap to 4464 and the
    // server would listen on a port nobody asked for. 0 passes and asks for a free port.
    if (!ok || port < 0 || port > 0xFFFF) {
        err << "ship-sim: invalid --port " << parser.value(QStringLiteral("port")) << Qt::endl;
        return 2;
    }
    options.iPort = static_cast<quint16>(port);
    // Takes a numeric IPv4 or IPv6 address; host names are not looked up, so "localhost" is
    // refused.
    if (!options.Bind.setAddress(parser.value(QStringLiteral("bind")))) {
        err << "ship-sim: invalid --bind " << parser.value(QStringLiteral("bind")) << Qt::endl;
        return 2;
    }
    if (!ParseFault(parser.value(QStringLiteral("fault")), options.Fault)) {
        err << "ship-sim: invalid --fault " << parser.value(QStringLiteral("fault")) << Qt::endl;
        return 2;
    }
    // Text that is not a number converts to 0 and negative values are raised to 0, so this option
    // never stops the start: "-50" and "abc" both mean no pause.
    options.iSlowPauseMs = qMax(0, parser.value(QStringLiteral("slow-ms")).toInt());
    options.bHttps = parser.isSet(QStringLiteral("https"));
    options.CertFile = parser.value(QStringLiteral("cert"));
    options.KeyFile = parser.value(QStringLiteral("key"));
    options.ShipKey = parser.value(QStringLiteral("ship-key"));
    // Tests for empty values rather than isSet(), so --cert with an empty path is refused just
    // like a missing --cert.
    if (options.bHttps && (options.CertFile.isEmpty() || options.KeyFile.isEmpty())) {
        err << "ship-sim: --https needs --cert and --key" << Qt::endl;
        return 2;
    }
    // Here isSet() is right: giving one of these without --https is refused even if its value is
    // empty, instead of being ignored while the server speaks plain TCP.
    if (!options.bHttps && (parser.isSet(QStringLiteral("cert")) || parser.isSet(QStringLiteral("key")) ||
                            parser.isSet(QStringLiteral("ship-key")))) {
        err << "ship-sim: --cert, --key and --ship-key go with --https" << Qt::endl;
        return 2;
    }

    TSimSettings settings;
    const QString paging = parser.value(QStringLiteral("paging"));
    if (paging == QStringLiteral("inclusive") || paging == QStringLiteral("exclusive")) {
        settings.Paging = paging == QStringLiteral("inclusive") ? TSimPaging::Inclusive : TSimPaging::Exclusive;
    } else {
        err << "ship-sim: invalid --paging " << paging << Qt::endl;
        return 2;
    }
    // Shared by the calls below that can fail; each failure is printed at once and ends the
    // program, so no message is carried over to a later step.
    QString error;
    if (!TSaltoSimulator::ParseMifareOmit(parser.value(QStringLiteral("mifare-omit")), settings.MifareOmit, error)) {
        err << "ship-sim: invalid --mifare-omit: " << error << Qt::endl;
        return 2;
    }
    settings.StatePath = parser.value(QStringLiteral("state"));
    const QString style = parser.value(QStringLiteral("style"));
    if (style == QStringLiteral("real") || style == QStringLiteral("classic")) {
        settings.Style = style == QStringLiteral("real") ? TSimStyle::Real : TSimStyle::Classic;
    } else {
        err << "ship-sim: invalid --style " << style << Qt::endl;
        return 2;
    }

    std::optional<TSimUsers> users;
    if (parser.isSet(QStringLiteral("users-file"))) {
        if (parser.isSet(QStringLiteral("users"))) {
            err << "ship-sim: --users and --users-file exclude each other" << Qt::endl;
            return 2;
        }
        // --ids has the default "numbered", so its value is never empty here; only isSet() tells
        // whether the user typed it.
        if (parser.isSet(QStringLiteral("ids"))) {
            err << "ship-sim: --ids goes with generated users, not with --users-file" << Qt::endl;
            return 2;
        }
        users = TSimUsers::FromFile(parser.value(QStringLiteral("users-file")), error);
    } else {
        int count = TSaltoSimulator::cDemoUserCount;
        if (parser.isSet(QStringLiteral("users"))) {
            count = parser.value(QStringLiteral("users")).toInt(&ok);
            // 0 is accepted and asks the generator for no users; "-1" and "ten" are refused.
            if (!ok || count < 0) {
                err << "ship-sim: invalid --users " << parser.value(QStringLiteral("users")) << Qt::endl;
                return 2;
            }
        }
        // Names in their own script travel only in UTF-8 answers; classic ones get their Latin-1 spelling.
        TSimGeneration how;
        // Depends on settings.Style, so --style has to be read before the users are generated.
        how.bAnyScript = settings.Style == TSimStyle::Real;
        const QString ids = parser.value(QStringLiteral("ids"));
        if (ids == QStringLiteral("numbered") || ids == QStringLiteral("space")) {
            how.Ids = ids == QStringLiteral("space") ? TSimIdForm::Space : TSimIdForm::Numbered;
        } else {
            err << "ship-sim: invalid --ids " << ids << Qt::endl;
            return 2;
        }
        users = TSimUsers::FromList(TSimUserGenerator::Generate(count, how), error);
    }
    // Both sources end here: an empty optional means that the file could not be used or that the
    // list was refused, and error holds the reason.
    if (!users) {
        err << "ship-sim: cannot read the users: " << error << Qt::endl;
        return 1;
    }
    // Taken now because the next line moves the users into the simulator; the start message
    // further down still needs the number.
    const qsizetype userCount = users->Count();
    auto simulator = std::make_unique<TSaltoSimulator>(std::move(*users), settings);
    // Comes before both the export and the listening, so that a written users file and the very
    // first answer already contain the saved key changes.
    if (!simulator->RestoreState(error)) {
        err << "ship-sim: cannot read the state file: " << error << Qt::endl;
        return 1;
    }
    // Leaves before a server is created, so the export works even while the port is in use. The
    // options above are still checked first.
    if (parser.isSet(QStringLiteral("write-users"))) {
        if (!simulator->Users().WriteFile(parser.value(QStringLiteral("write-users")), error)) {
            err << "ship-sim: cannot write the users: " << error << Qt::endl;
            return 1;
        }
        return 0;
    }

    // The server takes over the simulator, so the local pointer is empty from here on. The server
    // lives on the stack of main and stays alive until the event loop ends.
    TShipSimServer server(options, std::move(simulator));
    if (!server.Listen(error)) {
        err << "ship-sim: cannot listen: " << error << Qt::endl;
        return 1;
    }
    // The server gets a pointer to out, which must outlive it. It does, because out is declared
    // earlier in main and is therefore destroyed later.
    server.SetLog(&out);
    // The port stands alone on its line for scripts to read, and is asked from the server because
    // with --port 0 the option does not tell it. Qt::endl also flushes, so a reader on a pipe gets
    // the line immediately.
    out << server.Port() << Qt::endl;
    out << "ship-sim listening on " << options.Bind.toString() << ':' << server.Port() << ", " << userCount
        << " users, paging " << paging << ", style " << style;
    // Says only that a SHIP key is in force and does not print the key, which keeps it out of
    // captured output.
    if (options.bHttps)
        out << ", HTTPS" << (options.ShipKey.isEmpty() ? "" : " with SHIP key");
    if (!settings.StatePath.isEmpty())
        out << ", state " << settings.StatePath;
    out << Qt::endl;
    // The Qt event loop drives the server from here; its result becomes the exit code.
    return app.exec();
}
