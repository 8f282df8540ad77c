/*
 * Checks the reading and writing of binary signature records at byte level and through the pad
 * that produces them. The helpers in the unnamed namespace assemble records by hand, independently
 * of the writer, so the reader is also measured against bytes that WriteSignatureIso did not make.
 * Other tests go the full way: scripted strokes are signed on a pad, taken as a record, read back
 * and turned into strokes again. Qt Test pairs a slot with the slot of the same name ending in
 * _data and runs it once per row, so the two names and the column names must change together.
 */
#include "TScriptedSignaturePad.h"
#include "signatures/USignatureIso.h"

#include <QImage>
#include <QTest>

namespace {

// Reads a 16-bit value with the high byte first. The casts to quint8 come before the shift and the
// OR because char may be signed: a low byte of 0x80 or more would otherwise be sign-extended and
// overwrite the high byte.
quint16 Word(const QByteArray &AData, int AOffset)
{
    return quint16((quint8(AData.at(AOffset)) << 8) | quint8(AData.at(AOffset + 1)));
}

// Builds a three-sample signature whose values sit on the limits: the first two samples lie on the
// stated minimum and maximum of X and Y, and the last time, 65535, is the largest that fits in 16
// bits. The limits are given as pairs of a present flag and a value.
TIsoSignature SmallSignature(bool APressure)
{
    TIsoSignature iso;
    iso.X = {true, 50, true, -12, true, 3190};
    iso.Y = {true, 50, true, 0, true, 1590};
    iso.T = {true, 1000, false, 0, false, 0};
    iso.bPressure = APressure;
    if (APressure)
        iso.F = {false, 0, true, 0, true, 1023};
    // An iF of -1 stands for "no pressure delivered", which keeps it apart from 0, a real reading
    // with the pen lifted.
    iso.Samples = {{-12, 0, 0, APressure ? 0 : -1},
                   {3190, 1590, 17, APressure ? 1023 : -1},
                   {100, 200, 65535, APressure ? 512 : -1}};
    return iso;
}

// Bits of a description's attribute byte. A set scaling or mean bit announces a 2-byte value after
// the attribute byte; the constant and linear-removed bits bring no value of their own.
constexpr quint8 cAttrScaling = 0x80;
constexpr quint8 cAttrMean = 0x10;
constexpr quint8 cAttrConstant = 0x04;
constexpr quint8 cAttrLinearRemoved = 0x02;
// The scaling 1000 per second: exponent 9 (biased 25), fraction 0.953125 (1952).
constexpr int cMillisecondScaling = 0xCFA0;

// Writes the low 16 bits with the high byte first, the counterpart of Word. Higher bits are
// dropped without a message, so callers shift signed values into 0 to 65535 beforehand: -100 goes
// in as 32668.
void AppendWord(QByteArray &AOut, int AValue)
{
    AOut.append(char((AValue >> 8) & 0xFF));
    AOut.append(char(AValue & 0xFF));
}

// One channel description: the attribute byte, then its 2-byte values as given.
QByteArray Description(quint8 AFlags, const QList<int> &AValues = {})
{
    // The flags and the values are not checked against each other. The caller gives one value per
    // announced attribute, in the order scaling, minimum, maximum, mean, deviation; a missing or
    // surplus value would displace all that follows in the record.
    QByteArray out(1, char(AFlags));
    for (int value : AValues)
        AppendWord(out, value);
    return out;
}

// A whole record. The sample values are given as the channels mean them, one per included channel that
// is not in AConstant; the signed channels (X, Y, VX, VY, AX, AY, TX, TY) are shifted by 32768 here.
QByteArray Record(quint16 AChannels, quint16 AConstant, const QByteArray &ADescriptions,
                  const QList<QList<int>> &ASamples, const QByteArray &AExtended = QByteArray())
{
    // The explicit length is needed because the identifier and the version each end in a zero
    // byte, at which a plain C string would stop.
    QByteArray out("SDI\0 10\0", 8);
    AppendWord(out, AChannels);
    out += ADescriptions;
    out.append(char(0));
    // This flag and the block at the end must agree: a reader learns from it whether a length and
    // extended data follow the samples.
    out.append(char(AExtended.isEmpty() ? 0 : 1));
    // The sample count takes three bytes. The top one is fixed at 0 here, so this helper can state
    // at most 65535 samples.
    out.append(char(0));
    AppendWord(out, int(ASamples.size()));
    // The signed channels as bits: X 15, Y 14, VX 12, VY 11, AX 10, AY 9, TX 4 and TY 3.
    const int signedBits = 0xDE18;
    QList<int> bits;
    // Channels are stored from bit 15 down to bit 0, in the descriptions as in the samples. A
    // constant channel keeps its description but takes no bytes in a sample, so it is left out of
    // the list. With 0xC080 and constant 0x0080, bits 15 and 14 remain and a sample is 4 bytes
    // long.
    for (int bit = 15; bit >= 0; --bit)
        if ((AChannels & ~AConstant) & (1 << bit))
            bits.append(bit);
    for (const QList<int> &sample : ASamples) {
        Q_ASSERT(sample.size() == bits.size());
        for (int i = 0; i < sample.size(); ++i)
            AppendWord(out, sample.at(i) + ((signedBits & (1 << bits.at(i))) ? 32768 : 0));
    }
    if (!AExtended.isEmpty()) {
        // The length counts the extended bytes alone, without its own two.
        AppendWord(out, int(AExtended.size()));
        out += AExtended;
    }
    return out;
}

// A pad that delivers every channel: Z constant (not in the samples), X with all five values, Y with its
// linear component removed; T gives the time, DT is read past; S lifts the pen at the third sample.
QByteArray AllChannelRecord()
{
    // Sixteen descriptions in channel order: X, Y, Z, VX, VY, AX, AY, T, DT, F, S, TX, TY, A, E,
    // R. The sample rows below have fifteen values, as Z is constant. The scaling 0xAC80 has
    // exponent 21 - 16 = 5 and fraction 1152 / 2048, which gives 1.5625 * 32 = 50; 0x8800 gives 2
    // in the same way.
    const QByteArray none = Description(0);
    const QByteArray ms = Description(cAttrScaling, {cMillisecondScaling});
    const QByteArray descriptions = Description(0xF8, {0xAC80, 32768 - 100, 32768 + 100, 32768, 12}) +
                                    Description(cAttrLinearRemoved) + Description(cAttrMean | cAttrConstant, {3}) +
                                    none + none + none + none + ms + ms + Description(0xE0, {0x8800, 0, 1023}) +
                                    Description(0x60, {0, 1}) + Description(0x60, {32768 - 90, 32768 + 90}) + none +
                                    Description(0x80, {0x8000}) + none + Description(0x08, {2});
    return Record(0xFFFF, 0x2000, descriptions,
                  {{-100, 5, 1, 2, 3, 4, 0, 0, 300, 1, 10, 20, 30, 40, 50},
                   {100, 6, 5, 6, 7, 8, 4, 4, 400, 1, 11, 21, 31, 41, 51},
                   {100, 6, 5, 6, 7, 8, 6, 2, 0, 0, 12, 22, 32, 42, 52},
                   {0, 7, 9, 9, 9, 9, 9, 3, 350, 1, 13, 23, 33, 43, 53}},
                  QByteArray("pad", 3));
}

// The scripted pad's two sample strokes signed and taken as ISO data; false when a step of the pad fails.
bool SignSampleStrokes(TScriptedSignaturePad &APad, bool APressure, QByteArray &AData)
{
    // The script has to be in place before the pad is opened and signed. The && chain keeps the
    // order open, start, stop, fetch and ends at the first step that fails, in which case AData is
    // not filled by a fetch.
    APad.Script = TScriptedSignaturePad::SampleStrokes(APressure);
    return APad.DeviceOpen(0) && APad.SignatureStart() && APad.SignatureStop() &&
           APad.SignatureGetIsoData(0, QByteArray(), 0, AData);
}

} // namespace

