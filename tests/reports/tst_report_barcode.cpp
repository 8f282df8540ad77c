/*
 * Checks barcodes of report templates on three levels: the encoder's symbols in modules, the
 * options and data read from a view's attributes, and the painted pixels. Attribute lists become
 * view objects, which go either to the reading functions or to the painter on a small white image;
 * helpers then reduce symbols to run widths or strings of 0 and 1, and images to the box of their
 * ink. Expected values are widths in modules, digits with their check digit, or pixel boxes at 96
 * dpi, where one module at zoom 1 is one pixel. One group compares the program's own EAN/UPC
 * encoder with libzint, and a last one renders whole report pages from XML. The tests share no
 * state, so each can run alone.
 */
#include "foundation/EBadgoraError.h"
#include "reports/IReportContext.h"
#include "reports/TReportObject.h"
#include "reports/TReportRenderer.h"
#include "reports/TReportTemplate.h"
#include "reports/UReportBarcode.h"
#include "reports/UReportEanUpc.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "TTestVariables.h"

#include <utility>

namespace {

using TAttributes = QList<std::pair<QString, QString>>;

// Builds a view as a template would hold it. The fixed name "Strich" is part of the expected
// message in barTypeThatCannotHoldTheDataNamesTheView, so changing it here breaks that test.
TReportObject View(const QString &AClassName, const TAttributes &AAttributes)
{
    TReportObject view(AClassName);
    view.SetAttribute(QStringLiteral("Name"), QStringLiteral("Strich"));
    for (const auto &[name, value] : AAttributes)
        view.SetAttribute(name, value);
    return view;
}

// The class name is what makes the view linear; the symbology comes separately in the BarType
// attribute. The design text functions treat the two classes differently, as only the 2D class
// uses HexData.
TReportObject Linear(const TAttributes &AAttributes)
{
    return View(QStringLiteral("TfrxBarcodeView"), AAttributes);
}

TReportObject Matrix(const TAttributes &AAttributes)
{
    return View(QStringLiteral("TfrxBarcode2DView"), AAttributes);
}

// Paints AView with AData into ARect of a white 400 × 400 image at 96 dpi.
QImage Painted(const TReportObject &AView, const QRectF &ARect, const QString &AData)
{
    // A format without alpha, so an untouched pixel compares equal to plain white in IsInk.
    QImage image(400, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PaintBarcodeView(painter, AView, ARect, AData);
    // Painting has to be finished before the image is handed out; otherwise a painter would still
    // be active on it when it is returned.
    painter.end();
    return image;
}

// Everything but pure white counts, even a faint grey. A soft edge therefore widens the ink box by
// a pixel, and the exact comparisons of boxes notice it.
bool IsInk(QRgb APixel)
{
    return APixel != qRgb(255, 255, 255);
}

// The smallest rectangle holding every pixel that is not white.
QRect InkBox(const QImage &AImage)
{
    // Starts as a null rectangle, and uniting that with a pixel gives the pixel itself. A blank
    // image thus returns a null box, whose isEmpty() is what the tests for empty data ask for.
    QRect box;
    for (int y = 0; y < AImage.height(); ++y)
        for (int x = 0; x < AImage.width(); ++x)
            if (IsInk(AImage.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Widths of the dark and light runs of ASymbol's row through the middle of its first dark area, in modules.
QList<double> ModuleRuns(const TReportBarcodeSymbol &ASymbol)
{
    // Collects the left and right edges of the areas crossing one horizontal line. Areas above or
    // below it are left out, so bars of different heights do not disturb the widths.
    QList<std::pair<double, double>> bars;
    const double y = ASymbol.Dark.isEmpty() ? 0 : ASymbol.Dark.first().center().y();
    for (const QRectF &dark : ASymbol.Dark)
        if (dark.top() <= y && dark.bottom() >= y)
            bars.append({dark.left(), dark.right()});
    // The gaps are computed from neighbours in the list, so the bars must stand from left to right
    // whatever order the encoder delivered.
    std::sort(bars.begin(), bars.end());
    QList<double> runs;
    // Bars from 0 to 1 and from 3 to 4 give 1, 2, 1: a bar, the gap between, a bar. The list
    // begins and ends with a bar, so n bars yield 2n - 1 runs, and a symbol without dark areas
    // yields none.
    for (qsizetype i = 0; i < bars.size(); ++i) {
        if (i > 0)
            runs.append(bars.at(i).first - bars.at(i - 1).second);
        runs.append(bars.at(i).second - bars.at(i).first);
    }
    return runs;
}

// The modules 0 .. AWidth of ASymbol: '1' where a dark area covers the module, at any height.
QString ModuleString(const TReportBarcodeSymbol &ASymbol, int AWidth)
{
    // Starts with all modules light and overwrites the dark ones, so overlapping areas do no harm.
    // Areas of 0 to 1 and 2 to 3 with a width of 3 give "101". What lies right of AWidth is cut
    // off, which lets a caller leave out an add-on.
    QString modules(AWidth, u'0');
    for (const QRectF &dark : ASymbol.Dark)
        for (int column = qRound(dark.left()); column < qRound(dark.right()) && column < AWidth; ++column)
            modules[column] = u'1';
    return modules;
}

} // namespace

// A slot with a partner ending in _data runs once for each row of it. QFETCH finds a column by its
// name and exact type, so a renamed or retyped column must be changed in both functions.
class TestReportBarcode : public QObject {
    Q_OBJECT

private slots:
    void everyBarTypeOfRealTemplatesEncodes_data()
    {
        // The last column is the text under the bars after encoding, which shows what the encoder
        // added to the data: check digits, padding, or start and stop characters.
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("modules"); // the symbol's width; 0: not checked
        QTest::addColumn<QString>("text");

        // Widths as the template designer draws these symbols with its default wide bar ratio of 2, where
        // libzint draws the same elements.
        QTest::newRow("2 of 5 interleaved") << "bcCode_2_5_interleaved" << "12345678" << 64 << "12345678";
        QTest::newRow("2 of 5 interleaved, older spelling") << "bcCode2_5_interleaved" << "12345678" << 64 << "12345678";
        // Start and stop take 8 and 7 modules including the gap after the start; each digit has
        // five bars, two of them wide, and five narrow gaps, which makes 12. 15 + 8 × 12 = 111.
        QTest::newRow("2 of 5 industrial") << "bcCode_2_5_industrial" << "12345678" << 111 << "12345678";
        QTest::newRow("2 of 5 matrix") << "bcCode_2_5_matrix" << "12345678" << 0 << "12345678";
        QTest::newRow("2 of 5 matrix, older spelling") << "bcCode2_5_matrix" << "12345678" << 0 << "12345678";
        // Weights 3 and 1 alternate from the right: the sum for 1234567890123 is 109, and 1 is
        // missing to the next ten.
        QTest::newRow("ITF-14 gets its check digit") << "bcCode_ITF_14" << "1234567890123" << 0 << "12345678901231";
        QTest::newRow("Code 11") << "bcCode11" << "123-45" << 0 << "123-45";
        // With the asterisks at both ends there are ten characters of 12 modules and nine gaps of
        // one module: 129.
        QTest::newRow("Code 39, text without asterisks") << "bcCode39" << "12345678" << 129 << "12345678";
        QTest::newRow("Code 39 extended, lower case") << "bcCode39Extended" << "abc" << 0 << "abc";
        // Digits are packed in pairs: start 11, four pairs 44, check character 11 and stop 13 make
        // 79 modules.
        QTest::newRow("Code 128") << "bcCode128" << "12345678" << 79 << "12345678";
        QTest::newRow("Code 128 A") << "bcCode128A" << "AB12" << 0 << "AB12";
        // Set B has no pairs, so eight digits take 88 modules instead of 44 and the symbol grows
        // from 79 to 123.
        QTest::newRow("Code 128 B") << "bcCode128B" << "12345678" << 123 << "12345678";
        QTest::newRow("Code 128 C") << "bcCode128C" << "12345678" << 79 << "12345678";
        // Start, eight digits, two check characters and stop are eleven characters of 9 modules;
        // the closing bar adds one.
        QTest::newRow("Code 93") << "bcCode93" << "12345678" << 109 << "12345678";
        QTest::newRow("Code 93 extended") << "bcCode93Extended" << "a+b" << 0 << "a+b";
        // The digit is found by doubling every second digit from the right and adding the digits
        // of the products: 38 for 12345678, so 2 fills up to 40. The nine digits take 12 modules
        // each, start and stop 3 and 4.
        QTest::newRow("MSI adds its modulo 10 digit") << "bcCodeMSI" << "12345678" << 115 << "123456782";
        QTest::newRow("PostNet") << "bcCodePostNet" << "12345" << 0 << "12345";
        // Data without start and stop letters get A and B; the next row shows that letters already
        // present are neither replaced nor doubled.
        QTest::newRow("Codabar gets start and stop") << "bcCodeCodabar" << "12345678" << 0 << "A12345678B";
        QTest::newRow("Codabar keeps its own start and stop") << "bcCodeCodabar" << "C1234D" << 0 << "C1234D";
        QTest::newRow("EAN-8 computes its check digit") << "bcCodeEAN8" << "1234567" << 67 << "12345670";
        // The weights 1 and 3 alternate from the left: 20 + 3 × 23 = 89, so the check digit is 1.
        // The width is 3 + 42 + 5 + 42 + 3 = 95 modules.
        QTest::newRow("EAN-13 computes its check digit") << "bcCodeEAN13" << "400638133393" << 95 << "4006381333931";
        // Ten digits are filled with a zero in front to eleven before the check digit is computed;
        // padding at the end would make another number of it.
        QTest::newRow("UPC-A pads and computes") << "bcCodeUPC_A" << "3600029145" << 95 << "036000291452";
        // The six digits stand for the UPC-A number 01234500006, whose weighted sum is 45, hence
        // the 5. With number system 1 the sum rises by 3 to 48, hence the 2 in the next row.
        QTest::newRow("UPC-E0 has number system 0") << "bcCodeUPC_E0" << "123456" << 51 << "01234565";
        QTest::newRow("UPC-E1 has number system 1") << "bcCodeUPC_E1" << "123456" << 51 << "11234562";
        // Start 4, two digits of 7 and a separator of 2 modules make 20. With five digits and four
        // separators it is 4 + 35 + 8 = 47.
        QTest::newRow("UPC supplement of 2") << "bcCodeUPC_Supp2" << "12" << 20 << "12";
        QTest::newRow("UPC supplement of 5") << "bcCodeUPC_Supp5" << "12345" << 47 << "12345";
        QTest::newRow("UPC supplement of 2 is padded") << "bcCodeUPC_Supp2" << "7" << 20 << "07";
        QTest::newRow("EAN-128 A") << "bcCodeEAN128A" << "12345678" << 0 << "12345678";
        QTest::newRow("EAN-128 B") << "bcCodeEAN128B" << "12345678" << 0 << "12345678";
        // The same as Code 128 C with one more character of 11 modules for FNC1: 79 + 11 = 90.
        QTest::newRow("EAN-128 C: FNC1, four pairs, check, stop") << "bcCodeEAN128C" << "12345678" << 90 << "12345678";
        QTest::newRow("EAN-128 with identifiers in parentheses")
            << "bcCodeEAN128" << "(01)04006381333931" << 0 << "(01)04006381333931";
        QTest::newRow("GS1 Code 128") << "bcGS1Code128" << "(10)ABC123" << 0 << "(10)ABC123";
        QTest::newRow("USPS Intelligent Mail") << "bcCodeUSPSIntelligentMail" << "01234567094987654321" << 0
                                               << "01234567094987654321";
        QTest::newRow("Plessey") << "bcCodePlessey" << "12345678" << 0 << "12345678";
        QTest::newRow("Pharmacode") << "bcPharmacode" << "1234" << 0 << "1234";
        QTest::newRow("Deutsche Post Identcode without dots and blanks")
            << "bcDeutsche_Post_Identcode" << "56.310 243.031" << 0 << "563102430313";
        // Dots are taken out before encoding, and a check digit is appended: the weights 4 and 9
        // give a sum of 239, so 1 is missing to 240.
        QTest::newRow("Deutsche Post Leitcode") << "bcDeutsche_Post_Leitcode" << "21348.075.016.40" << 0
                                                << "21348075016401";
        QTest::newRow("names ignore letter case") << "BCCODE128" << "12345678" << 79 << "12345678";
    }

    void everyBarTypeOfRealTemplatesEncodes()
    {
        QFETCH(QString, barType);
        QFETCH(QString, data);
        QFETCH(int, modules);
        QFETCH(QString, text);
        TReportBarcodeSymbol symbol;
        QString error;
        QVERIFY2(EncodeReportBarcode(barType, data, TReportBarcodeOptions(), symbol, error), qPrintable(error));
        // The flag must agree with the kind of symbol; the same field is required to be true in
        // matrixCodesEncode.
        QVERIFY(!symbol.Matrix);
        QVERIFY(!symbol.Dark.isEmpty());
        if (modules > 0)
            QCOMPARE(symbol.Size.width(), double(modules));
        QCOMPARE(symbol.Text, text);
    }

    void designerChoiceListHoldsTheRealNamesOnly()
    {
        // The argument selects the list: false for linear types, true for two-dimensional ones.
        const QStringList linear = ReportBarcodeTypes(false);
        const QStringList matrix = ReportBarcodeTypes(true);
        for (const char *name : {"bcCode_2_5_interleaved", "bcCode_2_5_industrial", "bcCode_2_5_matrix", "bcCode39",
                                 "bcCode39Extended", "bcCode93", "bcCode93Extended", "bcCode128A", "bcCode128B",
                                 "bcCode128C", "bcCodeEAN8", "bcCodeEAN13", "bcCodeEAN128A", "bcCodeEAN128B",
                                 "bcCodeEAN128C", "bcCodeUPC_A", "bcCodeUPC_E0", "bcCodeUPC_E1", "bcCodeUPC_Supp2",
                                 "bcCodeUPC_Supp5", "bcCodeCodabar", "bcCodeMSI", "bcCodePostNet"})
            QVERIFY2(linear.contains(QLatin1String(name)), name);
        // Compared as a whole, so the order of the four names counts too, while the linear list
        // may hold further names and is only searched.
        QCOMPARE(matrix, QStringList({QStringLiteral("bcCodeQR"), QStringLiteral("bcCodeDataMatrix"),
                                      QStringLiteral("bcCodePDF417"), QStringLiteral("bcCodeAztec")}));
        // The older spelling still encodes, as the rows of the first test show, but must not be
        // offered for new barcodes.
        QVERIFY(!linear.contains(QStringLiteral("bcCode2_5_interleaved")));
        QVERIFY(!linear.contains(QStringLiteral("bcCodeQR")));
        for (const QString &type : linear + matrix) {
            TReportBarcodeSymbol symbol;
            QString error;
            // Every offered name is one the encoder knows (the data may still not suit it).
            EncodeReportBarcode(type, QStringLiteral("12"), TReportBarcodeOptions(), symbol, error);
            // The return value is ignored on purpose: "12" is no valid content for some types. A
            // refusal for that reason passes, and one because the type is unknown does not.
            QVERIFY2(!error.contains(QStringLiteral("nicht unterstützt")), qPrintable(type + u' ' + error));
        }
    }

    void checkDigits_data()
    {
        // Without CalcCheckSum a full-length EAN or UPC number keeps its last digit even if it is
        // wrong; with it the last digit is dropped and computed anew. An empty text stands for a
        // refusal, and then the reason has to match word for word.
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("calcCheckSum");
        QTest::addColumn<QString>("text"); // empty: refused
        QTest::addColumn<QString>("reason");

        QTest::newRow("EAN-13 with the right check digit") << "bcCodeEAN13" << "4006381333931" << false
                                                           << "4006381333931" << "";
        QTest::newRow("EAN-13 with a wrong check digit is drawn as written")
            << "bcCodeEAN13" << "4006381333932" << false << "4006381333932" << "";
        QTest::newRow("EAN-13 with CalcCheckSum computes it anew") << "bcCodeEAN13" << "4006381333932" << true
                                                                   << "4006381333931" << "";
        // The 8 is dropped and 1234567 is weighted with 3 and 1 from the right, which gives 60.
        // Nothing is missing to the next ten, so the new digit is 0.
        QTest::newRow("EAN-8 with CalcCheckSum computes it anew") << "bcCodeEAN8" << "12345678" << true << "12345670"
                                                                  << "";
        QTest::newRow("EAN-8 with a wrong check digit is drawn as written") << "bcCodeEAN8" << "12345678" << false
                                                                            << "12345678" << "";
        // One digit too many is refused and not cut off, since a shortened number would be a
        // different one.
        QTest::newRow("EAN-8 of nine digits") << "bcCodeEAN8" << "123456789" << false << ""
                                              << "EAN-8 hat höchstens 8 Ziffern";
        QTest::newRow("EAN-13 of fourteen digits") << "bcCodeEAN13" << "40063813339310" << false << ""
                                                   << "EAN-13 hat höchstens 13 Ziffern";
        QTest::newRow("UPC-A with a wrong check digit is drawn as written")
            << "bcCodeUPC_A" << "036000291453" << false << "036000291453" << "";
        QTest::newRow("UPC-A with CalcCheckSum computes it anew") << "bcCodeUPC_A" << "036000291453" << true
                                                                  << "036000291452" << "";
        QTest::newRow("UPC-E0 of eight digits with its check digit") << "bcCodeUPC_E0" << "01234565" << false
                                                                     << "01234565" << "";
        QTest::newRow("UPC-E0 with a wrong check digit is drawn as written")
            << "bcCodeUPC_E0" << "01234566" << false << "01234566" << "";
        QTest::newRow("UPC-E0 with CalcCheckSum computes it anew") << "bcCodeUPC_E0" << "01234566" << true
                                                                   << "01234565" << "";
        // The bar type overrules the leading digit: the 0 becomes 1. The final 6 stays, although 2
        // would be right for number system 1.
        QTest::newRow("UPC-E1 takes its number system from the bar type, the check digit as written")
            << "bcCodeUPC_E1" << "01234566" << false << "11234566" << "";
        QTest::newRow("UPC-E of nine digits") << "bcCodeUPC_E0" << "012345656" << false << ""
                                              << "UPC-E hat höchstens 8 Ziffern";
        QTest::newRow("EAN-13 with add-on and a wrong check digit is drawn as written")
            << "bcCodeEAN13" << "4006381333932+12" << false << "4006381333932+12" << "";
        // The check digit belongs to the part before the plus sign; the add-on is carried over
        // unchanged.
        QTest::newRow("EAN-13 with add-on and CalcCheckSum computes it anew")
            << "bcCodeEAN13" << "4006381333932+12" << true << "4006381333931+12" << "";
        QTest::newRow("UPC-E0 with add-on and a wrong check digit is drawn as written")
            << "bcCodeUPC_E0" << "01234566+12345" << false << "01234566+12345" << "";
        // Unlike EAN and UPC, a wrong check digit in ITF-14 is an error, and the message names the
        // expected digit and the one found.
        QTest::newRow("ITF-14 with a wrong check digit") << "bcCode_ITF_14" << "12345678901232" << false << ""
                                                         << "die Prüfziffer von 1234567890123 ist 1, nicht 2";
        QTest::newRow("supplement of three digits") << "bcCodeUPC_Supp2" << "123" << false << ""
                                                    << "der Zusatzcode hat höchstens 2 Ziffern";
        // The values of A, B and C are 10, 11 and 12; their sum 33, taken modulo 43, is the
        // character X.
        QTest::newRow("Code 39 adds its check character on request") << "bcCode39" << "ABC" << true << "ABCX" << "";
        // Seven digits become eight, which also gives the even count that interleaved pairs need.
        QTest::newRow("2 of 5 interleaved adds its check digit on request")
            << "bcCode_2_5_interleaved" << "1234567" << true << "12345670" << "";
        QTest::newRow("unknown bar type") << "bcGibtEsNicht" << "1" << false << ""
                                          << "die Barcode-Art \"bcGibtEsNicht\" wird nicht unterstützt";
    }

    void checkDigits()
    {
        QFETCH(QString, barType);
        QFETCH(QString, data);
        QFETCH(bool, calcCheckSum);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        TReportBarcodeOptions options;
        options.CheckSum = calcCheckSum;
        TReportBarcodeSymbol symbol;
        QString error;
        // The result, the reason and the text are checked together: success must leave the error
        // empty, and a refusal must leave the symbol's text empty.
        QCOMPARE(EncodeReportBarcode(barType, data, options, symbol, error), !text.isEmpty());
        QCOMPARE(error, reason);
        QCOMPARE(symbol.Text, text);
    }

    void ownEanUpcEncoderEqualsLibzint_data()
    {
        // Each row names the symbology twice: as the bar type for EncodeReportBarcode and as the
        // kind for EncodeEanUpc. The kind travels as an int and is cast back in the test.
        QTest::addColumn<QString>("barType");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("data"); // without the check digit: libzint computes it

        // The leading digit of EAN-13 sets the parity of the left half: each of them once.
        for (int first = 0; first < 10; ++first)
            QTest::addRow("EAN-13 led by %d", first)
                << "bcCodeEAN13" << int(TEanUpcKind::Ean13) << QString::number(first) + QStringLiteral("12345678901");
        QTest::newRow("EAN-8") << "bcCodeEAN8" << int(TEanUpcKind::Ean8) << "1234567";
        QTest::newRow("UPC-A") << "bcCodeUPC_A" << int(TEanUpcKind::UpcA) << "03600029145";
        // The plus sign separates the add-on. The own encoder gets only the part before it, and
        // the add-on's bars are compared through the dark areas.
        QTest::newRow("EAN-13 with an add-on of 2") << "bcCodeEAN13" << int(TEanUpcKind::Ean13) << "400638133393+12";
        QTest::newRow("EAN-8 with an add-on of 5") << "bcCodeEAN8" << int(TEanUpcKind::Ean8) << "1234567+12345";
        QTest::newRow("UPC-A with an add-on of 5") << "bcCodeUPC_A" << int(TEanUpcKind::UpcA) << "03600029145+12345";
        QTest::newRow("UPC-E with an add-on of 2") << "bcCodeUPC_E0" << int(TEanUpcKind::UpcE) << "123456+12";
        // The check digit and the number system set the parity of UPC-E: each check digit once in either system,
        // found by asking libzint.
        for (const auto &[barType, label] :
             {std::pair("bcCodeUPC_E0", "UPC-E0"), std::pair("bcCodeUPC_E1", "UPC-E1")}) {
            // One flag for each check digit from 0 to 9, started afresh for either number system.
            // The search ends as soon as all are set and gives up after the number 999.
            QList<bool> found(10, false);
            for (int number = 0; number < 1000 && found.contains(false); ++number) {
                // Filled with zeros in front, since the encoder expects six digits: 7 becomes
                // 000007.
                const QString six = QString::number(number).rightJustified(6, u'0');
                TReportBarcodeSymbol symbol;
                QString error;
                // libzint refuses six digits that no UPC-A number shortens to, e.g. 000005.
                if (!EncodeReportBarcode(QLatin1String(barType), six, TReportBarcodeOptions(), symbol, error))
                    continue;
                // The encoder appends the check digit, so the last character of its text is the
                // digit that this number leads to.
                const int check = symbol.Text.back().digitValue();
                if (found.at(check))
                    continue;
                found[check] = true;
                QTest::addRow("%s with check digit %d", label, check) << barType << int(TEanUpcKind::UpcE) << six;
            }
            // Fails the data function if a check digit was not found, so a parity pattern cannot
            // drop out of the comparison unnoticed.
            QVERIFY(!found.contains(false));
        }
    }

    void ownEanUpcEncoderEqualsLibzint()
    {
        QFETCH(QString, barType);
        QFETCH(int, kind);
        QFETCH(QString, data);
        TReportBarcodeSymbol zint;
        QString error;
        QVERIFY2(EncodeReportBarcode(barType, data, TReportBarcodeOptions(), zint, error), qPrintable(error));
        // Takes the digits from the symbol's text, where the check digit is already added, and
        // cuts off the add-on: 4006381333931+12 becomes 4006381333931.
        const QString digits = zint.Text.section(u'+', 0, 0);
        const auto eanUpc = static_cast<TEanUpcKind>(kind);
        // Both check digit functions work on the number without its last digit. For UPC-E these
        // are the number system and six digits, so 01234565 gives UpcECheckDigit("0123456"), which
        // must be 5.
        QCOMPARE(eanUpc == TEanUpcKind::UpcE ? UpcECheckDigit(digits.left(7)) : Gs1CheckDigit(digits.chopped(1)),
                 digits.back());
        TEanUpcModules modules;
        QVERIFY2(EncodeEanUpc(eanUpc, digits, modules, error), qPrintable(error));
        // The own encoder sets the width, 95 modules for EAN-13, so the add-on in the other symbol
        // lies outside the compared string.
        QCOMPARE(modules.Modules, ModuleString(zint, int(modules.Modules.size())));
        // Laid out like libzint's symbol of the same digits, every bar is libzint's, guard bars and add-on included.
        QCOMPARE(EanUpcDarkAreas(modules, zint.Dark), zint.Dark);
    }

    void writtenCheckDigitIsDrawnAsWritten_data()
    {
        // The last digit starts 10 modules before the end of the main symbol, 7 for itself and 3
        // for the guard: 95 - 10 = 85 for EAN-13 and UPC-A, 67 - 10 = 57 for EAN-8. An add-on
        // stands further right and does not move it.
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("right"); // the same with the right check digit
        QTest::addColumn<int>("lastDigitAt");
        QTest::addColumn<QString>("lastDigit"); // right-hand modules of the written last digit

        QTest::newRow("EAN-13 ending in 2, not 1") << "bcCodeEAN13" << "4006381333932" << "4006381333931" << 85
                                                   << "1101100";
        QTest::newRow("EAN-8 ending in 8, not 0") << "bcCodeEAN8" << "12345678" << "12345670" << 57 << "1001000";
        QTest::newRow("UPC-A ending in 3, not 2") << "bcCodeUPC_A" << "036000291453" << "036000291452" << 85
                                                  << "1000010";
        QTest::newRow("EAN-13 with an add-on ending in 2, not 1")
            << "bcCodeEAN13" << "4006381333932+12" << "4006381333931+12" << 85 << "1101100";
    }

    void writtenCheckDigitIsDrawnAsWritten()
    {
        QFETCH(QString, barType);
        QFETCH(QString, written);
        QFETCH(QString, right);
        QFETCH(int, lastDigitAt);
        QFETCH(QString, lastDigit);
        // Builds the expected pattern from the symbol with the right check digit by exchanging the
        // seven modules of the last digit. All other modules must therefore be the same in both
        // symbols.
        TReportBarcodeSymbol asWritten;
        TReportBarcodeSymbol checked;
        QString error;
        QVERIFY2(EncodeReportBarcode(barType, written, TReportBarcodeOptions(), asWritten, error), qPrintable(error));
        QVERIFY2(EncodeReportBarcode(barType, right, TReportBarcodeOptions(), checked, error), qPrintable(error));
        QCOMPARE(asWritten.Text, written);
        QCOMPARE(asWritten.Size, checked.Size);
        const int width = int(checked.Size.width());
        QString expected = ModuleString(checked, width);
        expected.replace(lastDigitAt, lastDigit.size(), lastDigit);
        // Guards the row itself: if both numbers ended in the same digit, the comparison below
        // would prove nothing.
        QVERIFY(expected != ModuleString(checked, width));
        QCOMPARE(ModuleString(asWritten, width), expected);
        // The guard bars at both ends (or the add-on's last bar) keep their length below the digits.
        QCOMPARE(asWritten.Dark.first(), checked.Dark.first());
        QCOMPARE(asWritten.Dark.last(), checked.Dark.last());
    }

    void upcEParityFollowsTheWrittenCheckDigit_data()
    {
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("data");
        // Each pattern is the guard 101, six digits of seven modules and the closing 010101. Even
        // parity is the odd pattern inverted and mirrored: the digit 1 is 0011001 when odd, as in
        // the second row, and 0110011 when even, as in the first.
        QTest::addColumn<QString>("modules");

        // Number system 0, check digit 6 (5 would be right): the six digits even, odd, odd, odd, even, even.
        QTest::newRow("UPC-E0 ending in 6, not 5")
            << "bcCodeUPC_E0" << "01234566"
            << QStringLiteral("101"
                              "0110011"
                              "0010011"
                              "0111101"
                              "0100011"
                              "0111001"
                              "0000101"
                              "010101");
        // Number system 1 turns the parity round (2 would be right): odd, even, even, even, odd, odd.
        QTest::newRow("UPC-E1 ending in 6, not 2")
            << "bcCodeUPC_E1" << "11234566"
            << QStringLiteral("101"
                              "0011001"
                              "0011011"
                              "0100001"
                              "0011101"
                              "0110001"
                              "0101111"
                              "010101");
    }

    void upcEParityFollowsTheWrittenCheckDigit()
    {
        QFETCH(QString, barType);
        QFETCH(QString, data);
        QFETCH(QString, modules);
        TReportBarcodeSymbol symbol;
        QString error;
        QVERIFY2(EncodeReportBarcode(barType, data, TReportBarcodeOptions(), symbol, error), qPrintable(error));
        QCOMPARE(symbol.Text, data);
        // 51 modules are the whole symbol: 3 + 6 × 7 + 6.
        QCOMPARE(ModuleString(symbol, 51), modules);
    }

    void wideBarRatioWidensTheWideElements_data()
    {
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QList<double>>("start"); // the first runs, bar, space, bar, …

        // Code 39 "*" is narrow bar, wide space, narrow bar, narrow space, wide bar, wide bar… (n w n n w n w n n).
        QTest::newRow("Code 39 at 2") << "bcCode39" << "A" << 2.0 << QList<double>{1, 2, 1, 1, 2, 1, 2, 1, 1};
        QTest::newRow("Code 39 at 3") << "bcCode39" << "A" << 3.0 << QList<double>{1, 3, 1, 1, 3, 1, 3, 1, 1};
        // A ratio between whole numbers must survive as it is; rounding the wide elements to full
        // modules would give 2 or 3 here.
        QTest::newRow("Code 39 at 2.5") << "bcCode39" << "A" << 2.5 << QList<double>{1, 2.5, 1, 1, 2.5, 1, 2.5, 1, 1};
        // Interleaved 2 of 5: start n n n n, then "12": bars of 1 (w n n n w), spaces of 2 (n w n n w).
        QTest::newRow("2 of 5 interleaved at 2") << "bcCode_2_5_interleaved" << "12" << 2.0
                                                 << QList<double>{1, 1, 1, 1, 2, 1, 1, 2, 1, 1, 1, 1, 2, 2};
        QTest::newRow("2 of 5 interleaved at 3") << "bcCode_2_5_interleaved" << "12" << 3.0
                                                 << QList<double>{1, 1, 1, 1, 3, 1, 1, 3, 1, 1, 1, 1, 3, 3};
    }

    void wideBarRatioWidensTheWideElements()
    {
        QFETCH(QString, barType);
        QFETCH(QString, data);
        QFETCH(double, ratio);
        QFETCH(QList<double>, start);
        TReportBarcodeOptions options;
        options.WideBarRatio = ratio;
        TReportBarcodeSymbol symbol;
        QString error;
        QVERIFY2(EncodeReportBarcode(barType, data, options, symbol, error), qPrintable(error));
        const QList<double> runs = ModuleRuns(symbol);
        // Checked first because the loop reads the runs by index. There are more runs than the
        // expected ones, which describe just the beginning of the symbol.
        QVERIFY(runs.size() >= start.size());
        for (qsizetype i = 0; i < start.size(); ++i)
            QVERIFY2(qFuzzyCompare(runs.at(i), start.at(i)), qPrintable(QStringLiteral("Element %1: %2 statt %3")
                                                                            .arg(i)
                                                                            .arg(runs.at(i))
                                                                            .arg(start.at(i))));
        // The reported width has to follow the ratio as well. "A" in Code 39 is three characters
        // and two gaps: 3 × 12 + 2 = 38 modules at a ratio of 2, and 3 × 15 + 2 = 47 at 3.
        double sum = 0;
        for (const double run : runs)
            sum += run;
        QCOMPARE(sum, symbol.Size.width());
    }

    void optionsAreReadFromTheView_data()
    {
        QTest::addColumn<TAttributes>("attributes");
        QTest::addColumn<bool>("checkSum");
        QTest::addColumn<double>("ratio");

        QTest::newRow("defaults") << TAttributes{} << false << 2.0;
        // Templates may write numbers with a decimal comma; a parser that knows only the point
        // would miss the 2,5.
        QTest::newRow("CalcCheckSum and a ratio with decimal comma")
            << TAttributes{{QStringLiteral("CalcCheckSum"), QStringLiteral("True")}, {QStringLiteral("WideBarRatio"), QStringLiteral("2,5")}}
            << true << 2.5;
        // 2 is the lower limit as well as the default, so a smaller value does not make wide bars
        // as thin as narrow ones.
        QTest::newRow("a ratio below 2 is drawn at 2") << TAttributes{{QStringLiteral("WideBarRatio"), QStringLiteral("1")}}
                                                       << false << 2.0;
    }

    void optionsAreReadFromTheView()
    {
        QFETCH(TAttributes, attributes);
        QFETCH(bool, checkSum);
        QFETCH(double, ratio);
        // Reads attributes only; nothing is encoded or painted here.
        const TReportBarcodeOptions options = ReportBarcodeOptions(Linear(attributes));
        QCOMPARE(options.CheckSum, checkSum);
        QCOMPARE(options.WideBarRatio, ratio);
    }

    void matrixCodesEncode_data()
    {
        QTest::addColumn<QString>("barType");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QSizeF>("modules");

        QTest::newRow("QR version 1") << "bcCodeQR" << "12345678" << QSizeF(21, 21);
        QTest::newRow("Data Matrix 12 x 12") << "bcCodeDataMatrix" << "12345678" << QSizeF(12, 12);
        QTest::newRow("Aztec compact, one layer") << "bcCodeAztec" << "12345678" << QSizeF(15, 15);
        // The default QSizeF is invalid and means that no exact size is expected. The test then
        // asks only for a symbol wider than high.
        QTest::newRow("PDF417") << "bcCodePDF417" << "12345678" << QSizeF();
    }

    void matrixCodesEncode()
    {
        QFETCH(QString, barType);
        QFETCH(QString, data);
        QFETCH(QSizeF, modules);
        TReportBarcodeSymbol symbol;
        QString error;
        QVERIFY2(EncodeReportBarcode(barType, data, TReportBarcodeOptions(), symbol, error), qPrintable(error));
        QVERIFY(symbol.Matrix);
        QVERIFY(!symbol.Dark.isEmpty());
        // isValid() is false for the default size with its negative sides, which tells "no
        // expectation" from a real size.
        if (modules.isValid())
            QCOMPARE(symbol.Size, modules);
        else
            QVERIFY(symbol.Size.width() > symbol.Size.height());
    }

    void qrErrorLevelAndEncodingAreTheTemplates()
    {
        // The umlaut and the sharp s make the encoding matter: outside ASCII, different encodings
        // give different bytes.
        const QString data = QStringLiteral("Grüße 4711");
        TReportBarcodeSymbol low;
        TReportBarcodeSymbol high;
        QString error;
        TReportBarcodeOptions options;
        // The same options object is changed step by step, so each call below also keeps what was
        // set before it.
        options.ErrorLevel = QStringLiteral("ecL");
        QVERIFY2(EncodeReportBarcode(QStringLiteral("bcCodeQR"), data, options, low, error), qPrintable(error));
        options.ErrorLevel = QStringLiteral("ecH");
        QVERIFY2(EncodeReportBarcode(QStringLiteral("bcCodeQR"), data, options, high, error), qPrintable(error));
        // Level H keeps 30 % for corrections: the same data need a larger version.
        QVERIFY(high.Size.width() > low.Size.width());

        // UTF-8 with byte order mark: the bytes EF BB BF before the text, as a BOM character would give them.
        TReportBarcodeSymbol withBom;
        TReportBarcodeSymbol bomCharacter;
        TReportBarcodeSymbol plain;
        options.ErrorLevel = QStringLiteral("ecL");
        options.Encoding = QStringLiteral("qrUTF8BOM");
        QVERIFY2(EncodeReportBarcode(QStringLiteral("bcCodeQR"), data, options, withBom, error), qPrintable(error));
        options.Encoding = QStringLiteral("qrUTF8NoBOM");
        // Puts the mark into the data by hand while the option for adding it is off. Both ways
        // have to lead to the same bytes and so to the same modules.
        QVERIFY2(EncodeReportBarcode(QStringLiteral("bcCodeQR"), QChar(0xFEFF) + data, options, bomCharacter, error),
                 qPrintable(error));
        QVERIFY2(EncodeReportBarcode(QStringLiteral("bcCodeQR"), data, options, plain, error), qPrintable(error));
        QCOMPARE(withBom.Dark, bomCharacter.Dark);
        // Without this check an encoder that ignored the Encoding option could not be told from
        // one that adds the mark for both symbols.
        QVERIFY(withBom.Dark != plain.Dark);
    }

    void designTextOfTwoDimensionalViewsIsTheirHexData_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hexData");
        QTest::addColumn<QString>("expected");

        // Four hex digits are one UTF-16 unit with the low byte first: 3400 is U+0034, the digit
        // 4, and e400 is U+00E4, the letter ä.
        QTest::newRow("HexData in UTF-16") << "TfrxBarcode2DView" << "" << "340037003100310020004b00e40073006500"
                                           << QStringLiteral("4711 Käse");
        // The hex digits alone would read "12", so the result shows which attribute was used.
        QTest::newRow("Text wins over HexData") << "TfrxBarcode2DView" << "4711" << "31003200" << "4711";
        QTest::newRow("linear view with Text") << "TfrxBarcodeView" << "12345678" << "" << "12345678";
        QTest::newRow("neither") << "TfrxBarcode2DView" << "" << "" << "";
    }

    void designTextOfTwoDimensionalViewsIsTheirHexData()
    {
        QFETCH(QString, className);
        QFETCH(QString, text);
        QFETCH(QString, hexData);
        QFETCH(QString, expected);
        // Empty columns leave the attribute out altogether, so the last row covers a view that has
        // neither of them.
        TAttributes attributes;
        if (!text.isEmpty())
            attributes.append({QStringLiteral("Text"), text});
        if (!hexData.isEmpty())
            attributes.append({QStringLiteral("HexData"), hexData});
        QCOMPARE(ReportBarcodeDesignText(View(className, attributes)), expected);
    }

    void designTextIsStoredAsTheDesignerStoresIt_data()
    {
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hexData");

        // Writing uses capital hex digits, while the reading test above takes small ones.
        QTest::newRow("2D view: UTF-16 in hex digits") << "TfrxBarcode2DView" << QStringLiteral("Käse 1") << "4B00E4007300650020003100";
        QTest::newRow("linear view: Text") << "TfrxBarcodeView" << "4711" << "";
    }

    void designTextIsStoredAsTheDesignerStoresIt()
    {
        QFETCH(QString, className);
        QFETCH(QString, text);
        QFETCH(QString, hexData);
        // Starts with an old Text. It must be gone after storing in a 2D view, because Text wins
        // over HexData and the old content would come back on reading.
        TReportObject view = View(className, {{QStringLiteral("Text"), QStringLiteral("alt")}});
        SetReportBarcodeDesignText(view, text);
        QCOMPARE(view.Attribute(QStringLiteral("HexData")), hexData);
        // An empty hexData column marks the linear view, the one case where Text has to remain.
        QCOMPARE(view.HasAttribute(QStringLiteral("Text")), hexData.isEmpty());
        // Reading back closes the circle: whatever attribute was written, the reader has to find
        // the same text in it.
        QCOMPARE(ReportBarcodeDesignText(view), text);
    }

    void dataComeFromExpressionFieldOrText_data()
    {
        QTest::addColumn<TAttributes>("attributes");
        QTest::addColumn<QString>("data");

        QTest::newRow("Expression wins over Text")
            << TAttributes{{QStringLiteral("Expression"), QStringLiteral("<ID>")}, {QStringLiteral("Text"), QStringLiteral("12345678")}}
            << "4711";
        QTest::newRow("DataField of the data set")
            << TAttributes{{QStringLiteral("DataSetName"), QStringLiteral("Personen")},
                           {QStringLiteral("DataField"), QStringLiteral("cExtUserID")},
                           {QStringLiteral("Text"), QStringLiteral("12345678")}}
            << "P-0815";
        // The number exceeds 32 bits, and a conversion to text with six significant digits would
        // turn it into 2.12346e+12.
        QTest::newRow("Expression of a long number keeps every digit")
            << TAttributes{{QStringLiteral("Expression"), QStringLiteral("2123456789012")}} << "2123456789012";
        QTest::newRow("Text with an expression in brackets")
            << TAttributes{{QStringLiteral("Text"), QStringLiteral("K[ID]")}} << "K4711";
        // The hex digits read K[ID], so the text is decoded first and its brackets are evaluated
        // afterwards.
        QTest::newRow("HexData of a 2D view without Text")
            << TAttributes{{QStringLiteral("HexData"), QStringLiteral("4b005b00490044005d00")}} << "K4711";
    }

    void dataComeFromExpressionFieldOrText()
    {
        QFETCH(TAttributes, attributes);
        QFETCH(QString, data);
        TTestVariables context;
        // Stored in small letters while the rows write ID, so the rows pass only if the lookup
        // ignores letter case.
        context.Set(QStringLiteral("id"), QStringLiteral("4711"));
        context.SetField(QStringLiteral("Personen"), QStringLiteral("cExtUserID"), QStringLiteral("P-0815"));
        // All rows use a 2D view, so that the HexData row can stand in the same table.
        QCOMPARE(ReportBarcodeData(Matrix(attributes), context), data);
    }

    void unknownFieldOfABoundBarcodeIsAnError()
    {
        TTestVariables context;
        // A wrong field name must raise an error; taken as an empty value it would print a report
        // with the barcode silently gone.
        const TReportObject view = Linear({{QStringLiteral("DataSetName"), QStringLiteral("Personen")},
                                           {QStringLiteral("DataField"), QStringLiteral("cGibtEsNicht")}});
        QVERIFY_THROWS_EXCEPTION(EBadgoraError, ReportBarcodeData(view, context));
    }

    void emptyDataDrawNothingWhereTheyMayBeEmpty_data()
    {
        // The test hands the painter an empty string directly, so the expressions here are not
        // evaluated. Their presence alone marks the view as bound, and a bound value may be empty.
        QTest::addColumn<bool>("twoD");
        QTest::addColumn<TAttributes>("attributes");
        QTest::addColumn<bool>("fails");

        QTest::newRow("2D view with empty text") << true << TAttributes{{QStringLiteral("BarType"), QStringLiteral("bcCodeQR")}}
                                                 << false;
        QTest::newRow("2D view bound to an empty value")
            << true << TAttributes{{QStringLiteral("BarType"), QStringLiteral("bcCodeQR")}, {QStringLiteral("Expression"), QStringLiteral("<url>")}}
            << false;
        QTest::newRow("linear view bound to an empty value")
            << false
            << TAttributes{{QStringLiteral("BarType"), QStringLiteral("bcCode128")}, {QStringLiteral("Expression"), QStringLiteral("<ID>")}}
            << false;
        // Nothing in this view could ever supply data, so the painter throws instead of leaving a
        // gap on the page.
        QTest::newRow("linear view with a fixed empty text is a template fault")
            << false << TAttributes{{QStringLiteral("BarType"), QStringLiteral("bcCode128")}} << true;
    }

    void emptyDataDrawNothingWhereTheyMayBeEmpty()
    {
        QFETCH(bool, twoD);
        QFETCH(TAttributes, attributes);
        QFETCH(bool, fails);
        const TReportObject view = twoD ? Matrix(attributes) : Linear(attributes);
        if (fails) {
            QVERIFY_THROWS_EXCEPTION(EBadgoraError, Painted(view, QRectF(10, 10, 200, 100), QString()));
            return;
        }
        // No ink at all means that neither bars nor a text below them were drawn.
        QVERIFY(InkBox(Painted(view, QRectF(10, 10, 200, 100), QString())).isEmpty());
    }

    void zoomSetsTheModuleWidth_data()
    {
        // One module is one pixel at zoom 1. The symbol has a start of 11, two pairs of 11, a
        // check character of 11 and a stop of 13 modules, together 57.
        QTest::addColumn<TAttributes>("attributes");
        QTest::addColumn<int>("width");

        // Code 128 of "4711": 57 modules.
        QTest::newRow("Zoom 1") << TAttributes{{QStringLiteral("Zoom"), QStringLiteral("1")}} << 57;
        QTest::newRow("Zoom 2") << TAttributes{{QStringLiteral("Zoom"), QStringLiteral("2")}} << 114;
        QTest::newRow("Zoom 3") << TAttributes{{QStringLiteral("Zoom"), QStringLiteral("3")}} << 171;
        // 57 × 1.5 = 85.5, and the pixel that is only half covered counts as ink, so the box is 86
        // wide.
        QTest::newRow("Zoom with a decimal comma") << TAttributes{{QStringLiteral("Zoom"), QStringLiteral("1,5")}} << 86;
        // 57 × 5 = 285 pixels do not fit into the 200 of the object, so the module width is
        // reduced until the symbol fills it.
        QTest::newRow("too wide shrinks to the object") << TAttributes{{QStringLiteral("Zoom"), QStringLiteral("5")}}
                                                        << 200;
        QTest::newRow("AutoSize off fills the object")
            << TAttributes{{QStringLiteral("Zoom"), QStringLiteral("1")}, {QStringLiteral("AutoSize"), QStringLiteral("False")}} << 200;
    }

    void zoomSetsTheModuleWidth()
    {
        QFETCH(TAttributes, attributes);
        QFETCH(int, width);
        attributes.append({QStringLiteral("BarType"), QStringLiteral("bcCode128")});
        // Without the text the bars take the full height, so the ink box must match the object's
        // top and its height of 60 exactly.
        attributes.append({QStringLiteral("ShowText"), QStringLiteral("False")});
        const QRect ink = InkBox(Painted(Linear(attributes), QRectF(10, 10, 200, 60), QStringLiteral("4711")));
        QCOMPARE(ink, QRect(10, 10, width, 60));
    }

    void rotationTurnsBarsAndText_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QString>("textSide");

        QTest::newRow("upright: text below") << 0 << QRectF(50, 50, 200, 80) << "bottom";
        // The rotation runs counter-clockwise: a quarter turn brings the lower edge to the right,
        // the next one to the top, the third to the left. The rectangle swaps its sides with it,
        // because the object keeps its place on the page.
        QTest::newRow("90 degrees: text right of the bars") << 90 << QRectF(50, 50, 80, 200) << "right";
        QTest::newRow("180 degrees: text above") << 180 << QRectF(50, 50, 200, 80) << "top";
        QTest::newRow("270 degrees: text left of the bars") << 270 << QRectF(50, 50, 80, 200) << "left";
    }

    void rotationTurnsBarsAndText()
    {
        QFETCH(int, rotation);
        QFETCH(QRectF, rect);
        QFETCH(QString, textSide);
        // Red bars, black text: each can be told apart in the picture.
        const TReportObject view = Linear({{QStringLiteral("BarType"), QStringLiteral("bcCodeEAN8")},
                                           {QStringLiteral("AutoSize"), QStringLiteral("False")},
                                           {QStringLiteral("ColorBar"), QStringLiteral("255")},
                                           {QStringLiteral("Rotation"), QString::number(rotation)}});
        const QImage image = Painted(view, rect, QStringLiteral("1234567"));
        // Pure red goes to the bars and any other ink to the text. A blended pixel at the edge of
        // a bar would land in the text box, so the bars have to be drawn with hard edges.
        QRect barBox;
        QRect textBox;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixel(x, y);
                if (pixel == qRgb(255, 0, 0))
                    barBox |= QRect(x, y, 1, 1);
                else if (IsInk(pixel))
                    textBox |= QRect(x, y, 1, 1);
            }
        QVERIFY(!textBox.isEmpty());
        // Turning must not push anything out of the object, neither bars nor digits.
        QVERIFY(rect.toAlignedRect().contains(barBox | textBox));
        // Bars run across the reading direction: a line along it crosses many of them.
        const bool upright = rotation % 180 == 0;
        // Counts the changes of colour along the reading direction. EAN-8 has 22 bars and 21 gaps
        // between them, so a line through all of them sees 42 changes; a line along the bars would
        // see hardly any.
        int changes = 0;
        // Starts at 1 because each pixel is compared with the one before it.
        for (int i = 1; i < (upright ? barBox.width() : barBox.height()); ++i) {
            const QPoint here = upright ? QPoint(barBox.left() + i, barBox.center().y())
                                        : QPoint(barBox.center().x(), barBox.top() + i);
            const QPoint before = upright ? here - QPoint(1, 0) : here - QPoint(0, 1);
            changes += image.pixel(here) != image.pixel(before) ? 1 : 0;
        }
        QVERIFY2(changes >= 40, qPrintable(QString::number(changes)));
        // The one pixel of tolerance lets text and bars touch or share an edge row after rounding.
        if (textSide == QStringLiteral("bottom"))
            QVERIFY(textBox.top() >= barBox.bottom() - 1);
        else if (textSide == QStringLiteral("top"))
            QVERIFY(textBox.bottom() <= barBox.top() + 1);
        else if (textSide == QStringLiteral("right"))
            QVERIFY(textBox.left() >= barBox.right() - 1);
        else
            QVERIFY(textBox.right() <= barBox.left() + 1);
    }

    void alignmentAndBarColour_data()
    {
        QTest::addColumn<TAttributes>("attributes");
        QTest::addColumn<int>("left");
        QTest::addColumn<QRgb>("color");

        QTest::newRow("left and black by default") << TAttributes{} << 10 << qRgb(0, 0, 0);
        // The object is 201 wide so that the rest beside 57 modules is even: 144 / 2 = 72 pixels
        // on either side, and the bars start at 82 without a rounding question.
        QTest::newRow("HAlign centre") << TAttributes{{QStringLiteral("HAlign"), QStringLiteral("haCenter")}}
                                       << 10 + (201 - 57) / 2 << qRgb(0, 0, 0);
        QTest::newRow("HAlign right") << TAttributes{{QStringLiteral("HAlign"), QStringLiteral("haRight")}}
                                      << 10 + 201 - 57 << qRgb(0, 0, 0);
        // Delphi colours are BGR: $000000FF is red.
        QTest::newRow("ColorBar red") << TAttributes{{QStringLiteral("ColorBar"), QStringLiteral("255")}} << 10
                                      << qRgb(255, 0, 0);
    }

    void alignmentAndBarColour()
    {
        QFETCH(TAttributes, attributes);
        QFETCH(int, left);
        QFETCH(QRgb, color);
        attributes.append({QStringLiteral("BarType"), QStringLiteral("bcCode128")});
        attributes.append({QStringLiteral("ShowText"), QStringLiteral("False")});
        const QImage image = Painted(Linear(attributes), QRectF(10, 10, 201, 60), QStringLiteral("4711"));
        const QRect ink = InkBox(image);
        QCOMPARE(ink.left(), left);
        QCOMPARE(ink.width(), 57);
        // The first module of the symbol is dark, so the leftmost ink pixel shows the bar colour
        // itself.
        QCOMPARE(image.pixel(ink.left(), 30), color);
    }

    void twoDimensionalModulesFollowPixelSizeAndZoom_data()
    {
        // The object measures 200 × 105. The height is the tighter side, and 105 / 21 gives 5
        // pixels for a module, hence the box of 105 wherever the symbol fills the object.
        QTest::addColumn<TAttributes>("attributes");
        QTest::addColumn<QRect>("ink");

        // QR version 1: 21 modules.
        QTest::newRow("without pixel size as large as the object allows") << TAttributes{} << QRect(10, 10, 105, 105);
        QTest::newRow("PixelSize 4") << TAttributes{{QStringLiteral("BarProperties.PixelSize"), QStringLiteral("4")}}
                                     << QRect(10, 10, 84, 84);
        // Zoom multiplies the pixel size: 4 × 0.5 = 2 pixels for a module, 21 × 2 = 42.
        QTest::newRow("PixelSize 4, Zoom 0.5")
            << TAttributes{{QStringLiteral("BarProperties.PixelSize"), QStringLiteral("4")}, {QStringLiteral("Zoom"), QStringLiteral("0.5")}}
            << QRect(10, 10, 42, 42);
        // 21 × 10 = 210 exceeds the height of 105, so the module shrinks to 5 pixels.
        QTest::newRow("too large shrinks to the object")
            << TAttributes{{QStringLiteral("BarProperties.PixelSize"), QStringLiteral("10")}} << QRect(10, 10, 105, 105);
        QTest::newRow("AutoSize off fills the object")
            << TAttributes{{QStringLiteral("BarProperties.PixelSize"), QStringLiteral("4")}, {QStringLiteral("AutoSize"), QStringLiteral("False")}}
            << QRect(10, 10, 105, 105);
        // Two modules of 4 pixels move the symbol by 8 to 18. With the margin on both sides it
        // needs 25 × 4 = 100 pixels, which still fits, so the modules keep their size.
        QTest::newRow("quiet zone of 2 modules")
            << TAttributes{{QStringLiteral("BarProperties.PixelSize"), QStringLiteral("4")}, {QStringLiteral("QuietZone"), QStringLiteral("2")}}
            << QRect(18, 18, 84, 84);
        QTest::newRow("centred") << TAttributes{{QStringLiteral("BarProperties.PixelSize"), QStringLiteral("4")}, {QStringLiteral("HAlign"), QStringLiteral("haCenter")}}
                                 << QRect(10 + (200 - 84) / 2, 10, 84, 84);
    }

    void twoDimensionalModulesFollowPixelSizeAndZoom()
    {
        QFETCH(TAttributes, attributes);
        QFETCH(QRect, ink);
        attributes.append({QStringLiteral("BarType"), QStringLiteral("bcCodeQR")});
        QCOMPARE(InkBox(Painted(Matrix(attributes), QRectF(10, 10, 200, 105), QStringLiteral("12345678"))), ink);
    }

    void printedBarcodeCarriesItsData_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("data");

        // The hex digits decode to 4711, so the data must reach the page without any Text
        // attribute.
        QTest::newRow("2D view with HexData only")
            << "<TfrxBarcode2DView Name=\"QR\" Left=\"20\" Top=\"20\" Width=\"105\" Height=\"105\" "
               "BarType=\"bcCodeQR\" HexData=\"3400370031003100\"/>"
            << "4711";
        // The expression is escaped as XML and reads <ID> after loading. The design text differs
        // from the variable, so printing the wrong one shows.
        QTest::newRow("bound to a variable, not its design-time text")
            << "<TfrxBarcodeView Name=\"Strich\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" "
               "BarType=\"bcCode128\" Expression=\"&lt;ID&gt;\" Text=\"12345678\"/>"
            << "4711";
        // HexData would give "1". It is the design-time content and must not step in when the
        // bound value is empty.
        QTest::newRow("2D view bound to an empty variable draws nothing")
            << "<TfrxBarcode2DView Name=\"QR\" Left=\"20\" Top=\"20\" Width=\"105\" Height=\"105\" "
               "BarType=\"bcCodeQR\" Expression=\"&lt;Leer&gt;\" HexData=\"3100\"/>"
            << "";
    }

