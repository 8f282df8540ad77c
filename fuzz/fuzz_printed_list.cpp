// Data/printed.txt: any bytes load (or fail with EBadgoraError), and what was loaded survives a save
// and the next load unchanged, in the encoding the file came in.
#include "FuzzFiles.h"

#include "foundation/EBadgoraError.h"
#include "persons/TPrintedList.h"

#include <QDir>

#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("BADGORA_HOME", FuzzFiles::Folder().path().toLocal8Bit());
    QDir().mkpath(FuzzFiles::Folder().filePath(QStringLiteral("Data")));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    FuzzFiles::Write(QStringLiteral("Data/printed.txt"), AData, ASize);
    TPrintedList list;
    try {
        list.Load();
    } catch (const EBadgoraError &) {
        return 0;
    }
    for (const QString &entry : list.Entries())
        if (entry.isEmpty() || entry.contains(QLatin1Char('\r')) || entry.contains(QLatin1Char('\n')))
            FuzzFiles::Broken("entry that is no line", entry.left(40));
    if (!list.Entries().isEmpty())
        (void)list.Contains(list.Entries().last().toUpper());
    const QStringList loaded = list.Entries();
    QString error;
    if (!list.Save(error))
        FuzzFiles::Broken("save into a writable folder failed", error);
    TPrintedList again;
    again.Load();
    if (again.Entries() != loaded)
        FuzzFiles::Broken("marks changed by save and load",
                          QString::number(loaded.size()) + QStringLiteral(" -> ") + QString::number(again.Entries().size()));
    // A mark that is in the list once goes with one toggle.
    if (!loaded.isEmpty()) {
        const QString first = loaded.first();
        qsizetype same = 0;
        for (const QString &entry : loaded)
            same += entry.compare(first, Qt::CaseInsensitive) == 0 ? 1 : 0;
        again.Toggle(first);
        if (same == 1 && again.Contains(first))
            FuzzFiles::Broken("toggle did not remove the mark", first.left(40));
    }
    return 0;
}
