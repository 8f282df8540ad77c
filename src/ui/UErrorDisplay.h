#pragma once

#include <functional>

// The application's general error display: shows the message of the exception being handled through
// ShowError. Call it only inside a catch block.
void ShowCurrentException();

// Runs an operator's action; an unexpected error ends it (its scope guards have run by then) and is
// shown by the general error display instead of travelling through Qt's event loop.
void RunGuarded(const std::function<void()> &AAction);
