/*
 * Plays the operator of the connect dialog: Execute() logs its input, calls the lister and takes
 * the next queued answer.
 */
#include "TScriptedConnectDialog.h"

bool TScriptedConnectDialog::Execute(TConnectionParams &AParams, const TDatabaseLister &AListDatabases)
{
    // Copied before a confirmed answer overwrites AParams.
    FShown.push_back(AParams);
    FLastDatabases = AListDatabases ? AListDatabases(AParams) : QStringList();
    if (FAnswers.empty())
        return false;
    const TAnswer answer = FAnswers.front();
    FAnswers.erase(FAnswers.begin());
    if (answer.bConfirm)
        AParams = answer.Params;
    return answer.bConfirm;
}
