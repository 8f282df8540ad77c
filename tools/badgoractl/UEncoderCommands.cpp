/*
 * Lists the encoders on offer, or runs one encode for the given person, each time through an
 * encoder newly made by the service registry. Results go to standard output; a failed encode
 * reports on standard error and returns 1.
 */
#include "UEncoderCommands.h"

#include "UCtlSupport.h"
#include "desk/TDeskWorkflows.h"
#include "desk/UServiceRegistry.h"
#include "foundation/ULog.h"

#include <QCommandLineParser>

int CmdEncoders(const QStringList &, const QCommandLineParser &)
{
    const QStringList encoders = TServiceRegistry::Instance().NewEncoder()->GetEncoderList();
    for (const QString &name : encoders)
        Out() << name << '\n';
    Out().flush();
    return 0;
}

int CmdEncode(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    if (AOptions.isSet(QStringLiteral("encoderlogging")))
        SetEncoderLogging(true);
    // The encoder asks SALTO for the key data through the shared client, so it goes to --host and --port too.
    ShipFor(AOptions);
    auto encoder = TServiceRegistry::Instance().NewEncoder();
    encoder->Init(TDeskWorkflows::ReadEncoderSettings());
    QString result, removed;
    const bool ok = encoder->PrintAndEncode(AValues.first(), result, removed);
    // Checked apart from ok, so a withdrawn medium is reported even when the encode itself failed.
    if (!removed.isEmpty())
        Out() << "Medium entzogen: " << removed << '\n';
    (ok ? Out() : Err()) << (ok ? "Erfolgreich: " : "Fehler: ") << result << Qt::endl;
    return ok ? 0 : 1;
}
