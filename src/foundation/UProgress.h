#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// The progress window that tells the operator what a long step is doing. GUI-free code reaches
// it only through these routines; the application installs the window, tests their own.
class IProgress {
public:
    virtual ~IProgress() = default;
    // Opens the (one) window with the text and the bar's maximum; -1 selects a running indicator.
    virtual void Show(const QString &AText, int AMax) = 0;
    // Changes text and position of the open window; nothing when none is open.
    virtual void Update(const QString &AText, int APos) = 0;
    // Closes the open window; nothing when none is open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

void SetProgress(std::shared_ptr<IProgress> AProgress);
IProgress *Progress();

void ShowProgress(const QString &AText, int AMax);
void UpdateProgress(const QString &AText, int APos);
void CloseProgress();
