// badgoractl: the administrators' command line, built on the same libraries as the program.
#include "UCtlSupport.h"
#include "UDesignViewCommand.h"
#include "UIssueCommands.h"
#include "UTemplateCommands.h"
#include "app/UServices.h"
#include "foundation/EBadgoraError.h"
#include "foundation/ULog.h"
#include "desk/UServiceRegistry.h"
#include "foundation/UFolders.h"
#include "foundation/USettings.h"
#include "db/TdtmDB.h"
#include "db/USaltoSearch.h"
#include "desk/TDeskWorkflows.h"
#include "persons/TPersonTable.h"
#include "persons/UPersonTsv.h"
#include "desk/TPersonDataset.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QGuiApplication>
#include <QImage>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

#include <memory>
#include <QTextStream>

namespace {

void PrintUsage()
{
    Out() << "Aufruf: badgoractl [--home ORDNER] BEFEHL [OPTIONEN]\n"
             "\n"
             "Befehle:\n"
             "  ship-info [--host H] [--port P]   Verbindung zum SHIP-Server prüfen (GetInfo)\n"
             "  users [--host H] [--port P]       alle Personen aus SALTO (tabulatorgetrennt)\n"
             "  user EXTID                        eine Person aus SALTO\n"
             "  key-status EXTID                  Schlüsselstatus und ROM-Code\n"
             "  cancel-key EXTID                  Schlüssel der Person entziehen\n"
             "  key-data EXTID KARTENID [--desfire]  Schlüsseldaten für eine Karte\n"
             "  search TEXT                       Personen über die SALTO-Datenbank suchen, dann aus SALTO lesen\n"
             "  photo EXTID                       Foto der Person in den Data-Ordner holen\n"
             "  db-check                          beide Datenbanken verbinden, Unterschriften-Tabelle anlegen\n"
             "  encoders                          Encoder des Kodierprogramms auflisten\n"
             "  encode EXTID [--encoderlogging]   Karte für die Person einziehen und kodieren\n"
             "  report VORLAGE [--var NAME=WERT]... [--persons DATEI.tsv] --pdf AUS.pdf [--png AUS.png]\n"
             "                                    Berichtsvorlage als PDF (und Seite 1 als PNG) ausgeben;\n"
             "                                    Variablen in der Kategorie KorvelIT, Personen wie von users\n"
             "  report VORLAGE --design-view --pdf AUS.pdf [--png AUS.png]\n"
             "                                    jede Seite einmal wie im Designer: Bänder an ihrem Platz,\n"
             "                                    Ausdrücke wie geschrieben, ohne Daten\n"
             "  template resave EIN.fr3 AUS.fr3   Berichtsvorlage laden und unverändert wieder speichern\n"
             "  template compare ALT.fr3 NEU.fr3  verlorene, geänderte und hinzugefügte Elemente und Attribute\n"
             "  issue EXTID... [--replace ask|all|never] [--no-print] [--pdf-dir ORDNER]\n"
             "                                    Medium zuweisen und drucken, Person für Person in dieser\n"
             "                                    Reihenfolge; --replace beantwortet die Frage nach einem\n"
             "                                    vorhandenen Medium (ask: im Terminal), --pdf-dir schreibt\n"
             "                                    die Karten als ORDNER/EXTID.pdf statt zu drucken; in SALTO\n"
             "                                    gesperrte oder abgelaufene Personen: Frage im Terminal\n"
             "                                    (ask), sonst ausgelassen\n"
             "  print-card EXTID [--pdf DATEI]    Karte der Person drucken (oder als PDF), ohne Kodierung\n"
             "  config get ABSCHNITT SCHLÜSSEL    Wert aus CONFIG.INI ausgeben\n"
             "  config set ABSCHNITT SCHLÜSSEL WERT  Wert in CONFIG.INI schreiben\n"
             "  config set-key ABSCHNITT SCHLÜSSEL WERT  Kartenschlüssel (Badgora KeyA, KeyB) und den\n"
             "                                    SHIP-Schlüssel (SHIP Key) geschützt speichern, wie der\n"
             "                                    Einstellungsdialog sie speichert\n"
             "\n"
             "--home ORDNER   Programmordner mit CONFIG.INI (sonst BADGORA_HOME oder der Ordner des Programms)\n"
             "--host, --port  SHIP-Server statt [SHIP] Host und Port aus CONFIG.INI (bei allen SALTO-Befehlen)\n"
          << Qt::flush;
}

int FailSalto(const QString &AError)
{
    Err() << "Fehler SALTO: " << AError << Qt::endl;
    return 1;
}

void PrintPersons(const TPersonTable &ATable)
{
    WritePersonsTsv(ATable, Out());
    Out().flush();
}

int CmdShipInfo(QStringList AArgs)
{
    const auto ship = ShipFor(AArgs);
    if (!ship || !AArgs.isEmpty())
        return Usage("ship-info [--host H] [--port P]");
    QString error;
    const QString result = ship->GetInfo(error);
    if (!error.isEmpty()) {
        Err() << "Fehler: " << error << Qt::endl;
        return 1;
    }
    Out() << "Erfolgreich: " << result << Qt::endl;
    return 0;
}

int CmdUsers(QStringList AArgs)
{
    const auto ship = ShipFor(AArgs);
    if (!ship || !AArgs.isEmpty())
        return Usage("users [--host H] [--port P]");
    TPersonTable table;
    QString error;
    const bool ok = ship->GetUserListTab(error, table, QString());
    PrintPersons(table);
    if (!ok)
        return FailSalto(error.isEmpty() ? QStringLiteral("Die Benutzerliste konnte nicht gelesen werden.") : error);
    return 0;
}

int CmdUser(QStringList AArgs)
{
    const auto ship = ShipFor(AArgs);
    if (!ship || AArgs.size() != 1)
        return Usage("user EXTID [--host H] [--port P]");
    TPersonTable table;
    table.Open();
    QString error;
    if (!ship->GetUserToTab(error, table, AArgs.first()))
        return FailSalto(error.isEmpty() ? QStringLiteral("Der Benutzer konnte nicht gelesen werden.") : error);
    PrintPersons(table);
    if (table.RowCount() == 0) {
        Err() << "Kein Benutzer mit der ExtUserID " << AArgs.first() << Qt::endl;
        return 1;
    }
    return 0;
}

int CmdKeyStatus(QStringList AArgs)
{
    const auto ship = ShipFor(AArgs);
    if (!ship || AArgs.size() != 1)
        return Usage("key-status EXTID [--host H] [--port P]");
    QString error, romCode;
    int status = 0;
    if (!ship->GetUserKeyStatusAndRomCode(error, AArgs.first(), status, romCode))
        return FailSalto(error.isEmpty() ? QStringLiteral("Kein Benutzer mit der ExtUserID ") + AArgs.first() : error);
    Out() << status << '\t' << romCode << Qt::endl;
    return 0;
}

int CmdCancelKey(QStringList AArgs)
{
    const auto ship = ShipFor(AArgs);
    if (!ship || AArgs.size() != 1)
        return Usage("cancel-key EXTID [--host H] [--port P]");
    QString error;
    if (!ship->SetUserCancelKey(error, AArgs.first()))
        return FailSalto(error.isEmpty() ? QStringLiteral(" Prüfen Sie die SHIP Server Einstellungen.") : error);
    Out() << "Erfolgreich: Schlüssel von " << AArgs.first() << " entzogen." << Qt::endl;
    return 0;
}

int CmdKeyData(QStringList AArgs)
{
    const bool desfire = AArgs.removeAll(QStringLiteral("--desfire")) > 0;
    const auto ship = ShipFor(AArgs);
    if (!ship || AArgs.size() != 2)
        return Usage("key-data EXTID KARTENID [--desfire] [--host H] [--port P]");
    QString error;
    const QString data = desfire ? ship->GetDesfireBinaryData(AArgs.at(0), AArgs.at(1), error)
                                 : ship->GetBinaryData(AArgs.at(0), AArgs.at(1), error);
    if (data.isEmpty())
        return FailSalto(error);
    Out() << data << Qt::flush;
    return 0;
}

// Connects the SALTO database as CONFIG.INI says; false with a message on standard error.
bool ConnectSaltoDb()
{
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

int CmdSearch(QStringList AArgs)
{
    const auto ship = ShipFor(AArgs);
    if (!ship || AArgs.size() != 1)
        return Usage("search TEXT [--host H] [--port P]");
    TdtmDB dtmDB;
    if (!ConnectSaltoDb())
        return 1;
    TPersonTable table;
    table.Open();
    const QString text = AArgs.first();
    if (text.size() >= 3) {
        QStringList ids;
        SearchSaltoDb(*oDB, text, ids);
        for (const QString &id : std::as_const(ids)) {
            QString error;
            if (!ship->GetUserToTab(error, table, id)) {
                PrintPersons(table);
                return FailSalto(error.isEmpty() ? QStringLiteral("Der Benutzer %1 konnte nicht gelesen werden.").arg(id)
                                                 : error);
            }
        }
    }
    PrintPersons(table);
    return 0;
}

int CmdPhoto(const QStringList &AArgs)
{
    if (AArgs.size() != 1)
        return Usage("photo EXTID");
    TdtmDB dtmDB;
    if (!ConnectSaltoDb())
        return 1;
    Out() << QDir::toNativeSeparators(DataFolder() + FetchPhoto(*oDB, AArgs.first())) << Qt::endl;
    return 0;
}

int CmdDbCheck(const QStringList &AArgs)
{
    if (!AArgs.isEmpty())
        return Usage("db-check");
    TdtmDB dtmDB;
    TdtmDB2 dtmDB2;
    bool ok = true;
    auto report = [&ok](const QString &ALabel, bool AInUse, TKorvelDB &ADB, bool AConnected) {
        const TConnectionParams &params = ADB.Params();
        if (!AInUse)
            Out() << ALabel << ": nicht eingeschaltet" << Qt::endl;
        else if (AConnected)
            Out() << ALabel << ": verbunden (" << params.cProvider << ", " << params.cServer << ", "
                  << params.cDatabase << ")" << Qt::endl;
        else {
            Out() << ALabel << ": Fehler: " << ADB.LastError() << Qt::endl;
            ok = false;
        }
    };
    const bool saltoInUse = TdtmDB::UseDB();
    report(QStringLiteral("SALTO-Datenbank"), saltoInUse, *oDB, saltoInUse && oDB->ConnectDB());
    const bool signaturesInUse = TdtmDB2::UseDB();
    const bool signatures = signaturesInUse && oDB2->ConnectDB() && oDB2->CreateDB() &&
                            oDB2->TableExists(QStringLiteral("BadgoraSignature"));
    report(QStringLiteral("Unterschriften-Datenbank"), signaturesInUse, *oDB2, signatures);
    return ok ? 0 : 1;
}

int CmdEncoders(const QStringList &AArgs)
{
    if (!AArgs.isEmpty())
        return Usage("encoders");
    const QStringList encoders = TServiceRegistry::Instance().NewEncoder()->GetEncoderList();
    for (const QString &name : encoders)
        Out() << name << '\n';
    Out().flush();
    return 0;
}

int CmdEncode(QStringList AArgs)
{
    if (AArgs.removeAll(QStringLiteral("--encoderlogging")) > 0)
        SetEncoderLogging(true);
    const auto ship = ShipFor(AArgs);
    if (!ship || AArgs.size() != 1)
        return Usage("encode EXTID [--encoderlogging] [--host H] [--port P]");
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(TDeskWorkflows::ReadEncoderSettings());
    QString result, removed;
    const bool ok = encoder->PrintAndEncode(AArgs.first(), result, removed);
    if (!removed.isEmpty())
        Out() << "Medium entzogen: " << removed << '\n';
    (ok ? Out() : Err()) << (ok ? "Erfolgreich: " : "Fehler: ") << result << Qt::endl;
    return ok ? 0 : 1;
}

int CmdConfig(const QStringList &AArgs)
{
    if (AArgs.size() == 3 && AArgs.at(0) == QStringLiteral("get")) {
        Out() << ReadConfigIni(AArgs.at(1), AArgs.at(2)) << Qt::endl;
        return 0;
    }
    if (AArgs.size() == 4 && AArgs.at(0) == QStringLiteral("set")) {
        WriteConfigIni(AArgs.at(1), AArgs.at(2), AArgs.at(3));
        return 0;
    }
    // Card keys and the SHIP key are kept in the stored form the settings dialog writes, never as plain text.
    if (AArgs.size() == 4 && AArgs.at(0) == QStringLiteral("set-key")) {
        WriteConfigIni(AArgs.at(1), AArgs.at(2), StoredKeyOf(AArgs.at(3)));
        return 0;
    }
    Err() << "Aufruf: badgoractl config get ABSCHNITT SCHLÜSSEL | config set ABSCHNITT SCHLÜSSEL WERT | "
             "config set-key ABSCHNITT SCHLÜSSEL WERT"
          << Qt::endl;
    return 2;
}

// Renders a template offline: variables from the command line, persons from a file written by "users".
int CmdReport(QStringList &AArgs)
{
    if (AArgs.removeAll(QStringLiteral("--design-view")) > 0)
        return CmdReportDesignView(AArgs);
    QString pdf, png, persons;
    bool hasPdf = false, hasPng = false, hasPersons = false;
    QStringList variables;
    for (;;) {
        QString value;
        bool found = false;
        if (!TakeOption(AArgs, QStringLiteral("--var"), value, found))
            return Usage("report VORLAGE [--var NAME=WERT]... [--persons DATEI.tsv] --pdf AUS.pdf [--png AUS.png]");
        if (!found)
            break;
        variables.append(value);
    }
    if (!TakeOption(AArgs, QStringLiteral("--pdf"), pdf, hasPdf) || !TakeOption(AArgs, QStringLiteral("--png"), png, hasPng)
        || !TakeOption(AArgs, QStringLiteral("--persons"), persons, hasPersons) || !hasPdf || AArgs.size() != 1)
        return Usage("report VORLAGE [--var NAME=WERT]... [--persons DATEI.tsv] --pdf AUS.pdf [--png AUS.png]");

    CreateReportModule();
    const auto freeModule = qScopeGuard([] { FreeReportModule(); });
    TPersonTable table;
    table.Open();
    if (hasPersons) {
        QString error;
        if (!ReadPersonsTsv(persons, table, error)) {
            Err() << "Fehler: " << error << Qt::endl;
            return 1;
        }
    }
    oReportEngine->LadeReport(AArgs.first());
    for (const QString &variable : variables) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        if (equals <= 0)
            return Usage("report ... --var NAME=WERT");
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), variable.left(equals), variable.mid(equals + 1), true);
    }
    TPersonDataset dataset(table);
    oReportEngine->AddDataSet(&dataset, QStringLiteral("Personen"));
    oReportEngine->DruckeReportAsPDF(pdf);
    Out() << "PDF: " << QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()) << '\n';
    if (hasPng) {
        TReportRenderer renderer(dtmReport->frxRep1, dtmReport->Variables());
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        const QImage page = renderer.RenderPageImage(0, 300);
        if (page.isNull() || !page.save(png, "PNG")) {
            Err() << "Fehler: Das Bild \"" << png << "\" kann nicht geschrieben werden." << Qt::endl;
            return 1;
        }
        Out() << "PNG: " << QDir::toNativeSeparators(QFileInfo(png).absoluteFilePath()) << '\n';
    }
    Out().flush();
    return 0;
}

