// manual-pdf: turns a manual written in Markdown into an A4 PDF with Qt's own text layout, so the manuals
// are built from text sources in the repository without further tools.
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 4) {
        err << "Aufruf: manual-pdf QUELLE.md ZIEL.pdf TITEL\n";
        return 2;
    }
    QFile source(args.at(1));
    if (!source.open(QIODevice::ReadOnly)) {
        err << "Die Quelle \"" << args.at(1) << "\" kann nicht gelesen werden: " << source.errorString() << '\n';
        return 1;
    }
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    document.setDefaultFont(font);
    document.setMarkdown(QString::fromUtf8(source.readAll()));
    document.setDocumentMargin(0);

    QPdfWriter writer(args.at(2));
    // The text layout measures at screen resolution; the same resolution keeps lines as wide as the page.
    writer.setResolution(96);
    writer.setTitle(args.at(3));
    writer.setCreator(QStringLiteral("Badgora"));
    // QTextDocument::print adds a margin of its own (2 cm), so the page itself has none.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    document.print(&writer);
    return 0;
}
