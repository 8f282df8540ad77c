#include "TSimThread.h"

#include <QtGlobal>

#if defined(Q_OS_WIN) && defined(__MINGW32__)
namespace {

// With MinGW, a thread that has run a JIT-compiled QRegularExpression match (the simulator reads every request's
// declaration with one) leaves a thread_local for its end; winpthreads frees the thread's emulated TLS before
// it runs that destructor, which then reads freed memory, now and then faults and so leaves winpthreads' key
// lock held: the program then hangs at its end, in libstdc++'s pthread_key_delete. Without the JIT no such
// thread_local is ever made. Set before main, so before Qt reads it on the first match.
[[maybe_unused]] const bool cRegexJitOff = qputenv("QT_ENABLE_REGEXP_JIT", "0");

} // namespace
#endif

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
