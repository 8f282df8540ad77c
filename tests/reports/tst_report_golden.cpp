// Golden renders: every folder below golden/ is one case. It holds template.fr3 (or template.ref, one line
// naming a template by its path below the source tree, for the shipped templates), optionally variables.txt
// (NAME=VALUE lines for the category KorvelIT; "{case}" stands for the case folder) and persons.tsv (as
// "badgoractl users" writes it), and expected.png. Page 1 is rendered as "badgoractl report" does and compared
// with expected.png. BADGORA_GOLDEN_UPDATE=1 writes expected.png anew instead of comparing.
#include "TScriptedDialogs.h"
#include "desk/TPersonDataset.h"
#include "foundation/UOperatorDialogs.h"
#include "persons/TPersonTable.h"
#include "persons/UPersonTsv.h"
#include "reports/TReportEngine.h"
#include "reports/TReportRenderer.h"
#include "reports/TdtmReport.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

namespace {

// The stored pictures depend on this value: an A4 page of 210 x 297 mm becomes about 1240 x 1754
// pixels. Another value changes the size of the rendered image, and CompareImages then rejects the
// stored pictures before looking at a single pixel.
constexpr double cDpi = 150;
// Anti-aliased edges may move a little between font and library versions; a lost or moved object does not
// stay below these limits.
constexpr int cChannelTolerance = 48;
// For an A4 page at cDpi, about 2.17 million pixels, this allows roughly 1087 differing ones.
constexpr double cMaxDifferingShare = 0.0005;
// Takes over for images below 24000 pixels, where the share alone would allow fewer than 12.
constexpr int cMinAllowedDiffering = 12;

QString GoldenFolder()
{
    // GOLDEN_DIR must be defined by the build as a string literal, since QStringLiteral works on
    // literals only.
    return QStringLiteral(GOLDEN_DIR);
}

QString OutputFolder(const QString &ACase)
{
    return QStringLiteral(GOLDEN_OUT "/") + ACase;
}

bool UpdateRequested()
{
    // An unset variable or one that is no number counts as 0, so a value such as "true" still
    // compares.
    return qEnvironmentVariableIntValue("BADGORA_GOLDEN_UPDATE") == 1;
}

// Read bSameSize first: when it is false both counts stay 0 and Diff stays null, so the counts
// alone would look like a match.
struct TComparison {
    bool bSameSize = false;
    qint64 iDiffering = 0;
    qint64 iAllowed = 0;
    QImage Diff; // differing pixels red on a faded copy of the expected image
};

TComparison CompareImages(const QImage &AExpected, const QImage &AActual)
{
    TComparison result;
    result.bSameSize = AExpected.size() == AActual.size();
    if (!result.bSameSize)
        return result;
    // A loaded PNG may come in another pixel format; both images need the same 32-bit layout
    // before their scan lines can be read as QRgb.
    const QImage expected = AExpected.convertToFormat(QImage::Format_ARGB32);
    const QImage actual = AActual.convertToFormat(QImage::Format_ARGB32);
    // The cast keeps width times height from overflowing an int. The fraction is cut off: 200 x
    // 200 pixels allow 20.
    result.iAllowed = qMax<qint64>(cMinAllowedDiffering, qint64(expected.width()) * expected.height() * cMaxDifferingShare);
    // The new image starts with undefined content; the loop below writes each of its pixels.
    result.Diff = QImage(expected.size(), QImage::Format_ARGB32);
    for (int y = 0; y < expected.height(); ++y) {
        const auto *e = reinterpret_cast<const QRgb *>(expected.constScanLine(y));
        const auto *a = reinterpret_cast<const QRgb *>(actual.constScanLine(y));
        auto *d = reinterpret_cast<QRgb *>(result.Diff.scanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            // The largest difference of a single channel counts, so a change of colour at equal
            // brightness is noticed too. White against shade 220 gives 35, against shade 190 it
            // gives 65.
            const int delta = qMax(qMax(qAbs(qRed(e[x]) - qRed(a[x])), qAbs(qGreen(e[x]) - qGreen(a[x]))),
                                   qMax(qAbs(qBlue(e[x]) - qBlue(a[x])), qAbs(qAlpha(e[x]) - qAlpha(a[x]))));
            if (delta > cChannelTolerance) {
                ++result.iDiffering;
                d[x] = qRgb(255, 0, 0);
            } else {
                // Squeezes the expected image into the light greys: black becomes 192 and white
                // 192 + 63 = 255, so the red pixels stand out.
                const int grey = 192 + qGray(e[x]) / 4;
                d[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return result;
}

// A missing file and an empty one both give an empty string, which lets the callers treat their
// files as optional.
QString ReadFileText(const QString &APath)
{
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// The template of a case: its own template.fr3, else the file template.ref names below the source tree.
QString TemplatePath(const QDir &ACase)
{
    if (ACase.exists(QStringLiteral("template.fr3")))
        return ACase.filePath(QStringLiteral("template.fr3"));
    // Trimming removes the line break at the end of the file, which would otherwise become part of
    // the path.
    const QString ref = ReadFileText(ACase.filePath(QStringLiteral("template.ref"))).trimmed();
    // An empty result means that the case names no template; rendersAsExpected stops on it before
    // anything is rendered.
    return ref.isEmpty() ? QString() : QStringLiteral(SOURCE_DIR "/") + ref;
}

// Renders page 1 as "badgoractl report" does: engine, variables of KorvelIT, persons as "Personen".
bool RenderCase(const QDir &ACase, QImage &AImage, QString &AError)
{
    CreateReportModule();
    // Runs on the early returns as well. Being declared before the table, the data set and the
    // renderer, it fires after they are destroyed.
    const auto freeModule = qScopeGuard([] { FreeReportModule(); });
    // The table is opened even without persons.tsv, so that "Personen" is bound in every case.
    TPersonTable table;
    table.Open();
    if (ACase.exists(QStringLiteral("persons.tsv"))) {
        if (!ReadPersonsTsv(ACase.filePath(QStringLiteral("persons.tsv")), table, AError))
            return false;
    }
    oReportEngine->LadeReport(TemplatePath(ACase));
    const QString variables = ReadFileText(ACase.filePath(QStringLiteral("variables.txt")));
    for (const QString &rawLine : variables.split(QLatin1Char('\n'))) {
        // Also removes the carriage return of files with Windows line ends. Blank lines and lines
        // starting with # are skipped below.
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Rejects a line without an equals sign (-1) as well as one with an empty name (0). Only
        // the first sign separates, so A=b=c gives A the value b=c.
        if (equals <= 0) {
            AError = QStringLiteral("variables.txt: no NAME=VALUE: ") + line;
            return false;
        }
        QString value = line.mid(equals + 1);
        // The absolute path keeps the value independent of the folder the test is started in.
        value.replace(QStringLiteral("{case}"), ACase.absolutePath());
        oReportEngine->VariableHinzu(QStringLiteral("KorvelIT"), line.left(equals), value, true);
    }
    TPersonDataset dataset(table);
    // The engine and the renderer get the same data set object under the same name.
    oReportEngine->AddDataSet(&dataset, QStringLiteral("Personen"));
    TReportRenderer renderer(dtmReport->frxRep1, dtmReport->Variables());
    renderer.AddDataset(QStringLiteral("Personen"), &dataset);
    AImage = renderer.RenderPageImage(0, cDpi);
    return true;
}

} // namespace

// Checks the tolerance of CompareImages on drawn squares and strips first, then relies on it for
// the golden cases, which become test rows by folder name.
class TestReportGolden : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // No question may wait for an answer that a test run never gives.
        SetOperatorDialogs(std::make_shared<TScriptedDialogs>());
        // Without this check an empty folder would give rendersAsExpected no rows, and nothing
        // would be compared.
        QVERIFY2(!QDir(GoldenFolder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(),
                 "no golden cases found");
    }

    void cleanupTestCase() { SetOperatorDialogs(nullptr); }

    void comparisonToleratesEdgesOnly_data()
    {
        QTest::addColumn<QRect>("changed");
        QTest::addColumn<int>("shade");
        QTest::addColumn<bool>("same");
        // The test images have 200 x 200 pixels, so 20 may differ. The rows below change 40 pixels
        // by 35 (none counts), 9, 240 and 200 pixels by more than 48.
        QTest::newRow("identical") << QRect() << 0 << true;
        QTest::newRow("anti-aliasing shade on an edge") << QRect(10, 10, 40, 1) << 220 << true;
        QTest::newRow("a few dark pixels") << QRect(10, 10, 3, 3) << 0 << true;
        QTest::newRow("a missing word") << QRect(10, 10, 30, 8) << 0 << false;
        QTest::newRow("a faint bar missing from a fill") << QRect(10, 10, 100, 2) << 190 << false;
    }

    void comparisonToleratesEdgesOnly()
    {
        QFETCH(QRect, changed);
        QFETCH(int, shade);
        QFETCH(bool, same);
        QImage expected(200, 200, QImage::Format_ARGB32);
        expected.fill(Qt::white);
        QImage actual = expected;
        {
            // The inner scope ends the painter before the image is compared. Painting detaches the
            // copy, so the expected image stays white.
            QPainter painter(&actual);
            painter.fillRect(changed, QColor(shade, shade, shade));
        }
        const TComparison comparison = CompareImages(expected, actual);
        QVERIFY(comparison.bSameSize);
        // The same condition that rendersAsExpected applies, so the limits are tested as they are
        // used.
        QCOMPARE(comparison.iDiffering <= comparison.iAllowed, same);
        QCOMPARE(CompareImages(expected, actual.scaled(199, 200)).bSameSize, false);
    }

    void rendersAsExpected_data()
    {
        QTest::addColumn<QString>("folder");
        const QDir golden(GoldenFolder());
        // The folder name becomes the row's tag, by which a single case can be run from the
        // command line.
        for (const QString &name : golden.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            QTest::newRow(qPrintable(name)) << golden.filePath(name);
    }

    void rendersAsExpected()
    {
        QFETCH(QString, folder);
        const QDir caseDir(folder);
        QVERIFY2(QFileInfo::exists(TemplatePath(caseDir)), "the case has no template.fr3 or template.ref");
        QImage actual;
        QString error;
        QVERIFY2(RenderCase(caseDir, actual, error), qPrintable(error));
        QVERIFY(!actual.isNull());
        const QString expectedPath = caseDir.filePath(QStringLiteral("expected.png"));
        // Stands before expected.png is read, so a new case can be created this way, but after the
        // null check, so a failed render does not replace a picture.
        if (UpdateRequested()) {
            QVERIFY(actual.save(expectedPath, "PNG"));
            qInfo("%s written", qPrintable(expectedPath));
            return;
        }
        const QImage expected(expectedPath);
        QVERIFY2(!expected.isNull(), "expected.png is missing: run with BADGORA_GOLDEN_UPDATE=1 and check the picture");
        const TComparison comparison = CompareImages(expected, actual);
        if (!comparison.bSameSize || comparison.iDiffering > comparison.iAllowed) {
            const QString out = OutputFolder(caseDir.dirName());
            QDir().mkpath(out);
            actual.save(out + QStringLiteral("/actual.png"), "PNG");
            // With different sizes there is no Diff to save; actual.png alone is written then.
            if (comparison.bSameSize)
                comparison.Diff.save(out + QStringLiteral("/diff.png"), "PNG");
            const QString message =
                comparison.bSameSize
                    ? QStringLiteral("%1 pixels differ (at most %2 allowed); see %3")
                          .arg(comparison.iDiffering)
                          .arg(comparison.iAllowed)
                          .arg(out)
                    : QStringLiteral("size %1x%2 instead of %3x%4; see %5")
                          .arg(actual.width())
                          .arg(actual.height())
                          .arg(expected.width())
                          .arg(expected.height())
                          .arg(out);
            QFAIL(qPrintable(message));
        }
    }
};

QTEST_MAIN(TestReportGolden)
#include "tst_report_golden.moc"
