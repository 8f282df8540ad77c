#pragma once

#include "foundation/UProgress.h"

#include <QString>
#include <QStringList>

// Records what the window would have shown: one line per call, "Show|Update|Close text pos".
class TRecordedProgress : public IProgress {
public:
    void Show(const QString &AText, int AMax) override;
    void Update(const QString &AText, int APos) override;
    void Close() override;
    bool IsOpen() const override { return FbOpen; }

    const QStringList &Calls() const { return FCalls; }
    void Clear() { FCalls.clear(); }

private:
    bool FbOpen = false;
    QStringList FCalls;
};
