#pragma once

#include <QString>

// Folder helpers; every folder path ends with the platform's separator.

QString IncludeTrailingPathDelimiter(const QString &APath);

// The folder of the program file, or the folder named by the environment variable
// BADGORA_HOME when it is set (tests, the demo, installations whose program folder is read-only).
QString ProgramFolder();
// Program folder + "Data", created with all missing levels on each call.
QString DataFolder();
// Program folder + "Log"; the log writer creates it when missing.
QString LogFolder();
// The value of TEMP; the platform's temporary folder when TEMP is unset or empty. Neither tested nor created.
QString TempFolder();
// [UPDATE] SERVER, written with ADefaultFolder on first use.
QString UpdateServerFolder(const QString &ADefaultFolder);
// UpdateServerFolder (or the program folder when that does not exist) + "reports_benutzer", created when missing.
QString ReportsFolder();
