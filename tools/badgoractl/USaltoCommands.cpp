/*
 * Runs single queries and actions against SALTO and prints the results. The SHIP commands get
 * their client from ShipFor; the photo comes through the database, while search finds IDs in the
 * database and then loads each person over SHIP. Errors go to standard error, except that db-check
 * puts connection problems into its report on standard output. Exit code 0 or 1 tells success from
 * failure.
 */
#include "USaltoCommands.h"

#include "UCtlSupport.h"
#include "db/TdtmDB.h"
#include "db/USaltoSearch.h"
#include "desk/UServiceRegistry.h"
#include "foundation/UFolders.h"
#include "persons/TPersonTable.h"
#include "persons/UPersonTsv.h"

#include <QCommandLineParser>
#include <QDir>

namespace {

int FailSalto(const QString &AError)
{
    Err() << "Fehler SALTO: " << AError << Qt::endl;
    return 1;
}

void PrintPersons(const TPersonTable &ATable)
{
    WritePersonsTsv(ATable, Out());
    // Flushed at once, so the rows are out before an error message the caller may write next.
    Out().flush();
}

// Connects the SALTO database as CONFIG.INI says; false with a message on standard error.
bool ConnectSaltoDb()
{
    // Being switched off is a failure here, unlike in CmdDbCheck, because search and photo need
    // this database.
    if (!TdtmDB::UseDB()) {
        Err() << "Fehler: Die SALTO-Datenbank ist nicht eingeschaltet ([DB] UsingSaltoDB)." << Qt::endl;
        return false;
    }
    if (!oDB->ConnectDB()) {
        Err() << "Fehler DB: " << oDB->LastError() << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int CmdShipInfo(const QStringList &, const QCommandLineParser &AOptions)
{
    QString error;
    const QString result = ShipFor(AOptions)->GetInfo(error);
    if (!error.isEmpty()) {
        Err() << "Fehler: " << error << Qt::endl;
        return 1;
    }
    Out() << "Erfolgreich: " << result << Qt::endl;
    return 0;
}

int CmdUsers(const QStringList &, const QCommandLineParser &AOptions)
{
    TPersonTable table;
    QString error;
    // The outcome is kept until the table is printed, so whatever rows it holds after a failure
    // still come out, followed by the error and exit code 1.
    const bool ok = ShipFor(AOptions)->GetUserListTab(error, table, QString());
    PrintPersons(table);
    if (!ok)
        return FailSalto(error);
    return 0;
}

int CmdUser(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    TPersonTable table;
    table.Open();
    QString error;
    if (!ShipFor(AOptions)->GetUserToTab(error, table, AValues.first()))
        return FailSalto(error);
    PrintPersons(table);
    // A successful call that leaves no row means the ID was not found: exit code 1, though SALTO
    // reported no error.
    if (table.RowCount() == 0) {
        Err() << "Kein Benutzer mit der ExtUserID " << AValues.first() << Qt::endl;
        return 1;
    }
    return 0;
}

int CmdKeyStatus(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    QString error, romCode;
    int status = 0;
    if (!ShipFor(AOptions)->GetUserKeyStatusAndRomCode(error, AValues.first(), status, romCode))
        return FailSalto(error);
    Out() << status << '\t' << romCode << Qt::endl;
    return 0;
}

int CmdCancelKey(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    QString error;
    if (!ShipFor(AOptions)->SetUserCancelKey(error, AValues.first()))
        return FailSalto(error);
    Out() << "Erfolgreich: Schlüssel von " << AValues.first() << " entzogen." << Qt::endl;
    return 0;
}

int CmdKeyData(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    const auto ship = ShipFor(AOptions);
    QString error;
    const QString data = AOptions.isSet(QStringLiteral("desfire"))
                             ? ship->GetDesfireBinaryData(AValues.at(0), AValues.at(1), error)
                             : ship->GetBinaryData(AValues.at(0), AValues.at(1), error);
    // Success is read from the error text alone; the data itself is not checked.
    if (!error.isEmpty())
        return FailSalto(error);
    // No line end is added, so a caller that captures the output gets the data alone.
    Out() << data << Qt::flush;
    return 0;
}

int CmdSearch(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    const auto ship = ShipFor(AOptions);
    TdtmDB dtmDB;
    if (!ConnectSaltoDb())
        return 1;
    TPersonTable table;
    table.Open();
    const QString text = AValues.first();
    // Under three characters nothing is searched: "Li" prints the table without persons and
    // returns 0, "Lin" goes to the database.
    if (text.size() >= 3) {
        QStringList ids;
        SearchSaltoDb(*oDB, text, ids);
        for (const QString &id : std::as_const(ids)) {
            QString error;
            // The IDs are loaded one by one into the same table; the first failure ends the run
            // after printing what the table holds by then.
            if (!ship->GetUserToTab(error, table, id)) {
                PrintPersons(table);
                return FailSalto(error);
            }
        }
    }
    PrintPersons(table);
    return 0;
}

int CmdPhoto(const QStringList &AValues, const QCommandLineParser &)
{
    TdtmDB dtmDB;
    if (!ConnectSaltoDb())
        return 1;
    Out() << QDir::toNativeSeparators(DataFolder() + FetchPhoto(*oDB, AValues.first())) << Qt::endl;
    return 0;
}

int CmdDbCheck(const QStringList &, const QCommandLineParser &)
{
    TdtmDB dtmDB;
    TdtmDB2 dtmDB2;
    bool ok = true;
    // AProblem: why the database cannot be used; empty when it can.
    auto report = [&ok](const QString &ALabel, bool AInUse, TKorvelDB &ADB, const QString &AProblem) {
        const TConnectionParams &params = ADB.Params();
        if (!AInUse)
            Out() << ALabel << ": nicht eingeschaltet" << Qt::endl;
        else if (AProblem.isEmpty())
            Out() << ALabel << ": verbunden (" << params.cProvider << ", " << params.cServer << ", " << params.cDatabase
                  << ")" << Qt::endl;
        else {
            Out() << ALabel << ": Fehler: " << AProblem << Qt::endl;
            // A database that is switched off leaves ok as it is; only a reported problem turns
            // the exit code to 1.
            ok = false;
        }
    };
    const bool saltoInUse = TdtmDB::UseDB();
    // The connection is tried only when switched on, and LastError is read only after it failed. A
    // failure here does not stop the signature check below, so one run reports on both.
    report(QStringLiteral("SALTO-Datenbank"), saltoInUse, *oDB,
           saltoInUse && !oDB->ConnectDB() ? oDB->LastError() : QString());
    const bool signaturesInUse = TdtmDB2::UseDB();
    QString signatureProblem;
    if (signaturesInUse) {
        // Connecting is not enough here: CreateDB must succeed and the table must then be found.
        if (!oDB2->ConnectDB())
            signatureProblem = oDB2->LastError();
        else if (!oDB2->CreateDB() || !oDB2->TableExists(QStringLiteral("BadgoraSignature")))
            signatureProblem = QStringLiteral("Die Tabelle BadgoraSignature fehlt und konnte nicht angelegt werden.");
    }
    report(QStringLiteral("Unterschriften-Datenbank"), signaturesInUse, *oDB2, signatureProblem);
    return ok ? 0 : 1;
}
