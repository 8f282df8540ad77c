#include "foundation/EBadgoraError.h"
#include "persons/TPersonTable.h"
#include "reports/TPersonDataset.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString DataFile(const QString &AName)
{
    return QStringLiteral(TEST_DATA "/") + AName;
}

// Report variables as the print dialog would set them.
class TTestVariables : public IReportContext {
public:
    QHash<QString, QVariant> FValues;

    bool Variable(const QString &AName, QVariant &AValue) const override
    {
        const auto it = FValues.constFind(AName.toLower());
        if (it == FValues.constEnd())
            return false;
        AValue = it.value();
        return true;
    }
    bool Field(const QString &, const QString &, QVariant &) const override { return false; }
    void Set(const QString &AName, const QVariant &AValue) { FValues.insert(AName.toLower(), AValue); }
};

void AddPerson(TPersonTable &ATable, const QString &AId, const QString &AFirst, const QString &ALast)
{
    TPersonRecord record;
    record.cExtUserID = AId;
    record.cVorname = AFirst;
    record.cNachname = ALast;
    ATable.AppendRecord(record);
}

QByteArray PageXml(const QString &ABody, const QString &APageAttributes = QString())
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
                                       "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" "
                                       "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\" ")
        + APageAttributes + QStringLiteral(">") + ABody + QStringLiteral("</TfrxReportPage></TfrxReport>");
    return xml.toUtf8();
}

int GUnknownKindLines = 0;

void CountUnknownKindLines(QtMsgType AType, const QMessageLogContext &, const QString &AMessage)
{
    if (AType == QtInfoMsg && AMessage.contains(QStringLiteral("TfrxRichView")))
        ++GUnknownKindLines;
}

} // namespace

class TReportRendererTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        FTable = std::make_unique<TPersonTable>();
        FTable->Open();
        AddPerson(*FTable, QStringLiteral("1"), QStringLiteral("Anna"), QStringLiteral("Albrecht"));
        AddPerson(*FTable, QStringLiteral("2"), QStringLiteral("Bernd"), QStringLiteral("Brandt"));
        AddPerson(*FTable, QStringLiteral("3"), QStringLiteral("Seamus"), QStringLiteral("O'Neill"));
    }

    void filterPrintsOnlyThePersonWithThatId()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("2"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QCOMPARE(renderer.PageCount(), 1);
        const QImage second = renderer.RenderPageImage(0, 96);
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Bernd"), QStringLiteral("Brandt"), QStringLiteral("2")}));

        variables.Set(QStringLiteral("ID"), QStringLiteral("1"));
        TReportRenderer other(report, variables);
        other.AddDataset(QStringLiteral("Personen"), &dataset);
        const QImage first = other.RenderPageImage(0, 96);
        QCOMPARE(other.DrawnTexts(),
                 QStringList({QStringLiteral("Anna"), QStringLiteral("Albrecht"), QStringLiteral("1")}));
        QVERIFY(first != second);
    }

    void imageHasPaperSizeOfLandscapeCard()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 300);
        // 85.6 mm x 54 mm at 300 dpi.
        QCOMPARE(image.width(), 1011);
        QCOMPARE(image.height(), 638);
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
    }

    void noMatchingPersonPrintsNoBand()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("99"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QCOMPARE(renderer.PageCount(), 1);
        renderer.RenderPageImage(0);
        QVERIFY(renderer.DrawnTexts().isEmpty());
    }

    void singleQuoteInNamePrintsOnce()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("3"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        renderer.RenderPageImage(0);
        QVERIFY(renderer.DrawnTexts().contains(QStringLiteral("O'Neill")));
    }

    void pictureFromFileLinkIsDrawn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString photo = dir.filePath(QStringLiteral("rot.png"));
        QImage red(20, 30, QImage::Format_RGB32);
        red.fill(Qt::red);
        QVERIFY(red.save(photo));

        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        variables.Set(QStringLiteral("FotoPath"), photo);
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 192);
        // The picture covers 10..90 x 20..120 template pixels; at 192 dpi its middle lies at (100, 140).
        QCOMPARE(image.pixelColor(100, 140), QColor(Qt::red));
        QCOMPARE(image.pixelColor(200, 140), QColor(Qt::white));
    }

    void missingPictureDrawsNothing()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        variables.Set(QStringLiteral("FotoPath"), QStringLiteral("/gibt/es/nicht.png"));
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 192);
        QCOMPARE(image.pixelColor(100, 140), QColor(Qt::white));
    }

    void pageWithoutMasterBandPrintsOnce()
    {
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"Hallo [Name]\"/>")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("Name"), QStringLiteral("Welt"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QCOMPARE(renderer.PageCount(), 1);
        renderer.RenderPageImage(0);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Hallo Welt")}));
    }

    void rowsThatDoNotFitStartANewPage()
    {
        // Printable height: 277 mm = about 1047 px; bands of 400 px from Top 100 fit twice per page.
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxPageHeader Name=\"Kopf\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"30\">"
            "<TfrxMemoView Name=\"Titel\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"Liste\"/>"
            "</TfrxPageHeader>"
            "<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"100\" Width=\"700\" Height=\"400\" DataSetName=\"Personen\">"
            "<TfrxMemoView Name=\"Name\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
            "Text=\"[Personen.&quot;cNachname&quot;]\"/></TfrxMasterData>")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QCOMPARE(renderer.PageCount(), 2);
        renderer.RenderPageImage(0);
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Liste"), QStringLiteral("Albrecht"), QStringLiteral("Brandt")}));
        renderer.RenderPageImage(1);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Liste"), QStringLiteral("O'Neill")}));
    }

    void filteredTableGivesOnlyVisibleRows()
    {
        FTable->SetFilter({TPersonField::cNachname}, QStringLiteral("Brandt"), false);
        QCOMPARE(FTable->RowCount(), 1);
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMasterData Name=\"Daten\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"20\" DataSetName=\"Personen\">"
            "<TfrxMemoView Name=\"Name\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" "
            "Text=\"[Personen.&quot;cVorname&quot;]\"/></TfrxMasterData>")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        renderer.RenderPageImage(0);
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("Bernd")}));
    }

    void ellipseIsFilledAndOffsetByMargins()
    {
        // Margins of 10 mm are about 37.8 px at 96 dpi; the ellipse spans 100 px from there.
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxShapeView Name=\"Kreis\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"100\" "
            "Shape=\"skEllipse\" Fill.BackColor=\"255\" Frame.Color=\"255\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 96);
        QCOMPARE(image.pixelColor(88, 88), QColor(Qt::red));
        QCOMPARE(image.pixelColor(40, 40), QColor(Qt::white));
        QCOMPARE(image.pixelColor(20, 88), QColor(Qt::white));
    }

    void memoExpressionErrorNamesTheObject()
    {
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"[1 +]\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        try {
            renderer.RenderPageImage(0);
            QFAIL("kein Fehler");
        } catch (const EBadgoraError &error) {
            QVERIFY2(error.Message().startsWith(QStringLiteral("Memo1: Fehler im Ausdruck")), qPrintable(error.Message()));
        }
    }

    void pdfExportWritesAndReplacesFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("karte.pdf"));
        {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(100000, 'x'));
        }
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TPersonDataset dataset(*FTable);
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("1"));
        TReportRenderer renderer(report, variables);
        renderer.AddDataset(QStringLiteral("Personen"), &dataset);
        QString error;
        QVERIFY2(renderer.ExportPdf(path, error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        QVERIFY(content.startsWith("%PDF"));
        QVERIFY(!content.contains(QByteArray(1000, 'x')));
        // The card is 85.6 mm x 54 mm landscape: about 242.6 x 153.1 points.
        const QRegularExpressionMatch box =
            QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(content));
        QVERIFY(box.hasMatch());
        QVERIFY2(qAbs(box.captured(1).toDouble() - 242.6) < 1, qPrintable(box.captured(0)));
        QVERIFY2(qAbs(box.captured(2).toDouble() - 153.1) < 1, qPrintable(box.captured(0)));
        // Qt writes document information as UTF-16 big endian.
        const QByteArray creator(reinterpret_cast<const char *>(u"KorvelIT"), 16);
        QByteArray creatorBigEndian;
        for (qsizetype i = 0; i + 1 < creator.size(); i += 2)
            creatorBigEndian.append(creator.at(i + 1)).append(creator.at(i));
        QVERIFY(content.contains("KorvelIT") || content.contains(creatorBigEndian));
        QCOMPARE(renderer.DrawnTexts(),
                 QStringList({QStringLiteral("Anna"), QStringLiteral("Albrecht"), QStringLiteral("1")}));
    }

    void pdfExportIntoMissingFolderFails()
    {
        const TReportTemplate report = TReportTemplate::Load(DataFile(QStringLiteral("card_filter.fr3")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        QString error;
        QVERIFY(!renderer.ExportPdf(QStringLiteral("/gibt/es/nicht/karte.pdf"), error));
        QVERIFY(!error.isEmpty());
    }

    void unknownObjectIsSkipped()
    {
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxRichView Name=\"Hinweis\" Left=\"0\" Top=\"0\" Width=\"300\" Height=\"60\"/>"
            "<TfrxRichView Name=\"Hinweis2\" Left=\"0\" Top=\"60\" Width=\"300\" Height=\"30\"/>"
            "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"100\" Width=\"200\" Height=\"20\" Text=\"danach\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        GUnknownKindLines = 0;
        const QtMessageHandler previous = qInstallMessageHandler(CountUnknownKindLines);
        QImage image = renderer.RenderPageImage(0);
        image = renderer.RenderPageImage(0);
        qInstallMessageHandler(previous);
        QVERIFY(!image.isNull());
        QCOMPARE(renderer.DrawnTexts(), QStringList({QStringLiteral("danach")}));
        // One line per object kind, however often it occurs.
        QCOMPARE(GUnknownKindLines, 1);
    }

    void pdfExportWithExpressionErrorFails()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("fehler.pdf"));
        const TReportTemplate report = TReportTemplate::FromXml(PageXml(QStringLiteral(
            "<TfrxMemoView Name=\"Memo7\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"20\" Text=\"[Unbekannt]\"/>")));
        TTestVariables variables;
        TReportRenderer renderer(report, variables);
        QString error;
        QVERIFY(!renderer.ExportPdf(path, error));
        QVERIFY2(error.startsWith(QStringLiteral("Memo7: ")), qPrintable(error));
        QVERIFY(!QFile::exists(path));
    }

private:
    std::unique_ptr<TPersonTable> FTable;
};

QTEST_MAIN(TReportRendererTest)
#include "tst_report_renderer.moc"
