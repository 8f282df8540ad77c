#include "signatures/TScriptedSignaturePad.h"
#include "signatures/USignatureIso.h"

#include <QImage>
#include <QTest>

namespace {

quint16 Word(const QByteArray &AData, int AOffset)
{
    return quint16((quint8(AData.at(AOffset)) << 8) | quint8(AData.at(AOffset + 1)));
}

TIsoSignature SmallSignature(bool APressure)
{
    TIsoSignature iso;
    iso.X = {true, 50, true, -12, true, 3190};
    iso.Y = {true, 50, true, 0, true, 1590};
    iso.T = {true, 1000, false, 0, false, 0};
    iso.bPressure = APressure;
    if (APressure)
        iso.F = {false, 0, true, 0, true, 1023};
    iso.Samples = {{-12, 0, 0, APressure ? 0 : -1},
                   {3190, 1590, 17, APressure ? 1023 : -1},
                   {100, 200, 65535, APressure ? 512 : -1}};
    return iso;
}

} // namespace

// The ISO/IEC 19794-7 records the pads deliver: header fields at their places, a reader that gives back
// what was written, and refusal of damaged records.
class TSignatureIsoTest : public QObject {
    Q_OBJECT

private slots:
    void headerFieldsStandWhereTheFormatPutsThem()
    {
        const QByteArray data = WriteSignatureIso(SmallSignature(false));
        QCOMPARE(data.left(4), QByteArray("SDI\0", 4));
        QCOMPARE(data.mid(4, 4), QByteArray(" 10\0", 4));
        // X (bit 15), Y (bit 14) and T (bit 8).
        QCOMPARE(Word(data, 8), quint16(0xC100));
        // X: scaling, minimum and maximum; the minimum shifted by 32768.
        QCOMPARE(quint8(data.at(10)), quint8(0xE0));
        QCOMPARE(DecodeIsoScaling(Word(data, 11)), 50.0);
        QCOMPARE(Word(data, 13), quint16(32768 - 12));
        QCOMPARE(Word(data, 15), quint16(32768 + 3190));
        // T: scaling only, 1000 per second.
        QCOMPARE(quint8(data.at(24)), quint8(0x80));
        QCOMPARE(DecodeIsoScaling(Word(data, 25)), 1000.0);
        // Reserved, no extended data, three samples of three channels.
        QCOMPARE(data.mid(27, 5), QByteArray("\0\0\0\0\x03", 5));
        QCOMPARE(data.size(), 32 + 3 * 3 * 2);
        QCOMPARE(Word(data, 32), quint16(32768 - 12));
        QCOMPARE(Word(data, 36), quint16(0));
    }

