#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>
#include <memory>

// What a database connection is opened with; the six keys of sections DB and DB2 of CONFIG.INI.
struct TConnectionParams {
    QString cProvider; // "SQL Server", "PostgreSQL" or "SQLite"
    QString cServer;
    int iPort = 0;
    QString cUser;
    QString cPassword;
    QString cDatabase;

    bool operator==(const TConnectionParams &) const = default;
};

// Lists the databases of a server for the dialog's drop-down; an empty list when they cannot be listed.
using TDatabaseLister = std::function<QStringList(const TConnectionParams &AParams)>;

// The login dialog "Anmeldung" the operator sees when a connection cannot be opened. The database
// layer reaches it only through this interface, so it runs without widgets in tests and on the
// command line.
class IConnectDialog {
public:
    virtual ~IConnectDialog() = default;
    // Shows the dialog pre-filled with AParams; true with the edited values on "Ok", false on "Abbrechen".
    virtual bool Execute(TConnectionParams &AParams, const TDatabaseLister &AListDatabases) = 0;
};

// The dialog in use; none until a program installs one, and without one a connection that cannot be
// opened simply fails (the command line reports the driver's message instead).
IConnectDialog *ConnectDialog();
void SetConnectDialog(std::shared_ptr<IConnectDialog> ADialog);
