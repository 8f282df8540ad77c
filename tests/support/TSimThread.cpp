#include "TSimThread.h"

TSimThread::TSimThread(const TSimOptions &AOptions, std::unique_ptr<TSaltoSimulator> ASimulator)
    : FOptions(AOptions), FSimulator(std::move(ASimulator))
{
}

TSimThread::~TSimThread()
{
    quit();
    wait();
}

quint16 TSimThread::Launch()
{
    start();
    while (FiPort.loadAcquire() == 0)
        QThread::yieldCurrentThread();
    return static_cast<quint16>(qMax(0, FiPort.loadAcquire()));
}

void TSimThread::run()
{
    TShipSimServer server(FOptions, std::move(FSimulator));
    QString error;
    FiPort.storeRelease(server.Listen(error) ? server.Port() : -1);
    exec();
}
