/*
 * Runs the login window modally with the caller's parameters and writes them back only when the
 * operator accepts it.
 */
#include "ui/TQtConnectDialog.h"

#include "ui/TfrmConnectDialog.h"

#include <QApplication>

bool TQtConnectDialog::Execute(TConnectionParams &AParams, const TDatabaseLister &AListDatabases)
{
    TfrmConnectDialog dlg(QApplication::activeWindow());
    dlg.SetParams(AParams);
    dlg.SetDatabaseLister(AListDatabases);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    AParams = dlg.Params();
    return true;
}
