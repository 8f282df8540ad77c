// Renders the shipped card template for one person of 100,000 as the card print job does: the template is
// loaded for every card, the person's id and photo set as variables and the person table bound as
// "Personen"; then the card goes to a 300 dpi page image and to a PDF file. A batch writes 500 different
// persons' cards as one PDF file each into one folder.
//
//   bench_cards [--steps]   --steps adds the time of every step of one card as commentary

#include "BenchReport.h"

#include "desk/TPersonDataset.h"
#include "persons/TPersonTable.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <random>

namespace {

// Generated ids run from P0000000 to P0099999. The strides in main that spread the printed persons
// over the table are taken modulo this number and must share no factor with it, or ids start to
// repeat early.
constexpr int cRows = 100000;
// An odd count gives a true middle value: Median takes index 15 of 31 times.
constexpr int cRuns = 31;
// The label of the batch figure spells out 500, so change both together.
constexpr int cBatch = 500;
constexpr double cCardTargetMs = 30;
constexpr double cBatchTargetS = 20;

const QString cCategory = QStringLiteral("KorvelIT");
const QString cPersonen = QStringLiteral("Personen");

// Pads the index to seven digits: 42 becomes P0000042. Filling the table and choosing the cards
// both go through here, so the ids match exactly.
QString ExtUserID(int AIndex)
{
    return QStringLiteral("P%1").arg(AIndex, 7, 10, QLatin1Char('0'));
}

// Each person uses up the same nine draws, so one more or one fewer shifts the data of everyone
// after it.
TPersonRecord MakePerson(int AIndex, std::mt19937 &ARandom)
{
    static const QStringList firstNames = {
        QStringLiteral("Anna"),   QStringLiteral("Jürgen"),  QStringLiteral("Sabine"),
        QStringLiteral("Özlem"),  QStringLiteral("Michael"), QStringLiteral("Petra"),
        QStringLiteral("Thomas"), QStringLiteral("Ünal"),    QStringLiteral("Katrin")};
    static const QStringList lastNames = {
        QStringLiteral("Müller"),   QStringLiteral("Schmidt"), QStringLiteral("Schneider"),
        QStringLiteral("Fischer"),  QStringLiteral("Weber"),   QStringLiteral("Schäfer"),
        QStringLiteral("Hoffmann"), QStringLiteral("Koch"),    QStringLiteral("Zimmermann")};
    TPersonRecord r;
    r.cExtUserID = ExtUserID(AIndex);
    // Puts 32 random bits above 16 more, giving 48 bits or twelve hex digits after the "04". An
    // upper draw of 1 and a lower part of 2 give 0x10002, hence 04000000010002. The cast keeps the
    // product from wrapping where the generator's type has 32 bits.
    r.cRomCode =
        QStringLiteral("04%1").arg(quint64(ARandom()) * 65536u + (ARandom() & 0xFFFF), 12, 16, QLatin1Char('0'));
    r.cVorname = firstNames[ARandom() % firstNames.size()];
    r.cNachname = lastNames[ARandom() % lastNames.size()];
    r.cTitel = ARandom() % 10 == 0 ? QStringLiteral("Dr.") : QString();
    r.cGPF1 = QStringLiteral("Abteilung %1").arg(ARandom() % 40);
    r.cGPF2 = QStringLiteral("KST-%1").arg(ARandom() % 900 + 100);
    // Offsets of 0 to 364 days reach from 1 January to 30 December, 2024 being a leap year. For a
    // start on 29 February, addYears(2) ends on 28 February 2026.
    r.dZutrittVon = QDate(2024, 1, 1).addDays(ARandom() % 365);
    r.dZutrittBis = r.dZutrittVon.addYears(2);
    r.iCurrentKeyStatus = static_cast<qint32>(ARandom() % 6);
    // Derived from the status so that the two fields agree: 0 means no key, 1 to 5 mean one
    // exists.
    r.bCurrentKeyExists = r.iCurrentKeyStatus != 0;
    return r;
}

// A passport photo stand-in of 300x400 pixels with some detail, so the JPEG decoder has real work.
QString WritePhoto(const QString &AFolder)
{
    QImage photo(300, 400, QImage::Format_RGB32);
    photo.fill(QColor(200, 210, 225));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(120, 90, 70));
    painter.drawEllipse(QRectF(90, 70, 120, 160));
    painter.setBrush(QColor(40, 60, 110));
    painter.drawRoundedRect(QRectF(40, 260, 220, 160), 60, 60);
    // The painter is still in scope, so it is ended by hand to finish the drawing before the image
    // is encoded.
    painter.end();
    const QString path = AFolder + QStringLiteral("/foto.jpg");
    photo.save(path, "JPG", 90);
    return path;
}

