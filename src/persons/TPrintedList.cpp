#include "persons/TPrintedList.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UCodePage.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"
#include "persons/TPersonTable.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <vector>

namespace {

// Display updates of the table stay suspended for the guard's life, also when an exception leaves.
class TUpdateSuspension {
public:
    explicit TUpdateSuspension(TPersonTable &ATab) : FTab(ATab) { FTab.BeginUpdate(); }
    ~TUpdateSuspension() { FTab.EndUpdate(); }
    TUpdateSuspension(const TUpdateSuspension &) = delete;
    TUpdateSuspension &operator=(const TUpdateSuspension &) = delete;

private:
    TPersonTable &FTab;
};

// Reads printed.txt when it exists; a missing file is an empty list and leaves AEncoding as it was.
bool ReadMarks(const QString &APath, QStringList &AEntries, TTextEncoding &AEncoding, QString &AReason)
{
    AEntries.clear();
    if (!QFileInfo::exists(APath))
        return true;
    QFile file(APath);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // A failed open leaves an error, and so does a read that breaks off: readAll then hands back what
    // came before, and part of the marks is no list of them.
    if (file.error() != QFileDevice::NoError) {
        AReason = file.errorString();
        return false;
    }

    const QString text = DecodeText(bytes, &AEncoding);
    AEntries = SplitLines(text);
    // A zero-width no-break space (U+FEFF) in front of an ID is a stray byte-order mark, never part of
    // the ID; the decoder would swallow it on the next load anyway, so it goes now.
    for (QString &entry : AEntries) {
        qsizetype marks = 0;
        while (marks < entry.size() && entry.at(marks) == QChar(0xFEFF))
            ++marks;
        entry.remove(0, marks);
    }
    AEntries.removeAll(QString()); // empty lines are no marks
    return true;
}

} // namespace

QString TPrintedList::FilePath()
{
    return DataFolder() + QStringLiteral("printed.txt");
}

bool TPrintedList::TryLoad(QString &AError)
{
    QString reason;
    FbUnknown = !ReadMarks(FilePath(), FEntries, FEncoding, reason);
    if (FbUnknown) {
        FEntries.clear();
        AError = QStringLiteral("Die Druckkennzeichen konnten nicht aus %1 gelesen werden: %2").arg(FilePath(), reason);
        return false;
    }
    return true;
}

void TPrintedList::Load()
{
    QString error;
    if (!TryLoad(error))
        throw EBadgoraError(error);
}

bool TPrintedList::Save(QString &AError)
{
    if (FbUnknown) {
        // Writing the list alone would wipe every mark the file holds: the file's marks come first.
        QStringList stored;
        TTextEncoding encoding = FEncoding;
        QString reason;
        if (!ReadMarks(FilePath(), stored, encoding, reason)) {
            if (FEntries.isEmpty())
                return true; // nothing to keep, and the file stays as it is
            QString ids = FEntries.mid(0, 10).join(QStringLiteral(", "));
            if (FEntries.size() > 10)
                ids += QStringLiteral(" und %1 weitere").arg(FEntries.size() - 10);
            AError = QStringLiteral("Die Druckkennzeichen wurden nicht in %1 gespeichert, weil die Datei nicht gelesen "
                                    "werden kann: %2\rDie Datei bleibt unverändert, damit ihre Kennzeichen erhalten "
                                    "bleiben. Nicht gespeichert: %3")
                         .arg(FilePath(), reason, ids);
            return false;
        }
        for (const QString &entry : std::as_const(FEntries))
            if (!stored.contains(entry, Qt::CaseInsensitive))
                stored.append(entry);
        FEntries = stored;
        FEncoding = encoding;
        FbUnknown = false;
    }

    // Windows-1252 has no byte for "Ł" or "И": such an ID would come back as another one ("?ukasz").
    // It is refused and leaves the list, the other marks are written as usual.
    const QStringList before = FEntries;
    QStringList refused;
    if (FEncoding == TTextEncoding::Ansi) {
        FEntries.clear();
        for (const QString &entry : before)
            (FitsAnsi(entry) ? FEntries : refused).append(entry);
        // A Windows-1252 file whose first mark begins like a byte-order mark ("ï»¿", "þÿ", "ÿþ") would be
        // read back in that encoding: such a list is kept as UTF-8 with its mark from now on, and UTF-8
        // holds every mark.
        const QByteArray first = FEntries.isEmpty() ? QByteArray() : ToAnsi(FEntries.first());
        if (first.startsWith("\xEF\xBB\xBF") || first.startsWith("\xFE\xFF") || first.startsWith("\xFF\xFE")) {
            FEncoding = TTextEncoding::Utf8;
            FEntries = before;
            refused.clear();
        }
    }

    QString text;
    for (const QString &entry : FEntries)
        text += entry + QStringLiteral("\r\n");
    const QByteArray bytes = EncodeText(text, FEncoding);

    // A temporary file renamed over the old one: a crash or a full disk never costs the previous marks.
    const QString path = FilePath();
    QSaveFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly)) {
        reason = file.errorString();
    } else if (file.write(bytes) != bytes.size() || !file.flush()) {
        // A short write (disk full, quota) sets no error of its own; commit would not name a cause either.
        reason = file.error() == QFileDevice::NoError
                     ? QStringLiteral("Die Datei wurde nur teilweise geschrieben (Datenträger voll?).")
                     : file.errorString();
        file.cancelWriting();
    } else if (!file.commit()) {
        reason = file.errorString();
    }
    if (!reason.isNull()) {
        FEntries = before;
        AError = QStringLiteral("Die Druckkennzeichen konnten nicht in %1 gespeichert werden: %2").arg(path, reason);
        return false;
    }
    if (!refused.isEmpty()) {
        QString characters;
        for (const QString &entry : std::as_const(refused))
            for (const QChar c : entry)
                if (!FitsAnsi(QStringView(&c, 1)) && !characters.contains(c))
                    characters += c;
        AError = QStringLiteral("Das Druckkennzeichen für %1 kann nicht in %2 gespeichert werden: Die Datei ist im "
                                "Zeichensatz Windows-1252 geschrieben, der die Zeichen \"%3\" nicht enthält. Ohne "
                                "Kennzeichen gilt die Person nach dem nächsten Start als nicht gedruckt; die übrigen "
                                "Druckkennzeichen wurden gespeichert.")
                     .arg(refused.join(QStringLiteral(", ")), path, characters);
        return false;
    }
    return true;
}

