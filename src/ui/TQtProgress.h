#pragma once

#include "foundation/UProgress.h"

#include <memory>

class TfrmMeldung;

// The progress routines behind the window TfrmMeldung; holds at most one window, owned here alone.
class TQtProgress : public IProgress {
public:
    TQtProgress();
    ~TQtProgress() override;
    TQtProgress(const TQtProgress &) = delete;
    TQtProgress &operator=(const TQtProgress &) = delete;

    // Replaces an open window by a new one.
    void Show(const QString &AText, int AMax) override;
    void Update(const QString &AText, int APos) override;
    void Close() override;
    bool IsOpen() const override { return FForm != nullptr; }

private:
    std::unique_ptr<TfrmMeldung> FForm;
    // Calls into the window that are still running; it lets events run, and one of them may close it.
    int FiCalls = 0;
};
