/*
 * Runs the three forms of the config command; the values are indexed without a size check because
 * ValuesFit in RunCtlCommand has already matched their number.
 */
#include "UConfigCommands.h"

#include "UCtlSupport.h"
#include "foundation/USettings.h"

int CmdConfigGet(const QStringList &AValues, const QCommandLineParser &)
{
    Out() << ReadConfigIni(AValues.at(0), AValues.at(1)) << Qt::endl;
    return 0;
}

int CmdConfigSet(const QStringList &AValues, const QCommandLineParser &)
{
    WriteConfigIni(AValues.at(0), AValues.at(1), AValues.at(2));
    return 0;
}

int CmdConfigSetKey(const QStringList &AValues, const QCommandLineParser &)
{
    WriteConfigIni(AValues.at(0), AValues.at(1), StoredKeyOf(AValues.at(2)));
    return 0;
}
