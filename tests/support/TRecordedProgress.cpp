#include "TRecordedProgress.h"

void TRecordedProgress::Show(const QString &AText, int AMax)
{
    // one window at a time: a second Show replaces the first
    FbOpen = true;
    FCalls.append(QStringLiteral("Show %1 %2").arg(AText).arg(AMax));
}

void TRecordedProgress::Update(const QString &AText, int APos)
{
    if (FbOpen)
        FCalls.append(QStringLiteral("Update %1 %2").arg(AText).arg(APos));
}

void TRecordedProgress::Close()
{
    if (FbOpen)
        FCalls.append(QStringLiteral("Close"));
    FbOpen = false;
}
