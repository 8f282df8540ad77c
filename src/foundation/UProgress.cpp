/*
 * Holds the process's one progress window and forwards calls to it; while none is set, at the
 * start or after SetProgress with null, showing, updating and closing do nothing, so callers need
 * no test.
 */
#include "foundation/UProgress.h"

namespace {

std::shared_ptr<IProgress> &CurrentProgress()
{
    static std::shared_ptr<IProgress> progress;
    return progress;
}

} // namespace

void SetProgress(std::shared_ptr<IProgress> AProgress)
{
    CurrentProgress() = std::move(AProgress);
}

IProgress *Progress()
{
    return CurrentProgress().get();
}

void ShowProgress(const QString &AText, int AMax)
{
    if (Progress())
        Progress()->Show(AText, AMax);
}

void UpdateProgress(const QString &AText, int APos)
{
    if (Progress())
        Progress()->Update(AText, APos);
}

void CloseProgress()
{
    if (Progress())
        Progress()->Close();
}