// What every print job does before it renders: load the template, set the variables, bind the persons.
void PrepareCard(TPersonDataset &ADataset, const QString &AExtUserID, const QString &APhoto)
{
    // SHIPPED_CARD must expand to a string literal, as QStringLiteral accepts nothing else.
    oReportEngine->LadeReport(QStringLiteral(SHIPPED_CARD));
    oReportEngine->VariableHinzu(cCategory, QStringLiteral("ID"), AExtUserID, true);
    oReportEngine->VariableHinzu(cCategory, QStringLiteral("FotoPath"), APhoto, true);
    oReportEngine->AddDataSet(&ADataset, cPersonen);
}

// Prepares the card through the engine, then lays it out and paints it with a renderer of its own.
// That renderer is new for each call and takes the dataset separately, under the same name as the
// engine.
QImage CardImage(TPersonDataset &ADataset, const QString &AExtUserID, const QString &APhoto,
                 QStringList *ATexts = nullptr)
{
    PrepareCard(ADataset, AExtUserID, APhoto);
    TReportRenderer renderer(dtmReport->frxRep1, dtmReport->Variables());
    renderer.AddDataset(cPersonen, &ADataset);
    QImage image = renderer.RenderPageImage(0, 300);
    // Read after rendering, since the list holds what was drawn.
    if (ATexts)
        *ATexts = renderer.DrawnTexts();
    return image;
}

// Unlike CardImage, this leaves rendering to the engine, which uses the dataset bound in
// PrepareCard. The time of a call includes loading the template.
void CardPdf(TPersonDataset &ADataset, const QString &AExtUserID, const QString &APhoto, const QString &APdf)
{
    PrepareCard(ADataset, AExtUserID, APhoto);
    oReportEngine->DruckeReportAsPDF(APdf);
}

// The person table without its ExtUserID index: a master band filter then tests every row.
class TWalkedDataset : public IReportDataset {
public:
    explicit TWalkedDataset(IReportDataset &AInner) : FInner(AInner) {}
    // Only these three members are forwarded; a lookup the wrapped dataset offers beyond them is
    // not passed on, which is how the index stays out of play. SetCurrentRow moves the row of the
    // wrapped dataset itself.
    int RowCount() const override { return FInner.RowCount(); }
    void SetCurrentRow(int ARow) override { FInner.SetCurrentRow(ARow); }
    QVariant Field(const QString &AName) const override { return FInner.Field(AName); }

private:
    IReportDataset &FInner;
};

