#pragma once

#include "db/UConnectDialog.h"

// The login dialog "Anmeldung" as a modal Qt window over the active window.
class TQtConnectDialog : public IConnectDialog {
public:
    bool Execute(TConnectionParams &AParams, const TDatabaseLister &AListDatabases) override;
};
