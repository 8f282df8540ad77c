#include "TFileSizeLimit.h"

#ifndef Q_OS_WIN
#include <csignal>

TFileSizeLimit::TFileSizeLimit(rlim_t ABytes)
{
    getrlimit(RLIMIT_FSIZE, &FOld);
    // Exceeding the limit raises SIGXFSZ, which would end the test instead of failing the write.
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = ABytes;
    bOk = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

TFileSizeLimit::~TFileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
}
#endif
