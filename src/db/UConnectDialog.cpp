/*
 * Keeps the one installed login dialog in a function-local static, and plays back scripted
 * answers, one per call, in the order they were queued.
 */
#include "db/UConnectDialog.h"

namespace {

std::shared_ptr<IConnectDialog> &CurrentDialog()
{
    static std::shared_ptr<IConnectDialog> dialog;
    return dialog;
}

} // namespace

IConnectDialog *ConnectDialog()
{
    return CurrentDialog().get();
}

void SetConnectDialog(std::shared_ptr<IConnectDialog> ADialog)
{
    CurrentDialog() = std::move(ADialog);
}

bool TScriptedConnectDialog::Execute(TConnectionParams &AParams, const TDatabaseLister &AListDatabases)
{
    FShown.push_back(AParams);
    // The lister gets the parameters as shown, before a confirmed answer overwrites them.
    FLastDatabases = AListDatabases ? AListDatabases(AParams) : QStringList();
    if (FAnswers.empty())
        return false;
    const TAnswer answer = FAnswers.front();
    FAnswers.erase(FAnswers.begin());
    if (answer.bConfirm)
        AParams = answer.Params;
    return answer.bConfirm;
}
