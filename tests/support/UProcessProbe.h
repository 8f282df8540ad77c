#pragma once

#include <QtGlobal>

// True while the process exists and is not a zombie waiting to be reaped (read from /proc).
bool ProcessAlive(qint64 APid);
