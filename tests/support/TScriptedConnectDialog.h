/*
 * Holds a queue of prepared answers for the connect dialog and a log of the parameters passed in.
 * A test queues its answers first, runs the code under test and then reads the log.
 */
#pragma once

#include "db/UConnectDialog.h"

#include <QStringList>

#include <vector>

// Answers from a script and records what it was shown; with nothing scripted it cancels.
class TScriptedConnectDialog : public IConnectDialog {
public:
    void QueueConfirm(const TConnectionParams &AParams) { FAnswers.push_back({true, AParams}); }
    void QueueCancel() { FAnswers.push_back({false, {}}); }

    bool Execute(TConnectionParams &AParams, const TDatabaseLister &AListDatabases) override;

    int Calls() const { return static_cast<int>(FShown.size()); }
    const std::vector<TConnectionParams> &Shown() const { return FShown; }
    const QStringList &LastDatabases() const { return FLastDatabases; }

private:
    struct TAnswer {
        bool bConfirm;
        TConnectionParams Params;
    };
    std::vector<TAnswer> FAnswers;
    std::vector<TConnectionParams> FShown;
    // Result of the lister in the last call; empty when none was given.
    QStringList FLastDatabases;
};
