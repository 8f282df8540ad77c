#pragma once

#include "reports/IReportContext.h"
#include "reports/IReportFrontEnd.h"
#include "reports/TReportTemplate.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <memory>

class IReportDataset;

// The report data module: the one current template with its variables, the data pipe that binds a table
// of the program under a name, the print and PDF settings and the registered user functions. The engine
// keeps no state of its own and works on these.
class TdtmReport {
public:
    // A function declaration as templates and the designer see it.
    struct TUserFunction {
        QString Declaration;
        QString Category;
        QString Description;
    };
    // The data pipe: one data set under the name templates use.
    struct TDataPipe {
        IReportDataset *DataSet = nullptr;
        QString UserName;
    };
    // PDF export settings: replaced without asking, fonts embedded, author of the documents.
    struct TPdfExport {
        QString FileName;
        QString DefaultPath;
        QString Author = QStringLiteral("KorvelIT");
        QString Title;
        QString Subject;
        bool ShowDialog = false;
        bool OverwritePrompt = false;
        bool EmbeddedFonts = true;
    };

    TdtmReport();

    TReportTemplate frxRep1;        // the current template
    QString cReportFileName;        // where the current template was loaded from
    bool bDoublePass = false;
    TReportPrintOptions PrintOptions;
    TDataPipe frxDBDataset1;
    TPdfExport frxPDFExport;
    QList<TUserFunction> UserFunctions;
    const QString odReportFilter = QStringLiteral("Fast-Reports (*.fr3)");

    // Variables of a template live in the template; the renderer evaluates them. This context adds nothing
    // of its own and is what renderer and designer receive.
    const IReportContext &Variables() const;
    // The bound data pipe, as a list for renderer and designer.
    TReportDatasetList Datasets() const;

    // The user-function event: the value of one of the engine's user functions, as a date-time day count
    // (text for MinuteToTimeStr). False for any other name, leaving AResult untouched. Throws EBadgoraError
    // when an argument cannot be converted.
    bool frxRep1UserFunction(const QString &AMethodName, const QVariantList &AParams, QVariant &AResult) const;

private:
    class TNoVariables;
    std::shared_ptr<const IReportContext> FVariables;
};

// Created at start-up after the main window; nullptr before.
extern TdtmReport *dtmReport;
