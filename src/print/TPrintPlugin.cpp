#include "print/TPrintPlugin.h"

#include "reports/IReportFrontEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

namespace {

using TDefaultPrinterFn = QString (*)();
using TPrintPagesFn = bool (*)(IReportPages &, const TReportPrintOptions &, QString &);

QString &PluginFolder()
{
    static QString folder;
    return folder;
}

// Resolves a routine of the plugin; the library stays loaded for the rest of the process.
QFunctionPointer Resolve(const char *ASymbol, QString &AError)
{
    static QLibrary library;
    if (!library.isLoaded()) {
        const QString folder = PluginFolder().isEmpty() ? QCoreApplication::applicationDirPath() : PluginFolder();
        library.setFileName(QDir(folder).filePath(QStringLiteral("badgora-print")));
        if (!library.load()) {
            AError = QStringLiteral("Das Druckmodul \"%1\" kann nicht geladen werden: %2")
                         .arg(QDir::toNativeSeparators(library.fileName()), library.errorString());
            return nullptr;
        }
    }
    const QFunctionPointer function = library.resolve(ASymbol);
    if (!function)
        AError = QStringLiteral("Im Druckmodul \"%1\" fehlt \"%2\".")
                     .arg(QDir::toNativeSeparators(library.fileName()), QString::fromLatin1(ASymbol));
    return function;
}

} // namespace

bool TPrintPlugin::DefaultPrinter(QString &AName, QString &AError)
{
    const auto function = reinterpret_cast<TDefaultPrinterFn>(Resolve("BadgoraDefaultPrinter", AError));
    if (!function)
        return false;
    AName = function();
    return true;
}

bool TPrintPlugin::Print(IReportPages &APages, const TReportPrintOptions &AOptions, QString &AError)
{
    const auto function = reinterpret_cast<TPrintPagesFn>(Resolve("BadgoraPrintPages", AError));
    return function && function(APages, AOptions, AError);
}

void TPrintPlugin::SetFolder(const QString &AFolder)
{
    PluginFolder() = AFolder;
}
