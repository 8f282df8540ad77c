#pragma once

#include <QtGlobal>

// True while the process exists and has not ended: on Linux not a zombie waiting to be reaped (read from
// /proc), on Windows not signalled.
bool ProcessAlive(qint64 APid);
