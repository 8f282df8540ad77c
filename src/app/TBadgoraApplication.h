#pragma once

#include <QApplication>

// The application object with the general error display: an unexpected error that leaves an event
// handler is shown with its message (ShowError) and the message loop goes on.
class TBadgoraApplication : public QApplication {
    Q_OBJECT

public:
    TBadgoraApplication(int &AArgc, char **AArgv);

    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};
