/*
 * Renders one template to PDF from the command line, without asking SALTO. Persons from an
 * optional file fill a table, the dataset over that table feeds the report engine, and --var sets
 * variables. The same dataset then serves a second renderer when a picture of page 1 is wanted.
 */
#include "UReportCommand.h"

#include "UCtlSupport.h"
#include "desk/TPersonDataset.h"
#include "persons/TPersonTable.h"
#include "persons/UPersonTsv.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

int CmdReport(const QStringList &AValues, const QCommandLineParser &AOptions)
{
    const QString pdf = AOptions.value(QStringLiteral("pdf"));
    CreateReportModule();
    // Declared before the table, dataset and renderer, so the module is freed after them, on the
    // early returns as well.
    const auto freeModule = qScopeGuard([] { FreeReportModule(); });
    TPersonTable table;
    table.Open();
    if (AOptions.isSet(QStringLiteral("persons"))) {
        QString error;
        if (!ReadPersonsTsv(AOptions.value(QStringLiteral("persons")), table, error)) {
            Err() << "Fehler: " << error << Qt::endl;
            return 1;
        }
    }
    oReportEngine->LadeReport(AValues.first());
    for (const QString &variable : AOptions.values(QStringLiteral("var"))) {
        const qsizetype equals = variable.indexOf(QLatin1Char('='));
        // Only the first equals sign splits: A=B=C sets A to B=C. A missing or leading sign (-1 or
        // 0) leaves no name and is a wrong call.
        if (equals <= 0)
            return Usage(QStringLiteral("report ... --var NAME=WERT"));
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), variable.left(equals), variable.mid(equals + 1), true);
    }
    TPersonDataset dataset(table);
    oReportEngine->AddDataSet(&dataset, QStringLiteral("Personen"));
    oReportEngine->DruckeReportAsPDF(pdf);
    Out() << "PDF: " << QDir::toNativeSeparators(QFileInfo(pdf).absoluteFilePath()) << '\n';
    if (AOptions.isSet(QStringLiteral("png"))) {
        TReportRenderer renderer(dtmReport->frxRep1, dtmReport->Variables());
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        if (!WriteFirstPage(renderer, AOptions.value(QStringLiteral("png"))))
            return 1;
    }
    Out().flush();
    return 0;
}
