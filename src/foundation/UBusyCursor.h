#pragma once

#include <functional>

// The hourglass while a long step runs. GUI-free code shows it through this scope object; the
// application installs the hook that really changes the cursor.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor &) = delete;
    TBusyCursor &operator=(const TBusyCursor &) = delete;
};

// AHook(true) shows the hourglass, AHook(false) restores the cursor; calls nest.
void SetBusyCursorHook(std::function<void(bool)> AHook);