int TPrintedList::IndexOf(const QString &AExtUserID) const
{
    for (qsizetype i = 0; i < FEntries.size(); ++i) {
        if (FEntries[i].compare(AExtUserID, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

void TPrintedList::Add(const QString &AExtUserID)
{
    if (!Contains(AExtUserID))
        FEntries.append(AExtUserID);
}

void TPrintedList::Toggle(const QString &AExtUserID)
{
    const int index = IndexOf(AExtUserID);
    if (index < 0)
        FEntries.append(AExtUserID);
    else
        FEntries.removeAt(index);
}

void ResetPrintedMarks()
{
    if (!AskYesNo(QStringLiteral("Sind sie sicher, dass sie die Druckkennzeichen zurücksetzten möchten?")))
        return;
    const QString path = TPrintedList::FilePath();
    // Anything by that name counts: a folder called printed.txt blocks the marks just as well and
    // is reported rather than passed over.
    if (!QFileInfo::exists(path))
        return;
    if (QFile::remove(path))
        ShowInfo(QStringLiteral("Bitte starten Sie die Software neu."));
    else
        ShowError(QStringLiteral("Datei (") + path + QStringLiteral(") konnte nicht gelöscht werden.") +
                  QStringLiteral("\r") + QStringLiteral("Bitte Berechtigungen prüfen!"));
}

void RefreshPrintedMark(TPersonTable &ATab, const TPrintedList &AList, const QString &AExtUserID)
{
    TUpdateSuspension suspension(ATab);
    // FindExtUserID searches all rows, so the operator's search filter never has to be lifted.
    const int index = ATab.FindExtUserID(AExtUserID);
    if (index >= 0)
        ATab.SetBooleanAt(index, TPersonField::bGedruckt, AList.Contains(ATab.TextAt(index, TPersonField::cExtUserID)));
}

void ApplyPrintedMarks(TPersonTable &ATab, const TPrintedList &AList)
{
    // The list's IDs are looked up in the table's ExtUserID index, which compares the same way as the
    // list: a few thousand look-ups instead of a folded key for each of 100,000 rows.
    std::vector<bool> printed(std::size_t(ATab.TotalRowCount()), false);
    for (const QString &entry : AList.Entries())
        for (const int index : ATab.FindAllExtUserID(entry))
            printed[std::size_t(index)] = true;
    TUpdateSuspension suspension(ATab);
    for (int i = 0; i < ATab.TotalRowCount(); ++i)
        ATab.SetBooleanAt(i, TPersonField::bGedruckt, printed[std::size_t(i)]);
}