// The command word is the first argument that is not "--home" or its value.
QByteArray CommandWord(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--home") {
            ++i;
            continue;
        }
        return arg;
    }
    return QByteArray();
}

} // namespace

int main(int argc, char *argv[])
{
    // Cards are rendered with fonts, which needs the GUI application; no window is ever shown, so the other
    // commands stay with the plain one and run without any display plugin.
    const QByteArray word = CommandWord(argc, argv);
    const bool prints = word == "issue" || word == "print-card";
    std::unique_ptr<QCoreApplication> app;
    if (prints || word == "report") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("badgoractl"));
    QStringList args = QCoreApplication::arguments().mid(1);

    QString home;
    bool hasHome = false;
    if (!TakeOption(args, QStringLiteral("--home"), home, hasHome)) {
        PrintUsage();
        return 2;
    }
    if (hasHome)
        qputenv("BADGORA_HOME", QDir(home).absolutePath().toLocal8Bit());

    if (args.isEmpty() || args.first() == QStringLiteral("--help") || args.first() == QStringLiteral("-h")) {
        PrintUsage();
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    RegisterServices();
    try {
        if (command == QStringLiteral("ship-info"))
            return CmdShipInfo(args);
        if (command == QStringLiteral("config"))
            return CmdConfig(args);
        if (command == QStringLiteral("search"))
            return CmdSearch(args);
        if (command == QStringLiteral("photo"))
            return CmdPhoto(args);
        if (command == QStringLiteral("db-check"))
            return CmdDbCheck(args);
        if (command == QStringLiteral("encoders"))
            return CmdEncoders(args);
        if (command == QStringLiteral("encode"))
            return CmdEncode(args);
        if (command == QStringLiteral("report"))
            return CmdReport(args);
        if (command == QStringLiteral("template"))
            return CmdTemplate(args);
        if (command == QStringLiteral("issue"))
            return CmdIssue(args);
        if (command == QStringLiteral("print-card"))
            return CmdPrintCard(args);
        if (command == QStringLiteral("users"))
            return CmdUsers(args);
        if (command == QStringLiteral("user"))
            return CmdUser(args);
        if (command == QStringLiteral("key-status"))
            return CmdKeyStatus(args);
        if (command == QStringLiteral("cancel-key"))
            return CmdCancelKey(args);
        if (command == QStringLiteral("key-data"))
            return CmdKeyData(args);
    } catch (const EBadgoraError &e) {
        Err() << "Fehler: " << e.Message() << Qt::endl;
        return 1;
    }
    Err() << "Unbekannter Befehl: " << command << Qt::endl;
    PrintUsage();
    return 2;
}