// Each step of one card on its own, for finding where the time goes.
void PrintSteps(TPersonTable &ATable, TPersonDataset &ADataset, const QString &AExtUserID, const QString &APhoto,
                const QString &APdf)
{
    QTextStream &out = bench::Out();
    const auto show = [&out](const char *AStep, double AMs) {
        out << "  " << AStep << ": " << QString::number(AMs, 'f', 3) << " ms\n";
    };
    out << "steps of one card (median of " << cRuns << "):\n";
    show("load template", bench::MedianMs(cRuns, [] { oReportEngine->LadeReport(QStringLiteral(SHIPPED_CARD)); }));
    // Done once, untimed, because the layouts below need the ID variable for their filter.
    PrepareCard(ADataset, AExtUserID, APhoto);
    // A new renderer per run keeps one run from profiting from the layout of the run before.
    show("layout (master band filter)", bench::MedianMs(cRuns, [&] {
             TReportRenderer renderer(dtmReport->frxRep1, dtmReport->Variables());
             renderer.AddDataset(cPersonen, &ADataset);
             renderer.PageCount();
         }));
    TWalkedDataset walked(ADataset);
    // Fewer runs, as each one tests all 100,000 rows.
    show("layout walking all rows (no index)", bench::MedianMs(5, [&] {
             TReportRenderer renderer(dtmReport->frxRep1, dtmReport->Variables());
             renderer.AddDataset(cPersonen, &walked);
             renderer.PageCount();
         }));
    show("photo decode", bench::MedianMs(cRuns, [&] { QImage(APhoto).isNull(); }));
    TReportRenderer renderer(dtmReport->frxRep1, dtmReport->Variables());
    renderer.AddDataset(cPersonen, &ADataset);
    // Gets the layout done before the clock starts, so the two paint steps time painting alone.
    renderer.PageCount();
    show("paint 300 dpi image", bench::MedianMs(cRuns, [&] { renderer.RenderPageImage(0, 300); }));
    QString error;
    show("paint PDF", bench::MedianMs(cRuns, [&] { renderer.ExportPdf(APdf, error); }));
    show("find the person by ExtUserID", bench::MedianMs(cRuns, [&] { ATable.FindExtUserID(AExtUserID); }));
    out.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    // Must come before QGuiApplication, which picks its platform plugin on construction. A value
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const bool steps = app.arguments().contains(QStringLiteral("--steps"));
    QTextStream &out = bench::Out();

    // Deletes the photo and all PDFs when main returns.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        out << "Kein temporärer Ordner." << Qt::endl;
        return 1;
    }
    const QString photo = WritePhoto(folder.path());

    std::mt19937 random(4711);
    TPersonTable table;
    table.Open();
    table.BeginUpdate();
    for (int i = 0; i < cRows; ++i)
        table.AppendRecord(MakePerson(i, random));
    table.EndUpdate();
    TPersonDataset dataset(table);
    CreateReportModule();

    // The card must show the person asked for, or the times measure the wrong thing.
    const QString probe = ExtUserID(cRows * 3 / 4);
    QStringList texts;
    const QImage card = CardImage(dataset, probe, photo, &texts);
    const TPersonRecord person = table.Record(table.FindExtUserID(probe));
    // contains compares whole list entries, so the name and "Ausweis-Nr. P0075000" must each be
    // drawn as a text of their own.
    if (card.isNull() || !texts.contains(person.cNachname) || !texts.contains(QStringLiteral("Ausweis-Nr. ") + probe)) {
        out << "Die Karte zeigt nicht die Person " << probe << ": " << texts.join(QStringLiteral(" | ")) << Qt::endl;
        return 1;
    }
    out << "card " << card.width() << "x" << card.height() << " px, texts: " << texts.join(QStringLiteral(" | "))
        << Qt::endl;

    if (steps)
        PrintSteps(table, dataset, probe, photo, folder.filePath(QStringLiteral("steps.pdf")));

    // Every run prints another person, spread over the whole table.
    int next = 0;
    // 7919 is prime and does not divide 100,000, so no id returns within 100,000 calls: 0, 7919,
    // 15838 and so on, with call 14 wrapping to 2947. The counter runs on from the image runs to
    // the PDF runs, which start at 45489.
    const auto nextPerson = [&] { return ExtUserID(int((quint64(next++) * 7919u) % cRows)); };
    const double imageMs = bench::MedianMs(cRuns, [&] { CardImage(dataset, nextPerson(), photo); });
    const QString pdf = folder.filePath(QStringLiteral("karte.pdf"));
    // Each run overwrites the same file, so the size printed next is that of the last card.
    const double pdfMs = bench::MedianMs(cRuns, [&] { CardPdf(dataset, nextPerson(), photo, pdf); });
    out << "one card PDF: " << QFileInfo(pdf).size() << " bytes" << Qt::endl;

    const QString batchFolder = folder.filePath(QStringLiteral("stapel"));
    QDir().mkpath(batchFolder);
    QElapsedTimer batchTimer;
    batchTimer.start();
    for (int i = 0; i < cBatch; ++i) {
        // Gives 17, 216, 415 up to 99318, all different. They have to be, since the id is the file
        // name and a repeat would lower the count checked below.
        const QString id = ExtUserID(int((quint64(i) * 199u + 17u) % cRows));
        CardPdf(dataset, id, photo, batchFolder + QLatin1Char('/') + id + QStringLiteral(".pdf"));
    }
    const double batchS = double(batchTimer.nsecsElapsed()) / 1e9;
    // Counted after the time is taken, in a folder that started empty.
    const qsizetype written = QDir(batchFolder).entryList({QStringLiteral("*.pdf")}, QDir::Files).size();
    out << "batch: " << written << " PDF files written" << Qt::endl;

    bench::Figure(QStringLiteral("card to 300 dpi image"), imageMs, cCardTargetMs, QStringLiteral("ms"));
    bench::Figure(QStringLiteral("card to PDF"), pdfMs, cCardTargetMs, QStringLiteral("ms"));
    // A missing file replaces the time with 1e9 seconds, which forces MISS. The exit code depends
    // on the file count, not on whether the targets are met.
    bench::Figure(QStringLiteral("500 cards to one PDF folder"), written == cBatch ? batchS : 1e9, cBatchTargetS,
                  QStringLiteral("s"));
    // Runs while the dataset bound to the engine still exists.
    FreeReportModule();
    return written == cBatch ? 0 : 1;
}