// The ISO/IEC 19794-7 records the pads deliver: header fields at their places, a reader that gives back
// what was written, and refusal of damaged records.
class TestSignatureIso : public QObject {
    Q_OBJECT

private slots:
    // The offsets follow from the sizes: the channel word ends at 10, X and Y take 7 bytes each
    // (attribute byte and three values), so T begins at 24 and ends at 27. Five more bytes
    // complete the header, and the samples begin at 32.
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
        // The first sample holds X at 32, Y at 34 and T at 36. T is unsigned and so has no shift.
        QCOMPARE(Word(data, 32), quint16(32768 - 12));
        QCOMPARE(Word(data, 36), quint16(0));
    }

    void pressureAddsChannelF()
    {
        const QByteArray data = WriteSignatureIso(SmallSignature(true));
        // 0xC140 is the 0xC100 of X, Y and T with bit 6 added for F.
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
        // The zero byte inside the data and the 0x01 after it show that the length in the record
        // counts, not a terminator.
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
        // T was written without a minimum, so the reader must report it as absent rather than as a
        // minimum of 0.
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
        // The fraction has 11 bits, so neighbouring scalings differ by 1/2048 of the power of two
        // below them, which is at most value / 2048. The first four rows can be represented
        // exactly. 39.37 cannot: its power is 32 and its step 32 / 2048 = 0.015625.
        const double back = DecodeIsoScaling(EncodeIsoScaling(value));
        QVERIFY2(qAbs(back - value) <= value / 2048, qPrintable(QString::number(back)));
    }

    void damagedRecordsAreRefused_data()
    {
        // Most rows start from a valid record and damage one thing.
        const QByteArray good = WriteSignatureIso(SmallSignature(false));
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("wrong identifier") << QByteArray("SDX\0", 4) + good.mid(4);
        QTest::newRow("wrong version") << good.left(4) + QByteArray(" 20\0", 4) + good.mid(8);
        QTest::newRow("cut in the samples") << good.left(good.size() - 3);
        QByteArray noTime = good;
        // Byte 8 is the high byte of the channel word. Changing 0xC1 to 0xC0 clears bit 8, the T
        // channel, while the bytes of its description stay where they are.
        noTime[8] = char(0xC0);
        QTest::newRow("without time channel") << noTime;
        QTest::newRow("without position channel X")
            << Record(0x4100, 0, Description(0) + Description(cAttrScaling, {cMillisecondScaling}), {{1, 2}});
        const QByteArray all = AllChannelRecord();
        // The first 30 bytes end just after the attribute byte of T: X takes 11 bytes from offset
        // 10, Y 1, Z 3 and the next four channels 1 each. The scaling that T announces is then
        // missing.
        QTest::newRow("all channels, cut in the descriptions") << all.left(30);
        QTest::newRow("all channels, cut in the extended data") << all.left(all.size() - 1);
        // 16 million samples announced, each made of constant channels only.
        QByteArray constant =
            Record(0xC100, 0xC100,
                   Description(cAttrMean | cAttrConstant, {32768}) + Description(cAttrMean | cAttrConstant, {32768}) +
                       Description(cAttrMean | cAttrConstant, {0}),
                   {});
        // With no samples and no extended data, the last three bytes of the record are the sample
        // count, here set to 0xFFFFFF = 16777215. Constant channels take no sample bytes, so the
        // length of the record sets no bound on this count, and the reader has to refuse it on
        // other grounds.
        constant[constant.size() - 3] = char(0xFF);
        constant[constant.size() - 2] = char(0xFF);
        constant[constant.size() - 1] = char(0xFF);
        QTest::newRow("only constant channels") << constant;
    }

    void damagedRecordsAreRefused()
    {
        QFETCH(QByteArray, data);
        TIsoSignature back;
        QString error;
        QVERIFY(!ReadSignatureIso(data, back, error));
        // A refusal must also come with a message, not just with false.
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
        QByteArray data;
        QVERIFY(SignSampleStrokes(pad, pressure, data));
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(data, back, error), qPrintable(error));
        const TSignaturePoint first = pad.Script.first().Points.first();
        const TSignaturePoint last = pad.Script.last().Points.last();
        // Each of the two strokes is closed by a pen-up sample.
        QCOMPARE(back.Samples.size(), pad.Script.at(0).Points.size() + pad.Script.at(1).Points.size() + 2);
        // The record counts in tenths of a pixel, so a position is multiplied by 10 and rounded.
        QCOMPARE(back.Samples.first().iX, qRound(first.X * 10));
        QCOMPARE(back.Samples.first().iT, qint64(0));
        // The last sample is the closing pen-up, which carries the time of the last point. The
        // exact match needs a script short enough for T to count in milliseconds.
        QCOMPARE(back.Samples.last().iT, last.iTime - first.iTime);
        // 50 units per mm: the pad shows 320 pixels over 64 mm, or 5 per mm, at 10 units each.
        QCOMPARE(back.X.fScaling, 50.0);
        QCOMPARE(back.bPressure, pressure);
        // The last sample is the pen-up with pressure 0, so the last real reading is the one
        // before it. Pressure from 0 to 1 is spread over 0 to 1023.
        if (pressure)
            QCOMPARE(back.Samples.at(back.Samples.size() - 2).iF, qRound(*last.fPressure * 1023));
    }

    // Without pressure nothing but the tip switch tells strokes apart: the pen-up sample between them
    // keeps any reader from drawing a line from the end of one stroke to the start of the next.
    void strokesStaySeparate_data()
    {
        QTest::addColumn<bool>("pressure");
        QTest::newRow("mouse") << false;
        QTest::newRow("pen with pressure") << true;
    }

    void strokesStaySeparate()
    {
        QFETCH(bool, pressure);
        TScriptedSignaturePad pad;
        QByteArray data;
        QVERIFY(SignSampleStrokes(pad, pressure, data));
        // The tip switch S (bit 5) is in the record, pressure or not.
        QVERIFY(Word(data, 8) & 0x20);
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(data, back, error), qPrintable(error));
        const qsizetype firstStroke = pad.Script.at(0).Points.size();
        // The samples of the first stroke fill the indices 0 to firstStroke - 1, so this index is
        // its pen-up. It repeats the last position, which means that even a reader that ignores
        // the tip switch gains no new place from it.
        const TIsoSample lifted = back.Samples.at(firstStroke);
        QCOMPARE(lifted.iS, 0);
        QCOMPARE(lifted.iX, back.Samples.at(firstStroke - 1).iX);
        QCOMPARE(lifted.iY, back.Samples.at(firstStroke - 1).iY);
        QCOMPARE(lifted.iF, pressure ? 0 : -1);
        QCOMPARE(back.Samples.at(firstStroke + 1).iS, 1);

        // The pen-up samples separate the strokes but do not become points, so the point counts
        // equal those of the script.
        const QList<TSignatureStroke> strokes = StrokesOfIsoSignature(back, TSignaturePadBase::cIsoUnitsPerPixel);
        QCOMPARE(strokes.size(), 2);
        const qint64 start = pad.Script.first().Points.first().iTime;
        for (int s = 0; s < 2; ++s) {
            QCOMPARE(strokes.at(s).Points.size(), pad.Script.at(s).Points.size());
            for (int i = 0; i < strokes.at(s).Points.size(); ++i) {
                const TSignaturePoint &was = pad.Script.at(s).Points.at(i);
                const TSignaturePoint &is = strokes.at(s).Points.at(i);
                // Rounding to a tenth of a pixel moves a coordinate by at most half a unit, 0.05
                // pixel.
                QVERIFY(qAbs(is.X - was.X) <= 0.05 && qAbs(is.Y - was.Y) <= 0.05);
                QCOMPARE(is.iTime, was.iTime - start);
                QCOMPARE(is.fPressure.has_value(), pressure);
            }
        }
    }

    // A record with pressure gives the F channel a scaling value; a public reader refuses one without.
    void pressureChannelHasAScaling()
    {
        // The steps are written out here so that a failure names the one that went wrong.
        TScriptedSignaturePad pad;
        pad.Script = TScriptedSignaturePad::SampleStrokes(true);
        QVERIFY(pad.DeviceOpen(0));
        QVERIFY(pad.SignatureStart());
        QVERIFY(pad.SignatureStop());
        QByteArray data;
        QVERIFY(pad.SignatureGetIsoData(0, QByteArray(), 0, data));
        // The mask ignores further channels such as S. The offset f below still relies on X, Y and
        // T being the sole channels ahead of F, because the descriptions run from the high bit to
        // the low one.
        QCOMPARE(Word(data, 8) & 0xC140, 0xC140);
        // X and Y take 7 bytes each (scaling, minimum, maximum); T 3 (scaling); then F.
        const int f = 10 + 7 + 7 + 3;
        QCOMPARE(quint8(data.at(f)) & 0xE0, 0xE0);
        QCOMPARE(DecodeIsoScaling(Word(data, f + 1)), 256.0);
        QCOMPARE(Word(data, f + 3), quint16(0));
        // The stated maximum belongs to a pressure of 0.8, not to full scale: 0.8 * 1023 = 818.4,
        // rounded to 818.
        QCOMPARE(Word(data, f + 5), quint16(qRound(0.8 * 1023)));
    }

    // Times beyond 65535 ms: the unit grows to a power of two milliseconds, stated in T's scaling, so
    // the last sample still has its time.
    void longSignatureKeepsItsTiming_data()
    {
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<double>("unitsPerSecond");
        // The unit doubles until the duration fits in 16 bits. 65535 ms fits as it is; 70000 / 2 =
        // 35000 fits at 2 ms, 500 per second; 300000 / 4 = 75000 is still too large, so 8 ms are
        // needed, 125 per second.
        QTest::newRow("just within 16 bits of milliseconds") << qint64(65535) << 1000.0;
        QTest::newRow("70 seconds") << qint64(70000) << 500.0;
        QTest::newRow("5 minutes") << qint64(300000) << 125.0;
    }

    void longSignatureKeepsItsTiming()
    {
        QFETCH(qint64, duration);
        QFETCH(double, unitsPerSecond);
        QList<TSignatureStroke> strokes(2);
        // A start far from 0 shows that times are stored relative to the first point. The second
        // stroke ends exactly at start + duration, which makes the last point the one that decides
        // the unit.
        const qint64 start = 5'000'000;
        for (int i = 0; i <= 10; ++i) {
            strokes[0].Points.append({40.0 + i, 50.0, start + i * 7, std::nullopt});
            strokes[1].Points.append({60.0 + i, 90.0, start + duration - 10 + i, std::nullopt});
        }
        const QByteArray data = WriteSignatureIso(IsoSignatureOfStrokes(strokes, 10, 50));
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(data, back, error), qPrintable(error));
        const QList<TSignatureStroke> times = StrokesOfIsoSignature(back, 10);
        QCOMPARE(times.size(), 2);
        // Half a unit in milliseconds is the most that rounding may cost: 1 for 500 per second and
        // 4 for 125. For 1000 per second the 0.5 is rounded up, so 1 ms is allowed.
        const qint64 halfUnit = qRound(500 / unitsPerSecond);
        for (int s = 0; s < 2; ++s)
            for (int i = 0; i <= 10; ++i) {
                const qint64 was = strokes.at(s).Points.at(i).iTime - start;
                const qint64 is = times.at(s).Points.at(i).iTime;
                QVERIFY2(qAbs(is - was) <= halfUnit, qPrintable(QStringLiteral("%1 statt %2").arg(is).arg(was)));
            }
        QVERIFY(qAbs(times.last().Points.last().iTime - duration) <= halfUnit);
        QCOMPARE(back.T.fScaling, unitsPerSecond);
    }

    // Records of other pads and of earlier versions, written byte by byte: any of the sixteen channels,
    // with every description attribute; the samples and strokes come out as the record holds them.
    void foreignRecordsRead_data()
    {
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QList<int>>("xs");
        QTest::addColumn<QList<int>>("ys");
        QTest::addColumn<QList<qint64>>("times");
        QTest::addColumn<QList<int>>("strokeSizes");
        QTest::addColumn<QByteArray>("extended");

        const QByteArray none = Description(0);
        const QByteArray ms = Description(cAttrScaling, {cMillisecondScaling});
        // With neither F nor S in the record nothing marks a lifted pen, so all three samples form
        // one stroke.
        QTest::newRow("earlier version: X Y T")
            << Record(0xC100, 0, none + none + ms, {{10, 20, 0}, {30, 40, 5}, {50, 60, 10}}) << QList<int>{10, 30, 50}
            << QList<int>{20, 40, 60} << QList<qint64>{0, 5, 10} << QList<int>{3} << QByteArray();
        QTest::newRow("earlier version with pressure: F 0 lifts the pen")
            << Record(0xC140, 0, none + none + ms + Description(0x60, {0, 1023}),
                      {{1, 2, 0, 500}, {3, 4, 8, 600}, {3, 4, 16, 0}, {5, 6, 24, 700}, {7, 8, 32, 800}})
            << QList<int>{1, 3, 3, 5, 7} << QList<int>{2, 4, 4, 6, 8} << QList<qint64>{0, 8, 16, 24, 32}
            << QList<int>{2, 2} << QByteArray();
        QTest::newRow("tip switch S") << Record(0xC120, 0, none + none + ms + none,
                                                {{1, 1, 0, 1}, {2, 2, 9, 1}, {2, 2, 10, 0}, {9, 9, 400, 1}})
                                      << QList<int>{1, 2, 2, 9} << QList<int>{1, 2, 2, 9}
                                      << QList<qint64>{0, 9, 10, 400} << QList<int>{2, 1} << QByteArray();
        // DT holds the time since the previous sample, and the reader adds the values up: 0,
        // 40000, 80000. The sum goes past 16 bits although no single value does.
        QTest::newRow("time differences DT beyond 65535 ms")
            << Record(0xC080, 0, none + none + ms, {{-5, -6, 0}, {7, 8, 40000}, {9, 10, 40000}}) << QList<int>{-5, 7, 9}
            << QList<int>{-6, 8, 10} << QList<qint64>{0, 40000, 80000} << QList<int>{3} << QByteArray();
        // The constant DT is absent from the samples, and its mean of 5 stands in for each of
        // them. The first sample counts as well, so the times begin at 5, not at 0.
        QTest::newRow("uniform sampling: DT constant")
            << Record(0xC080, 0x0080,
                      none + none + Description(cAttrScaling | cAttrMean | cAttrConstant, {cMillisecondScaling, 5}),
                      {{1, 2}, {3, 4}, {5, 6}})
            << QList<int>{1, 3, 5} << QList<int>{2, 4, 6} << QList<qint64>{5, 10, 15} << QList<int>{3} << QByteArray();
        QTest::newRow("all sixteen channels")
            << AllChannelRecord() << QList<int>{-100, 100, 100, 0} << QList<int>{5, 6, 6, 7}
            << QList<qint64>{0, 4, 6, 9} << QList<int>{2, 1} << QByteArray("pad", 3);
        // 0xC11F adds the five lowest channels, TX, TY, A, E and R, to X, Y and T. They come after
        // the time and must be read past, or the second sample would start in the wrong place.
        QTest::newRow("tilt and angles after the time")
            << Record(0xC11F, 0, none + none + ms + none + none + none + none + none,
                      {{1, 2, 0, 11, 12, 13, 14, 15}, {3, 4, 7, 21, 22, 23, 24, 25}})
            << QList<int>{1, 3} << QList<int>{2, 4} << QList<qint64>{0, 7} << QList<int>{2} << QByteArray();
        QTest::newRow("extended data after the samples")
            << Record(0xC100, 0, none + none + ms, {{10, 20, 0}}, QByteArray("Desk 2\0", 7)) << QList<int>{10}
            << QList<int>{20} << QList<qint64>{0} << QList<int>{1} << QByteArray("Desk 2\0", 7);
    }

    void foreignRecordsRead()
    {
        QFETCH(QByteArray, record);
        QFETCH(QList<int>, xs);
        QFETCH(QList<int>, ys);
        QFETCH(QList<qint64>, times);
        QFETCH(QList<int>, strokeSizes);
        QFETCH(QByteArray, extended);
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(record, back, error), qPrintable(error));
        QCOMPARE(back.iChannels, Word(record, 8));
        QList<int> backXs, backYs;
        QList<qint64> backTimes;
        for (const TIsoSample &sample : back.Samples) {
            backXs.append(sample.iX);
            backYs.append(sample.iY);
            backTimes.append(sample.iT);
        }
        QCOMPARE(backXs, xs);
        QCOMPARE(backYs, ys);
        QCOMPARE(backTimes, times);
        QList<int> sizes;
        // With one unit per pixel the positions pass unscaled; just the number of points per
        // stroke is compared, and a lifted sample is not among them.
        for (const TSignatureStroke &stroke : StrokesOfIsoSignature(back, 1))
            sizes.append(int(stroke.Points.size()));
        QCOMPARE(sizes, strokeSizes);
        QCOMPARE(back.ExtendedData, extended);
    }

    // The attributes of the descriptions come back with their values, the signed ones unshifted.
    void descriptionAttributesRead()
    {
        TIsoSignature back;
        QString error;
        QVERIFY2(ReadSignatureIso(AllChannelRecord(), back, error), qPrintable(error));
        // The attribute byte 0xF8 of X sets five bits, and each must show up as its own flag.
        QVERIFY(back.X.bScaling && back.X.bMinimum && back.X.bMaximum && back.X.bMean && back.X.bDeviation);
        QCOMPARE(back.X.fScaling, 50.0);
        QCOMPARE(back.X.iMinimum, -100);
        QCOMPARE(back.X.iMaximum, 100);
        QCOMPARE(back.X.iMean, 0);
        // The deviation is a spread and not a position, so it is stored without the shift of
        // 32768, while the mean next to it is written as 32768 and read as 0.
        QCOMPARE(back.X.iDeviation, 12);
        QVERIFY(!back.X.bConstant && !back.X.bLinearRemoved);
        QVERIFY(back.Y.bLinearRemoved && !back.Y.bScaling);
        // The record has both T and DT. T takes precedence, so the times are not counted as
        // differences, yet the description of DT is still kept.
        QVERIFY(!back.bTimeDifferences);
        QCOMPARE(back.T.fScaling, 1000.0);
        QVERIFY(back.DT.bScaling);
        QVERIFY(back.bPressure && back.bTipSwitch);
        QCOMPARE(back.F.fScaling, 2.0);
        QCOMPARE(back.F.iMaximum, 1023);
        QCOMPARE(back.S.iMaximum, 1);
        QCOMPARE(back.Samples.at(1).iF, 400);
        QCOMPARE(back.Samples.at(2).iS, 0);
    }

    // The pad has no script here, so a capture runs and ends without a stroke. The buffer starts
    // with old content to show that it is empty after the refusals and a caller cannot mistake
    // earlier data for a signature.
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
        // The pad position (40, 70) on 320 x 160 pixels is scaled to the picture, 94 and 164 in
        // whole numbers, and must be dark from the stroke, while the corner stays light. JPEG is
        // lossy, so brightness limits are used instead of exact colours.
        QVERIFY(qGray(image.pixel(40 * 755 / 320, 70 * 377 / 160)) < 128);
        QVERIFY(qGray(image.pixel(5, 5)) > 200);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after it
// for its meta-object code to be compiled.
QTEST_MAIN(TestSignatureIso)
#include "tst_signature_iso.moc"
