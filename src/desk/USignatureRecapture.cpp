#include "desk/USignatureRecapture.h"

#include "db/USignatureStore.h"
#include "foundation/UOperatorDialogs.h"

bool SignatureCaptureWanted(const QString &AExtUserID)
{
    if (!SignatureExists(AExtUserID))
        return true;
    return AskYesNo(QStringLiteral("Es wurde schon eine Unterschrift erfasst. Neu Erfassen?"));
}
