/*
 * Reads and writes single values of a profile file by working on its list of lines. Both
 * ReadString and WriteString load the whole file through ReadLines and let Locate find the line
 * numbers of section and key; nothing is kept between calls. WriteString then changes or adds
 * lines in that list and replaces the file with it, so comments and unknown lines travel along.
 */
#include "foundation/TIniFile.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UCodePage.h"
#include "foundation/UTextFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

// A missing file gives no lines, so reading falls back to the default and writing starts a new
// file.
QStringList ReadLines(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return SplitLines(FromAnsi(file.readAll()));
}

// The section name when the line is a section header, else a null string.
QString SectionOf(const QString &ALine)
{
    const QString trimmed = ALine.trimmed();
    if (trimmed.size() >= 2 && trimmed.startsWith(QLatin1Char('[')) && trimmed.endsWith(QLatin1Char(']')))
        return trimmed.mid(1, trimmed.size() - 2).trimmed();
    return {};
}

bool IsComment(const QString &ALine)
{
    const QString trimmed = ALine.trimmed();
    return trimmed.startsWith(QLatin1Char(';'));
}

// Splits "key=value"; false for lines without an equals sign.
bool SplitKeyLine(const QString &ALine, QString &AKey, QString &AValue)
{
    if (IsComment(ALine))
        return false;
    // The first equals sign separates, so "A=b=c" gives the key "A" and the value "b=c".
    const qsizetype pos = ALine.indexOf(QLatin1Char('='));
    if (pos < 0)
        return false;
    AKey = ALine.left(pos).trimmed();
    AValue = ALine.mid(pos + 1).trimmed();
    return true;
}

// Administrators write PROVIDER="SQL Server" because the Windows profile reader drops one pair of
// matching quotes, double or single, around the whole value; the value is read the same way here.
QString Unquoted(const QString &AValue)
{
    // A lone quote is both front and back of its value and must not count as a pair.
    if (AValue.size() < 2)
        return AValue;
    const QChar first = AValue.front();
    if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && AValue.back() == first)
        return AValue.mid(1, AValue.size() - 2);
    return AValue;
}

bool SameName(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

struct TKeyPosition {
    qsizetype iSection = -1; // line of the section header
    qsizetype iKey = -1;     // line of the key
    qsizetype iLastEntry = -1; // last non-blank line of the section
};

// Positions stay -1 for what is not found; of several equal keys in the section the first wins.
TKeyPosition Locate(const QStringList &ALines, const QString &ASection, const QString &AKey)
{
    TKeyPosition pos;
    bool inSection = false;
    for (qsizetype i = 0; i < ALines.size(); ++i) {
        const QString section = SectionOf(ALines.at(i));
        if (!section.isNull()) {
            if (inSection)
                break; // only the first section of that name counts
            inSection = SameName(section, ASection);
            if (inSection) {
                pos.iSection = i;
                // Starting at the header lets a section without entries take its first key
                // directly below it.
                pos.iLastEntry = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        if (!ALines.at(i).trimmed().isEmpty())
            pos.iLastEntry = i;
        QString key, value;
        if (pos.iKey < 0 && SplitKeyLine(ALines.at(i), key, value) && SameName(key, AKey))
            pos.iKey = i;
    }
    return pos;
}

} // namespace

QString TIniFile::ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const
{
    const QStringList lines = ReadLines(FcPath);
    const TKeyPosition pos = Locate(lines, ASection, AKey);
    if (pos.iKey < 0)
        return ADefault;
    QString key, value;
    // Locate reports only lines that SplitKeyLine accepted, so the result needs no check.
    SplitKeyLine(lines.at(pos.iKey), key, value);
    // The cut comes after unquoting, so a dropped pair of quotes does not count towards the limit.
    return Unquoted(value).left(cMaxValueLength);
}

void TIniFile::WriteString(const QString &ASection, const QString &AKey, const QString &AValue) const
{
    const QString failure = QStringLiteral("In %1 kann nicht geschrieben werden").arg(FcPath);
    if (AValue.contains(QLatin1Char('\r')) || AValue.contains(QLatin1Char('\n')) || AValue.contains(QChar(0)))
        throw EBadgoraError(failure + QStringLiteral(": der Wert von \"%1\" enthält einen Zeilenumbruch.").arg(AKey));

    QStringList lines = ReadLines(FcPath);
    const TKeyPosition pos = Locate(lines, ASection, AKey);
    if (pos.iKey >= 0) {
        QString key, oldValue;
        SplitKeyLine(lines.at(pos.iKey), key, oldValue);
        // The key keeps the spelling it has in the file, not that of AKey.
        lines[pos.iKey] = key + QLatin1Char('=') + AValue;
    } else if (pos.iSection >= 0) {
        lines.insert(pos.iLastEntry + 1, AKey + QLatin1Char('=') + AValue);
    } else {
        lines.append(QLatin1Char('[') + ASection + QLatin1Char(']'));
        lines.append(AKey + QLatin1Char('=') + AValue);
    }

    QByteArray bytes;
    for (const QString &line : std::as_const(lines))
        bytes += ToAnsi(line) + "\r\n";

    // The old file stays in place until commit() succeeds; a failed open, a short write or a
    // failed commit throws.
    QSaveFile file(FcPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EBadgoraError(failure);
}
