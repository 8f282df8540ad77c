// Card templates (.fr3): any bytes either load or fail with EBadgoraError; what loads can be read
// through the typed views, and saves into XML that loads again as the same template.
#include "foundation/EBadgoraError.h"
#include "reports/TReportTemplate.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QByteArray xml(reinterpret_cast<const char *>(AData), qsizetype(ASize));
    TReportTemplate report;
    try {
        report = TReportTemplate::FromXml(xml, QStringLiteral("fuzz.fr3"));
    } catch (const EBadgoraError &) {
        return 0;
    }
    (void)report.Name();
    (void)report.ScriptText();
    (void)report.Datasets();
    (void)report.Categories();
    (void)report.Variables();
    // Every element as the renderer sees it, without recursion of our own.
    std::vector<const TReportObject *> open{&report.Root()};
    while (!open.empty()) {
        const TReportObject *object = open.back();
        open.pop_back();
        (void)object->Kind();
        (void)object->Left();
        (void)object->Width();
        (void)object->Flag(QStringLiteral("Visible"), true);
        (void)object->Integer(QStringLiteral("Font.Size"), 10);
        for (const TReportObject &child : object->Children())
            open.push_back(&child);
    }
    for (const TReportObject *page : report.Pages()) {
        (void)page->PaperWidth();
        (void)page->Objects();
    }

    const QByteArray saved = report.ToXml();
    TReportTemplate again;
    try {
        again = TReportTemplate::FromXml(saved, QStringLiteral("fuzz.fr3"));
    } catch (const EBadgoraError &error) {
        std::fprintf(stderr, "saved template does not load: %s\n", qPrintable(error.Message()));
        std::abort();
    }
    if (!(again == report)) {
        std::fprintf(stderr, "saved template loads differently\n");
        std::abort();
    }

    report.ClearVariables();
    report.SetVariable(QStringLiteral("Ausweis"), QStringLiteral("ID"), QStringLiteral("'4711'"));
    if (report.Variables().size() != 1)
        std::abort();
    return 0;
}
