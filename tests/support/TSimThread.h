#pragma once

#include "TShipSimServer.h"

#include <QAtomicInt>
#include <QThread>

#include <memory>

// The simulator on its own thread, so the client under test may block the test's thread.
class TSimThread : public QThread {
public:
    explicit TSimThread(const TSimOptions &AOptions, std::unique_ptr<TSaltoSimulator> ASimulator = {});
    ~TSimThread() override;
    // Starts the server and returns its port; 0 when it cannot listen.
    quint16 Launch();

protected:
    void run() override;

private:
    TSimOptions FOptions;
    std::unique_ptr<TSaltoSimulator> FSimulator;
    QAtomicInt FiPort{0};
};
