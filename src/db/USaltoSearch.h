#pragma once

#include <QString>
#include <QStringList>

class TKorvelDB;

// Person search and photos through the SALTO database (oDB unless given), when it is in use.

// Appends the ExtIDs of the persons (users of type 1) of whom the ExtID, the name or one of the
// five free fields contains the text. Fewer than 3 characters never reach the database.
// Through oDB: false with a message when the SALTO database is not in use or cannot be connected, so that
// a search that could not run never reads as one that found nobody. Statement errors throw EBadgoraError.
bool SearchSaltoDb(const QString &AText, QStringList &AList, QString &AError);
void SearchSaltoDb(TKorvelDB &ADB, const QString &AText, QStringList &AList);

// Writes the person's photo to the data folder and returns "id.png" (bytes containing "PNG") or
// "id.jpg"; "default.jpg" when there is none.
QString FetchPhoto(const QString &AExtUserID);
QString FetchPhoto(TKorvelDB &ADB, const QString &AExtUserID);

// Deletes id.jpg and id.png from the data folder; a file that cannot be deleted is reported.
void DeletePhotoFiles();

inline const QString cDefaultPhoto = QStringLiteral("default.jpg");
