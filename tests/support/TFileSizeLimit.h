#pragma once

#include <QtGlobal>

#ifndef Q_OS_WIN
#include <sys/resource.h>

// Files of this process may not grow beyond ABytes while the object lives: a full disk, for root too. A
// limit of Linux; Windows has none to stage a full disk with.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t ABytes);
    ~TFileSizeLimit();
    TFileSizeLimit(const TFileSizeLimit &) = delete;
    TFileSizeLimit &operator=(const TFileSizeLimit &) = delete;

    bool bOk = false;

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};
#endif
