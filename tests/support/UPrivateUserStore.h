#pragma once

#include <QString>

// Gives this test program a per-user store of its own, so that no test reads or writes the views, the
// legend and the grid layouts of the real user. On Windows the store is the registry below
// HKEY_CURRENT_USER, which neither QStandardPaths' test mode nor XDG_CONFIG_HOME moves: the process's
// HKEY_CURRENT_USER is redirected to a fresh key, removed when the program ends. Elsewhere the store is a
// file that the tests move with the test mode or XDG_CONFIG_HOME, and this does nothing. Call it before
// anything opens the store; an error of the registry throws EBadgoraError.
void UsePrivateUserStore();

// Where HKEY_CURRENT_USER of this process lies in the real one, below HKEY_CURRENT_USER ("Software\...");
// empty while it is not redirected, and always off Windows.
QString PrivateUserStoreKey();

#ifdef Q_OS_WIN
// The text value AName of key AKey ("Software\...") below the real HKEY_CURRENT_USER, past the
// redirection; false when there is none.
bool ReadRealUserValue(const QString &AKey, const QString &AName, QString &AValue);
#endif
