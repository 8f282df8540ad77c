// Writes one of the program's files as the program does, so a test can watch it fail from outside:
//   disk_writer ini|printed|view PATH [--limit BYTES] [--ignore-sigxfsz] [--as-nobody]
// ini: sets a long value in the CONFIG.INI at PATH; printed: saves 3000 marks into PATH/Data/printed.txt;
// view: saves a grid view with 300 columns to PATH. --limit caps the size of any file this process
// writes (a full disk); without --ignore-sigxfsz the process is killed by SIGXFSZ in mid-write.
// --as-nobody drops root's rights first, so permissions count. Prints the operator's message and
// exits 1 when the write fails, exits 0 when it succeeds.
#include "foundation/EBadgoraError.h"
#include "foundation/TIniFile.h"
#include "persons/TPrintedList.h"
#include "ui/TGridLayout.h"

#include <QCoreApplication>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

bool Write(const QString &AWhat, const QString &APath, QString &AError)
{
    if (AWhat == QLatin1String("ini")) {
        try {
            TIniFile(APath).WriteString(QStringLiteral("Badgora"), QStringLiteral("Notiz"),
                                        QStringLiteral("Neuer Wert ").repeated(2000));
        } catch (const EBadgoraError &error) {
            AError = error.Message();
            return false;
        }
        return true;
    }
    if (AWhat == QLatin1String("printed")) {
        qputenv("BADGORA_HOME", APath.toLocal8Bit());
        TPrintedList list;
        list.Load();
        for (int i = 0; i < 3000; ++i)
            list.Add(QStringLiteral("NEU-%1").arg(i, 6, 10, QLatin1Char('0')));
        return list.Save(AError);
    }
    if (AWhat == QLatin1String("view")) {
        TGridLayout layout;
        for (int i = 0; i < 300; ++i)
            layout.Columns.append({QStringLiteral("Spalte %1").arg(i), i, 80 + i, i % 3 != 0, i % 3});
        return layout.SaveToFile(APath, AError);
    }
    AError = QStringLiteral("unknown file kind ") + AWhat;
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: disk_writer ini|printed|view PATH [--limit BYTES] [--ignore-sigxfsz] [--as-nobody]\n");
        return 2;
    }
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (args.contains(QLatin1String("--as-nobody")) && geteuid() == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) {
            std::perror("setuid");
            return 2;
        }
    }
    if (args.contains(QLatin1String("--ignore-sigxfsz")))
        std::signal(SIGXFSZ, SIG_IGN);
    const qsizetype limitAt = args.indexOf(QLatin1String("--limit"));
    if (limitAt > 0) {
        const rlim_t bytes = args.value(limitAt + 1).toULongLong();
        const rlimit limit{bytes, bytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::perror("setrlimit");
            return 2;
        }
    }
    QString error;
    if (Write(args.at(1), args.at(2), error))
        return 0;
    std::printf("%s\n", error.toUtf8().constData());
    return 1;
}