    void printedBarcodeCarriesItsData()
    {
        QFETCH(QString, view);
        QFETCH(QString, data);
        // The page is 100 × 100 mm without margins, so the position of a view on the page is that
        // of its attributes.
        const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><TfrxReport Version=\"6.9.3\">"
                                           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"100\" PaperHeight=\"100\" "
                                           "LeftMargin=\"0\" RightMargin=\"0\" TopMargin=\"0\" BottomMargin=\"0\">")
                            + view + QStringLiteral("</TfrxReportPage></TfrxReport>");
        const TReportTemplate report = TReportTemplate::FromXml(xml.toUtf8());
        TTestVariables variables;
        variables.Set(QStringLiteral("ID"), QStringLiteral("4711"));
        variables.Set(QStringLiteral("Leer"), QString());
        TReportRenderer renderer(report, variables);
        const QImage image = renderer.RenderPageImage(0, 96);
        // The barcode's data are listed among the drawn texts even when they are empty: the list
        // then holds one empty string, not none.
        QCOMPARE(renderer.DrawnTexts(), QStringList({data}));
        // Ink has to appear exactly when there are data, which covers both the printed rows and
        // the empty one.
        QCOMPARE(InkBox(image).isEmpty(), data.isEmpty());
    }

    void barTypeThatCannotHoldTheDataNamesTheView()
    {
        const TReportObject view = Linear({{QStringLiteral("BarType"), QStringLiteral("bcCodeEAN13")}});
        try {
            // Fourteen digits are one too many for EAN-13, so this call has to throw; the QFAIL
            // after it is reached only if it does not.
            Painted(view, QRectF(10, 10, 200, 60), QStringLiteral("40063813339310"));
            QFAIL("kein Fehler");
        } catch (const EBadgoraError &error) {
            // The painter joins the name of the view, the data and the encoder's reason. The part
            // in parentheses is the same text that checkDigits expects for these digits.
            QCOMPARE(error.Message(), QStringLiteral("Strich: Der Barcode kann \"40063813339310\" nicht darstellen "
                                                     "(EAN-13 hat höchstens 13 Ziffern)."));
        }
    }
};

// Supplies the main function with the application object that painting text needs, then runs the
// slots of the class.
QTEST_MAIN(TestReportBarcode)
#include "tst_report_barcode.moc"
