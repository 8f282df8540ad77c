/*
 * Small text and file helpers without shared state, called independently of each other. The text
 * helpers change display strings, the file helpers collect matching files or hand a path to the
 * desktop, and the name check guards operator input before it becomes a file name. Failures come
 * back as a bool or an unchanged list, and the reason for a refused name goes into an error text.
 */
#include "foundation/UHelpers.h"

#include "foundation/UFolders.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>

QString SecondsToMinSec(int ASeconds)
{
    // The width 2 is a minimum, so minutes are never carried into hours.
    return PadLeftZeros(QString::number(ASeconds / 60), 2) + QLatin1Char(':') +
           PadLeftZeros(QString::number(ASeconds % 60), 2);
}

QString PadLeftZeros(const QString &AText, int AWidth)
{
    return AText.size() >= AWidth ? AText : QString(AWidth - AText.size(), QLatin1Char('0')) + AText;
}

QString PadRightZeros(const QString &AText, int AWidth)
{
    return AText.size() >= AWidth ? AText : AText + QString(AWidth - AText.size(), QLatin1Char('0'));
}

void ReplaceAllText(QString &AText, const QString &AOld, const QString &ANew)
{
    // QString::replace with an empty search text would insert ANew between all characters.
    if (!AOld.isEmpty())
        AText.replace(AOld, ANew, Qt::CaseInsensitive);
}

QString ReplacedAllText(const QString &AText, const QString &AOld, const QString &ANew)
{
    QString result = AText;
    ReplaceAllText(result, AOld, ANew);
    return result;
}

bool OpenDocument(const QString &APath)
{
    // The path travels as one argument, never through a shell's command line.
#if defined(Q_OS_WIN)
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(APath)});
#elif defined(Q_OS_MACOS)
    return QProcess::startDetached(QStringLiteral("open"), {APath});
#else
    return QProcess::startDetached(QStringLiteral("xdg-open"), {APath});
#endif
}

void FindFilesRecursive(const QString &AFolder, const QString &AMask, QStringList &AList, bool ARecursive,
                        bool AClear)
{
    if (AClear)
        AList.clear();
    if (AFolder.isEmpty())
        return;
    // With the delimiter in place, names can be appended directly to give full paths.
    const QString folder = IncludeTrailingPathDelimiter(AFolder);
    const QDir dir(folder);
    const QStringList files = dir.entryList({AMask}, QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QString &name : files)
        AList.append(folder + name);
    if (!ARecursive)
        return;
    const QStringList subFolders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    // AClear is false here, because clearing at a deeper level would drop the hits collected so
    // far.
    for (const QString &name : subFolders)
        FindFilesRecursive(folder + name, AMask, AList, true, false);
}

bool IsBlank(const QString &AText)
{
    for (const QChar c : AText) {
        // The space is 0x20, so tabs and line breaks count as blank while a no-break space (0xA0)
        // counts as text.
        if (c.unicode() > 0x20)
            return false;
    }
    return true;
}

bool CheckFileNamePart(const QString &AName, const QString &AWhat, QString &AError)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    // Two dots are refused anywhere in the name, so "a..b" fails as well.
    bool bad = AName.contains(QStringLiteral(".."));
    for (const QChar c : AName)
        bad = bad || forbidden.contains(c) || c.unicode() < 0x20;
    if (bad) {
        AError = QStringLiteral("Der ") + AWhat
                 + QStringLiteral(" wird als Dateiname verwendet und darf weder \"..\" noch eines der "
                                  "Zeichen \\ / : * ? \" < > | enthalten. Bitte geben Sie einen anderen Namen ein.");
        return false;
    }
    // The anchors limit the match to the whole name: "com1" is refused, "COM10" passes.
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (reserved.match(AName).hasMatch()) {
        AError = QStringLiteral("Der Name \"") + AName
                 + QStringLiteral("\" ist unter Windows ein Gerätename und kann nicht als ") + AWhat
                 + QStringLiteral(" verwendet werden. Bitte geben Sie einen anderen Namen ein.");
        return false;
    }
    return true;
}
