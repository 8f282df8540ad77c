#pragma once

#include <QString>
#include <QStringList>

// 125 gives "02:05", 6000 gives "100:00".
QString SecondsToMinSec(int ASeconds);
// Prepends "0" until the text has AWidth characters; a longer text stays unchanged.
QString PadLeftZeros(const QString &AText, int AWidth);
// Appends "0" until the text has AWidth characters; a longer text stays unchanged.
QString PadRightZeros(const QString &AText, int AWidth);
// Replaces every occurrence of AOld, ignoring letter case: in place, and as a result (only tests call the
// second today; kept as part of the helpers).
void ReplaceAllText(QString &AText, const QString &AOld, const QString &ANew);
QString ReplacedAllText(const QString &AText, const QString &AOld, const QString &ANew);
// Opens the file with its associated program; true when that program could be started.
bool OpenDocument(const QString &APath);
// Adds the full paths of the files in AFolder that match AMask (wildcards), in the order the file
// system lists them; with ARecursive the sub-folders follow. An empty folder name changes nothing.
void FindFilesRecursive(const QString &AFolder, const QString &AMask, QStringList &AList, bool ARecursive,
                        bool AClear);
// True when the text is empty once leading and trailing blanks and control characters are removed.
// Only tests call this today; kept as part of the helpers.
bool IsBlank(const QString &AText);
// A name typed by the operator that becomes a file name in a fixed folder must stay in that folder and be
// valid on every file system the program meets (Windows being the strictest): no "..", no \ / : * ? " < > |,
// no control characters, no Windows device name. False with the German reason; AWhat names the thing
// ("Report-Name", "Name der Ansicht").
bool CheckFileNamePart(const QString &AName, const QString &AWhat, QString &AError);
