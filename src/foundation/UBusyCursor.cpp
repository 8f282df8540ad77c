/*
 * The constructor calls the hook with true, the destructor with false; without a hook installed,
 * both do nothing.
 */
#include "foundation/UBusyCursor.h"

namespace {

std::function<void(bool)> &Hook()
{
    static std::function<void(bool)> hook;
    return hook;
}

} // namespace

TBusyCursor::TBusyCursor()
{
    if (Hook())
        Hook()(true);
}

TBusyCursor::~TBusyCursor()
{
    if (Hook())
        Hook()(false);
}

void SetBusyCursorHook(std::function<void(bool)> AHook)
{
    Hook() = std::move(AHook);
}
