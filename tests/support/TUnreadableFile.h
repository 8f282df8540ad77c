#pragma once

#include <QString>

// A file that opens fine but whose reading breaks off with an error, while the object lives. On Linux it is a
// link to the process's own memory (read from address 0, for root too); Windows has no such file, so there it
// is a file that this object holds an exclusive lock on, which makes every other handle's read fail.
class TUnreadableFile {
public:
    explicit TUnreadableFile(const QString &APath);
    ~TUnreadableFile();
    TUnreadableFile(const TUnreadableFile &) = delete;
    TUnreadableFile &operator=(const TUnreadableFile &) = delete;

    // False when the file could not be made.
    bool Made() const { return FbMade; }
    // Why such a file cannot be had here, or empty: Wine takes the lock but lets other handles read anyway.
    static QString Unsupported();

private:
    QString FPath;
    bool FbMade = false;
#ifdef Q_OS_WIN
    void *FHandle = nullptr;
#endif
};
