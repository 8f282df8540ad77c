#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

// Stands in for the operator at the modal dialogs the code under test opens with exec(): WhenModal waits for
// the next visible modal dialog of the given type and runs the operator's part on it, so that exec() returns.
// A dialog the action leaves open is rejected, so a broken dialog fails the case instead of hanging it.
class TModalDriver {
public:
    TModalDriver() = default;
    TModalDriver(const TModalDriver &) = delete;
    TModalDriver &operator=(const TModalDriver &) = delete;
    ~TModalDriver() { delete FPoll; }

    template <class TDialog>
    void WhenModal(std::function<void(TDialog *)> AAction)
    {
        FbShown = false;
        FbLeftOpen = false;
        delete FPoll;
        FPoll = new QTimer;
        FPoll->setInterval(10);
        QTimer *poll = FPoll;
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll, AAction] {
            auto *dialog = qobject_cast<TDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            poll->stop();
            FbShown = true;
            AAction(dialog);
            if (dialog->isVisible()) {
                FbLeftOpen = true;
                dialog->done(QDialog::Rejected);
            }
        });
        FPoll->start();
    }

    // Stops waiting, so an awaited dialog that never came cannot be acted on in a later case.
    void Stop() { delete FPoll; }

    // Whether the awaited dialog came, and whether the action left it open.
    bool Shown() const { return FbShown; }
    bool LeftOpen() const { return FbLeftOpen; }

private:
    QPointer<QTimer> FPoll;
    bool FbShown = false;
    bool FbLeftOpen = false;
};
