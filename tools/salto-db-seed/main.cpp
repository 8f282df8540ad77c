// salto-db-seed: fills a stand-in of the SALTO database (users, ExtIDs, photos) with the same people
// as ship-sim, for tests and the demo.
#include "TPortraitRenderer.h"
#include "TSaltoDbSeeder.h"
#include "TSaltoSimulator.h"
#include "TSeedTarget.h"
#include "TSimUserGenerator.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include <optional>

namespace {

// Replaces the file as a whole or not at all: QSaveFile writes to a temporary file and renames it
// in commit, so an existing picture survives a failed write.
bool WriteFile(const QString &APath, const QByteArray &ABytes, QString &AError)
{
    QSaveFile file(APath);
    if (!file.open(QIODevice::WriteOnly) || file.write(ABytes) != ABytes.size() || !file.commit()) {
        AError = file.errorString();
        return false;
    }
    return true;
}

} // namespace

// Returns 0 on success, 1 when the work fails and 2 when the checks below reject the arguments.
// The platform variable must be set before the application object is built, because that is when
// Qt reads it.
int main(int argc, char *argv[])
{
    // Text in the portraits needs fonts, hence a QGuiApplication; offscreen runs it without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("salto-db-seed"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    QCommandLineParser parser;
    // The text spells out rules that live in PhotoAt, OtherRows and Seed, so a change there has to
    // be repeated here.
    parser.setApplicationDescription(
        QStringLiteral("Creates tb_Users, tb_Users_Ext and tb_Users_Picture (replacing them) and fills them with the "
                       "persons that ship-sim serves for the same --users or --users-file: type 1, name "
                       "\"LastName, FirstName\", Dummy1..5 = GPF1..5, ExtID = ExtUserID. Counting the persons from "
                       "1 in ExtUserID order, those at multiples of 7 get a PNG photo, the others at multiples of 3 "
                       "a JPEG (300x400), the rest none. Three more rows of type 0 (not persons: ids 1-3, ExtIDs "
                       "ALT-0001.. unknown to SHIP, the first with a photo) show that searches must filter on type. "
                       "Names are unquoted, so PostgreSQL keeps them in lower case.\n\n"
                       "Examples:\n"
                       "  salto-db-seed --sqlite demo/salto.db\n"
                       "  salto-db-seed --postgres \"host=/tmp/pg port=54321 user=postgres dbname=salto\" --users "
                       "100000"));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("sqlite"), QStringLiteral("Target: this SQLite file (created, or replaced)."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("postgres"),
                      QStringLiteral("Target: a PostgreSQL database, given as space-separated key=value pairs "
                                     "host, port, user, password, dbname (dbname required; host may be a socket "
                                     "folder; values without spaces). The database must exist."),
                      QStringLiteral("settings")});
    // The default is only named in the help and not given to the parser; it is applied further
    // down.
    parser.addOption({QStringLiteral("users"),
                      QStringLiteral("The N persons ship-sim generates for --users N (default %1).")
                          .arg(TSaltoSimulator::cDemoUserCount),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("users-file"),
                      QStringLiteral("The persons of a ship-sim users file (JSON); excludes --users."),
                      QStringLiteral("path")});
    parser.addOption({QStringLiteral("write-default-photo"),
                      QStringLiteral("Write the neutral \"no photo\" picture (resources/default.jpg) to this JPEG "
                                     "file and exit."),
                      QStringLiteral("path")});
    // Handles --help and unknown options itself by ending the process, so the code below sees only
    // options that parsed.
    parser.process(app);

    QString error;
    // Comes before the target check because this mode needs neither a database nor users.
    if (parser.isSet(QStringLiteral("write-default-photo"))) {
        const QByteArray jpeg = TPortraitRenderer::Encode(TPortraitRenderer::NoPhoto(), "JPG");
        if (jpeg.isEmpty() || !WriteFile(parser.value(QStringLiteral("write-default-photo")), jpeg, error)) {
            err << "salto-db-seed: cannot write the picture: " << error << Qt::endl;
            return 1;
        }
        return 0;
    }

    const bool sqlite = parser.isSet(QStringLiteral("sqlite"));
    const bool postgres = parser.isSet(QStringLiteral("postgres"));
    // Equal flags mean both or neither were given.
    if (sqlite == postgres) {
        err << "salto-db-seed: give exactly one of --sqlite and --postgres (see --help)" << Qt::endl;
        return 2;
    }
    // TSeedTarget has a private default constructor, so the optional provides the empty state
    // until a branch fills it.
    std::optional<TSeedTarget> target;
    if (sqlite) {
        target = TSeedTarget::Sqlite(parser.value(QStringLiteral("sqlite")));
    } else {
        target = TSeedTarget::Postgres(parser.value(QStringLiteral("postgres")), error);
        if (!target) {
            err << "salto-db-seed: invalid --postgres: " << error << Qt::endl;
            return 2;
        }
    }

    std::optional<TSimUsers> users;
    if (parser.isSet(QStringLiteral("users-file"))) {
        if (parser.isSet(QStringLiteral("users"))) {
            err << "salto-db-seed: --users and --users-file exclude each other" << Qt::endl;
            return 2;
        }
        users = TSimUsers::FromFile(parser.value(QStringLiteral("users-file")), error);
    } else {
        int count = TSaltoSimulator::cDemoUserCount;
        if (parser.isSet(QStringLiteral("users"))) {
            bool ok = false;
            count = parser.value(QStringLiteral("users")).toInt(&ok);
            // 0 passes this check; Seed given an empty list would write just the three rows of
            // type 0.
            if (!ok || count < 0) {
                err << "salto-db-seed: invalid --users " << parser.value(QStringLiteral("users")) << Qt::endl;
                return 2;
            }
        }
        users = TSimUsers::FromList(TSimUserGenerator::Generate(count), error);
    }
    // Covers both sources: each leaves users empty on failure and puts the reason in error.
    if (!users) {
        err << "salto-db-seed: cannot read the users: " << error << Qt::endl;
        return 1;
    }

    // Started after the users are loaded, so the reported time covers opening, rendering and
    // writing, but not generating the persons or reading their file.
    QElapsedTimer timer;
    timer.start();
    TSeedCounts counts;
    bool seeded = false;
    {
        // The block ends the life of this handle before removeDatabase below; Qt warns that a
        // connection is still in use if a copy of it exists at that point.
        QSqlDatabase db;
        if (!target->Open(QStringLiteral("seed"), db, error)) {
            err << "salto-db-seed: cannot open " << target->Describe() << ": " << error << Qt::endl;
            return 1;
        }
        // The rollback in Seed cannot bring back an earlier SQLite file, because Open has already
        // deleted it by now.
        seeded = TSaltoDbSeeder::Seed(db, *users, counts, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("seed"));
    // Reported only after the connection is closed and removed, which works because error holds
    // its own copy of the message.
    if (!seeded) {
        err << "salto-db-seed: " << target->Describe() << ": " << error << Qt::endl;
        return 1;
    }
    // The photo counts cover persons only: 21 persons give 6 JPEG and 3 PNG, and the photo of the
    // first type 0 row is not included.
    out << "salto-db-seed: " << target->Describe() << ": " << counts.iPersons << " persons (" << counts.iJpegs
        << " JPEG, " << counts.iPngs << " PNG photos), " << counts.iOthers << " rows of type 0, in " << timer.elapsed()
        << " ms" << Qt::endl;
    return 0;
}
