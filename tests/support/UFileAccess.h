#pragma once

#include <QString>
#include <QStringList>

// Who may read or run a file on Windows, from its access list. Qt's own lookup (qt_ntfs_permission_lookup) asks
// the system's access check, which Wine answers with full access for everyone; the list itself Wine
// keeps, so it is read here.

// The security identifiers ("S-1-5-18") of the entries of the file's access list that let its data be
// read; "S-1-1-0" (everyone) for a file without a list. False with the reason when it cannot be read.
bool FileReaders(const QString &APath, QStringList &AReaders, QString &AError);

// Of these, the ones that are neither the current user nor the system's own accounts (SYSTEM and the
// Administrators, who may read every file anyway).
QStringList OtherReaders(const QStringList &AReaders);

// The current user's security identifier.
QString CurrentUserSid();

// Gives the file an access list of its own, nothing inherited from its folder, that lets the current user
// read, write and delete it but not run it. False with the reason when it cannot be set.
bool DenyRunning(const QString &APath, QString &AError);
