/*
 * Describes the command line of badgoractl as data: one table row for each form of a command, plus
 * two option groups. RunCtlCommand gathers the rows whose name is the first argument, parses with
 * their merged options, picks one form by its word or switch, checks options and values against
 * that row and then calls its Run. The usage text is built from the same rows, so the call shown
 * and the call accepted come from one place. The lists are built on first use and kept for the
 * whole run, since FormsOf hands out pointers into the table.
 */
#include "UCtlCommands.h"

#include "UConfigCommands.h"
#include "UDesignViewCommand.h"
#include "UEncoderCommands.h"
#include "UIssueCommands.h"
#include "UReportCommand.h"
#include "USaltoCommands.h"
#include "UTemplateCommands.h"

using namespace Qt::StringLiterals;

// Rows with the same cName depend on one another. ApplicationFor takes Application, and
// RunCtlCommand takes bAnyValues, from the first of them, before the form is known, so both must
// be equal in all forms of a name. An option that several forms share, such as pdf in report, must
// take a value in all of them or in none, because the merged list keeps just the first definition.
const QList<TCtlCommand> &CtlCommands()
{
    using TKind = TCtlOption::TKind;
    using TApp = TCtlApplication;
    // cValues is split at blanks to count the arguments: "EXTID KARTENID" needs exactly two,
    // "EXTID..." one or more. For "report V.fr3 --design-view --pdf a.pdf" the first report row
    // has no Selects option and is kept as the fallback; the second has its switch set and is
    // chosen, and --var would then be refused because that row lacks it. "config set A B --x"
    // gives four values; dropping "set" leaves the three the call names.
    static const QList<TCtlCommand> commands{
        {.cName = u"ship-info"_s,
         .bShip = true,
         .Run = CmdShipInfo,
         .cHelp = u"Verbindung zum SHIP-Server prüfen (GetInfo)"_s},
        {.cName = u"users"_s,
         .bShip = true,
         .Run = CmdUsers,
         .cHelp = u"alle Personen aus SALTO (tabulatorgetrennt)"_s},
        {.cName = u"user"_s, .cValues = u"EXTID"_s, .bShip = true, .Run = CmdUser, .cHelp = u"eine Person aus SALTO"_s},
        {.cName = u"key-status"_s,
         .cValues = u"EXTID"_s,
         .bShip = true,
         .Run = CmdKeyStatus,
         .cHelp = u"Schlüsselstatus und ROM-Code"_s},
        {.cName = u"cancel-key"_s,
         .cValues = u"EXTID"_s,
         .bShip = true,
         .Run = CmdCancelKey,
         .cHelp = u"Schlüssel der Person entziehen"_s},
        {.cName = u"key-data"_s,
         .cValues = u"EXTID KARTENID"_s,
         .Options = {{u"desfire"_s}},
         .bShip = true,
         .Run = CmdKeyData,
         .cHelp = u"Schlüsseldaten für eine Karte"_s},
        {.cName = u"search"_s,
         .cValues = u"TEXT"_s,
         .bShip = true,
         .Run = CmdSearch,
         .cHelp = u"Personen über die SALTO-Datenbank suchen, dann aus SALTO lesen"_s},
        {.cName = u"photo"_s,
         .cValues = u"EXTID"_s,
         .Run = CmdPhoto,
         .cHelp = u"Foto der Person in den Data-Ordner holen"_s},
        {.cName = u"db-check"_s,
         .Run = CmdDbCheck,
         .cHelp = u"beide Datenbanken verbinden, Unterschriften-Tabelle anlegen"_s},
        {.cName = u"encoders"_s, .Run = CmdEncoders, .cHelp = u"Encoder des Kodierprogramms auflisten"_s},
        {.cName = u"encode"_s,
         .cValues = u"EXTID"_s,
         .Options = {{u"encoderlogging"_s}},
         .bShip = true,
         .Run = CmdEncode,
         .cHelp = u"Karte für die Person einziehen und kodieren"_s},
        {.cName = u"report"_s,
         .cValues = u"VORLAGE"_s,
         .Options = {{u"var"_s, u"NAME=WERT"_s, TKind::Repeated},
                     {u"persons"_s, u"DATEI.tsv"_s},
                     {u"pdf"_s, u"AUS.pdf"_s, TKind::Required},
                     {u"png"_s, u"AUS.png"_s}},
         .Application = TApp::Gui,
         .Run = CmdReport,
         .cHelp = u"Berichtsvorlage als PDF (und Seite 1 als PNG) ausgeben;\n"
                  u"Variablen in der Kategorie KorvelIT, Personen wie von users"_s},
        {.cName = u"report"_s,
         .cValues = u"VORLAGE"_s,
         .Options = {{u"design-view"_s, QString(), TKind::Selects},
                     {u"pdf"_s, u"AUS.pdf"_s, TKind::Required},
                     {u"png"_s, u"AUS.png"_s}},
         .Application = TApp::Gui,
         .Run = CmdReportDesignView,
         .cHelp = u"jede Seite einmal wie im Designer: Bänder an ihrem Platz,\n"
                  u"Ausdrücke wie geschrieben, ohne Daten"_s},
        {.cName = u"template"_s,
         .cWord = u"resave"_s,
         .cValues = u"EIN.fr3 AUS.fr3"_s,
         .Run = CmdTemplateResave,
         .cHelp = u"Berichtsvorlage laden und unverändert wieder speichern"_s},
        {.cName = u"template"_s,
         .cWord = u"compare"_s,
         .cValues = u"ALT.fr3 NEU.fr3"_s,
         .Run = CmdTemplateCompare,
         .cHelp = u"verlorene, geänderte und hinzugefügte Elemente und Attribute"_s},
        {.cName = u"issue"_s,
         .cValues = u"EXTID..."_s,
         .Options = {{u"replace"_s, u"ask|all|never"_s}, {u"no-print"_s}, {u"pdf-dir"_s, u"ORDNER"_s}},
         .bShip = true,
         .Application = TApp::Gui,
         .Run = CmdIssue,
         .cHelp = u"Medium zuweisen und drucken, Person für Person in dieser\n"
                  u"Reihenfolge; --replace beantwortet die Frage nach einem\n"
                  u"vorhandenen Medium (ask: im Terminal), --pdf-dir schreibt\n"
                  u"die Karten als ORDNER/EXTID.pdf statt zu drucken; in SALTO\n"
                  u"gesperrte oder abgelaufene Personen: Frage im Terminal\n"
                  u"(ask), sonst ausgelassen"_s},
        {.cName = u"print-card"_s,
         .cValues = u"EXTID"_s,
         .Options = {{u"pdf"_s, u"DATEI"_s}},
         .bShip = true,
         .Application = TApp::Gui,
         .Run = CmdPrintCard,
         .cHelp = u"Karte der Person drucken (oder als PDF), ohne Kodierung"_s},
        // CONFIG.INI takes any text, so a value may begin with dashes.
        {.cName = u"config"_s,
         .cWord = u"get"_s,
         .cValues = u"ABSCHNITT SCHLÜSSEL"_s,
         .bAnyValues = true,
         .Run = CmdConfigGet,
         .cHelp = u"Wert aus CONFIG.INI ausgeben"_s},
        {.cName = u"config"_s,
         .cWord = u"set"_s,
         .cValues = u"ABSCHNITT SCHLÜSSEL WERT"_s,
         .bAnyValues = true,
         .Run = CmdConfigSet,
         .cHelp = u"Wert in CONFIG.INI schreiben"_s},
        {.cName = u"config"_s,
         .cWord = u"set-key"_s,
         .cValues = u"ABSCHNITT SCHLÜSSEL WERT"_s,
         .bAnyValues = true,
         .Run = CmdConfigSetKey,
         .cHelp = u"Kartenschlüssel (Badgora KeyA, KeyB) und den\n"
                  u"SHIP-Schlüssel (SHIP Key) geschützt speichern, wie der\n"
                  u"Einstellungsdialog sie speichert"_s},
    };
    return commands;
}

// The list must not be empty, as PrintUsage calls first() on it. Being a single option, it is
// labelled with its value name, "--home ORDNER".
const TCtlOptionGroup &HomeOptions()
{
    static const TCtlOptionGroup home{
        {{u"home"_s, u"ORDNER"_s}},
        u"Programmordner mit CONFIG.INI (sonst BADGORA_HOME oder der Ordner des Programms)"_s};
    return home;
}

// OptionsOf appends these to every row with bShip, so such a row must not define host or port
// itself. The label "--host, --port" has 14 characters, exactly the width PrintUsage pads to.
const TCtlOptionGroup &ShipOptions()
{
    static const TCtlOptionGroup ship{
        {{u"host"_s, u"H"_s}, {u"port"_s, u"P"_s}},
        u"SHIP-Server statt [SHIP] Host und Port aus CONFIG.INI (bei allen SALTO-Befehlen)"_s};
    return ship;
}