    void pressureAddsChannelF()
    {
        const QByteArray data = WriteSignatureIso(SmallSignature(true));
        QCOMPARE(Word(data, 8), quint16(0xC140));
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(data, back, error), qPrintable(error));
        QVERIFY(back.bPressure);
        QCOMPARE(back.F.iMaximum, 1023);
        QCOMPARE(back.Samples.at(2).iF, 512);
    }

    void roundTrip_data()
    {
        QTest::addColumn<bool>("pressure");
        QTest::addColumn<QByteArray>("extended");
        QTest::newRow("X Y T") << false << QByteArray();
        QTest::newRow("X Y T F") << true << QByteArray();
        QTest::newRow("with extended data") << true << QByteArray("Kundendaten\0\x01", 13);
    }

    void roundTrip()
    {
        QFETCH(bool, pressure);
        QFETCH(QByteArray, extended);
        TIsoSignature iso = SmallSignature(pressure);
        iso.ExtendedData = extended;
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(WriteSignatureIso(iso), back, error), qPrintable(error));
        QCOMPARE(back.bPressure, pressure);
        QCOMPARE(back.X.iMinimum, -12);
        QCOMPARE(back.X.iMaximum, 3190);
        QCOMPARE(back.Y.fScaling, 50.0);
        QVERIFY(!back.T.bMinimum);
        QCOMPARE(back.Samples.size(), iso.Samples.size());
        for (int i = 0; i < iso.Samples.size(); ++i) {
            QCOMPARE(back.Samples.at(i).iX, iso.Samples.at(i).iX);
            QCOMPARE(back.Samples.at(i).iY, iso.Samples.at(i).iY);
            QCOMPARE(back.Samples.at(i).iT, iso.Samples.at(i).iT);
            QCOMPARE(back.Samples.at(i).iF, iso.Samples.at(i).iF);
        }
        QCOMPARE(back.ExtendedData, extended);
    }

    void scalingValues_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("1") << 1.0;
        QTest::newRow("50 per mm") << 50.0;
        QTest::newRow("1000 per second") << 1000.0;
        QTest::newRow("0.125") << 0.125;
        QTest::newRow("39.37 per mm (1000 dpi)") << 39.37;
    }

    void scalingValues()
    {
        QFETCH(double, value);
        const double back = DecodeIsoScaling(EncodeIsoScaling(value));
        QVERIFY2(qAbs(back - value) <= value / 2048, qPrintable(QString::number(back)));
    }

    void damagedRecordsAreRefused_data()
    {
        const QByteArray good = WriteSignatureIso(SmallSignature(false));
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("wrong identifier") << QByteArray("SDX\0", 4) + good.mid(4);
        QTest::newRow("wrong version") << good.left(4) + QByteArray(" 20\0", 4) + good.mid(8);
        QTest::newRow("cut in the samples") << good.left(good.size() - 3);
        QByteArray noTime = good;
        noTime[8] = char(0xC0);
        QTest::newRow("without time channel") << noTime;
    }

    void damagedRecordsAreRefused()
    {
        QFETCH(QByteArray, data);
        TIsoSignature back;
        QString error;
        QVERIFY(!ReadSignatureIso(data, back, error));
        QVERIFY(!error.isEmpty());
    }

    // The pad's own record: its samples in order, times from the first sample, pressure as delivered.
    void padDeliversItsStrokes_data()
    {
        QTest::addColumn<bool>("pressure");
        QTest::newRow("mouse") << false;
        QTest::newRow("pen with pressure") << true;
    }

    void padDeliversItsStrokes()
    {
        QFETCH(bool, pressure);
        TScriptedSignaturePad pad;
        pad.Script = TScriptedSignaturePad::SampleStrokes(pressure);
        QVERIFY(pad.DeviceOpen(0));
        QVERIFY(pad.SignatureStart());
        QVERIFY(pad.SignatureStop());
        QByteArray data;
        QVERIFY(pad.SignatureGetIsoData(0, QByteArray(), 0, data));
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(data, back, error), qPrintable(error));
        const TSignaturePoint first = pad.Script.first().Points.first();
        const TSignaturePoint last = pad.Script.last().Points.last();
        QCOMPARE(back.Samples.size(), pad.Script.at(0).Points.size() + pad.Script.at(1).Points.size());
        QCOMPARE(back.Samples.first().iX, qRound(first.X * 10));
        QCOMPARE(back.Samples.first().iT, 0);
        QCOMPARE(back.Samples.last().iT, int(last.iTime - first.iTime));
        QCOMPARE(back.X.fScaling, 50.0);
        QCOMPARE(back.bPressure, pressure);
        if (pressure)
            QCOMPARE(back.Samples.last().iF, qRound(*last.fPressure * 1023));
    }

    void nothingSignedIsRefused()
    {
        TScriptedSignaturePad pad;
        QVERIFY(pad.DeviceOpen(0));
        QVERIFY(pad.SignatureStart());
        QVERIFY(pad.SignatureStop());
        QByteArray data("alt");
        QVERIFY(!pad.SignatureGetIsoData(0, QByteArray(), 0, data));
        QVERIFY(!pad.SignatureSaveAsStream(300, true, 3, 0, data));
        QVERIFY(data.isEmpty());
    }

    void pictureIsAJpegAtTheResolution()
    {
        TScriptedSignaturePad pad;
        pad.Script = TScriptedSignaturePad::SampleStrokes(false);
        QVERIFY(pad.DeviceOpen(0));
        QVERIFY(pad.SignatureStart());
        QByteArray picture;
        // While the capture runs nothing is delivered.
        QVERIFY(!pad.SignatureSaveAsStream(300, true, 3, 0, picture));
        QVERIFY(pad.SignatureStop());
        QVERIFY(pad.SignatureSaveAsStream(300, true, 3, 0, picture));
        QVERIFY(picture.startsWith("\xFF\xD8\xFF"));
        QImage image;
        QVERIFY(image.loadFromData(picture, "JPG"));
        // 64 x 32 mm at 300 dpi.
        QCOMPARE(image.size(), QSize(755, 377));
        QVERIFY(qGray(image.pixel(40 * 755 / 320, 70 * 377 / 160)) < 128);
        QVERIFY(qGray(image.pixel(5, 5)) > 200);
    }
};

QTEST_MAIN(TSignatureIsoTest)
#include "tst_signature_iso.moc"
