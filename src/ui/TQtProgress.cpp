#include "ui/TQtProgress.h"

#include "ui/TfrmMeldung.h"

#include <QCoreApplication>
#include <QScopeGuard>

TQtProgress::TQtProgress() = default;

TQtProgress::~TQtProgress()
{
    // Without the application a widget can no longer be destroyed; the process is ending anyway.
    if (!QCoreApplication::instance())
        static_cast<void>(FForm.release());
}

void TQtProgress::Show(const QString &AText, int AMax)
{
    Close();
    FForm = std::make_unique<TfrmMeldung>();
    TfrmMeldung *form = FForm.get();
    form->AMax = AMax;
    ++FiCalls;
    const auto done = qScopeGuard([this] { --FiCalls; });
    form->SetTextAndPos(AText, 0);
    // An event run by SetTextAndPos may already have closed or replaced the window.
    if (FForm.get() == form)
        form->show();
}

void TQtProgress::Update(const QString &AText, int APos)
{
    if (!FForm)
        return;
    ++FiCalls;
    const auto done = qScopeGuard([this] { --FiCalls; });
    FForm->SetTextAndPos(AText, APos);
}

void TQtProgress::Close()
{
    if (!FForm)
        return;
    std::unique_ptr<TfrmMeldung> form = std::move(FForm);
    form->close();
    // Closed by an event (the encoder's watchdog) that the window's own update lets run: that call
    // is still on the stack, so the window may only go once control is back in the event loop.
    if (FiCalls > 0)
        form.release()->deleteLater();
}
