#pragma once

#include <QString>

class IReportPages;
struct TReportPrintOptions;

// The print plugin beside the program (badgora-print), loaded at the first job that goes to a printer, so
// that a program without windows never loads Qt Print Support and the widget library it brings.
class TPrintPlugin {
public:
    // The system's default printer; empty when there is none. False with a German message when the plugin
    // cannot be loaded.
    static bool DefaultPrinter(QString &AName, QString &AError);
    // Prints every page on the printer the options name, without a dialog; false with a German message.
    static bool Print(IReportPages &APages, const TReportPrintOptions &AOptions, QString &AError);

    // The folder the plugin is loaded from; the program's own folder unless a test names another.
    static void SetFolder(const QString &AFolder);
};
