/*
 * Converts pen strokes into a compact binary record and back, in two stages with TIsoSignature
 * between them. IsoSignatureOfStrokes turns pixels and milliseconds into integer channel units,
 * and WriteSignatureIso lays these out as bytes; ReadSignatureIso and StrokesOfIsoSignature run
 * the same path backwards. Both byte stages depend on one order, channels from the highest bit
 * down, for the descriptions as well as for the values in each sample. The signed offset is added
 * only while writing bytes and taken off while reading them, so TIsoSignature holds true values
 * throughout.
 */
#include "signatures/USignatureIso.h"

#include <algorithm>
#include <cmath>

namespace {

// The explicit length keeps the closing zero byte, which belongs to the record; built from the
// literal alone, the array would end before it.
const QByteArray cFormatIdentifier("SDI\0", 4);
const QByteArray cVersion(" 10\0", 4);

constexpr int cBit(TIsoChannel AChannel)
{
    return int(AChannel);
}

// Flags of a description's first byte. From the highest bit down they also give the order in which
// the values follow, so PutDescription and TakeDescription must test them in this order.
constexpr quint8 cAttrScaling = 0x80;
constexpr quint8 cAttrMinimum = 0x40;
constexpr quint8 cAttrMaximum = 0x20;
constexpr quint8 cAttrMean = 0x10;
constexpr quint8 cAttrDeviation = 0x08;
constexpr quint8 cAttrConstant = 0x04;
constexpr quint8 cAttrLinearRemoved = 0x02;

// Positions, speeds, accelerations and tilts are signed; their values are stored shifted by 32768.
constexpr int cSignedOffset = 32768;

// What is added to a channel's value on writing and subtracted on reading. With it an X of -5 is
// stored as 32763 and 0 as 32768.
int OffsetOf(int ABit)
{
    switch (TIsoChannel(ABit)) {
    case TIsoChannel::X:
    case TIsoChannel::Y:
    case TIsoChannel::VX:
    case TIsoChannel::VY:
    case TIsoChannel::AX:
    case TIsoChannel::AY:
    case TIsoChannel::TX:
    case TIsoChannel::TY: return cSignedOffset;
    default: return 0;
    }
}

// The force a full-scale reading of the pad stands for: the pad reports relative pressure in 1024 steps,
// so the F scaling is nominal, about 4 N at full scale, a pen's usual range.
constexpr double cForceUnitsPerNewton = 256;
// The time channel counts milliseconds while they fit into 16 bits.
constexpr double cTimeUnitsPerSecond = 1000;
// The largest value of a two-byte field. It bounds Put16 and also decides when
// IsoSignatureOfStrokes needs a coarser time unit.
constexpr qint64 cMaxValue = 0xFFFF;

// Saturates instead of wrapping: 70000 is written as 65535 and -5 as 0. The parameter is wider
// than the field so that the clamp sees the real value.
void Put16(QByteArray &AOut, qint64 AValue)
{
    const quint16 value = quint16(std::clamp<qint64>(AValue, 0, cMaxValue));
    AOut.append(char(value >> 8));
    AOut.append(char(value & 0xFF));
}

// Writes scaling, minimum and maximum only. The constant flag is never set, which fits
// WriteSignatureIso giving each channel a value in every sample. AOffset shifts the minimum and
// maximum like the samples, but not the scaling.
void PutDescription(QByteArray &AOut, const TIsoChannelDescription &ADescription, int AOffset)
{
    quint8 flags = 0;
    if (ADescription.bScaling)
        flags |= cAttrScaling;
    if (ADescription.bMinimum)
        flags |= cAttrMinimum;
    if (ADescription.bMaximum)
        flags |= cAttrMaximum;
    AOut.append(char(flags));
    if (ADescription.bScaling)
        Put16(AOut, EncodeIsoScaling(ADescription.fScaling));
    if (ADescription.bMinimum)
        Put16(AOut, ADescription.iMinimum + AOffset);
    if (ADescription.bMaximum)
        Put16(AOut, ADescription.iMaximum + AOffset);
}

// Reads big-endian numbers and notes when the record ends too early.
class TReader {
public:
    // Keeps a reference, not a copy, so the array must outlive the reader.
    explicit TReader(const QByteArray &AData) : FData(AData) {}
    bool bShort = false;
    int Pos() const { return FiPos; }
    qint64 Left() const { return FData.size() - FiPos; }
    int Take(int ABytes)
    {
        // Too few bytes left: the position jumps to the end and the result is 0. Callers can
        // therefore read on and check bShort once afterwards, since every later read of one or
        // more bytes fails as well.
        if (FiPos + ABytes > FData.size()) {
            bShort = true;
            FiPos = int(FData.size());
            return 0;
        }
        int value = 0;
        for (int i = 0; i < ABytes; ++i)
            value = (value << 8) | quint8(FData.at(FiPos + i));
        FiPos += ABytes;
        return value;
    }
    QByteArray Bytes(int ACount)
    {
        if (FiPos + ACount > FData.size()) {
            bShort = true;
            return {};
        }
        const QByteArray bytes = FData.mid(FiPos, ACount);
        FiPos += ACount;
        return bytes;
    }

private:
    const QByteArray &FData;
    int FiPos = 0;
};

// Reads the values in the order of the flag bits; skipping one that is present would shift
// everything after it. Returns false once the reader has run short.
bool TakeDescription(TReader &AReader, TIsoChannelDescription &ADescription, int AOffset)
{
    const int flags = AReader.Take(1);
    if (flags & cAttrScaling) {
        ADescription.bScaling = true;
        ADescription.fScaling = DecodeIsoScaling(quint16(AReader.Take(2)));
    }
    if (flags & cAttrMinimum) {
        ADescription.bMinimum = true;
        ADescription.iMinimum = AReader.Take(2) - AOffset;
    }
    if (flags & cAttrMaximum) {
        ADescription.bMaximum = true;
        ADescription.iMaximum = AReader.Take(2) - AOffset;
    }
    if (flags & cAttrMean) {
        ADescription.bMean = true;
        ADescription.iMean = AReader.Take(2) - AOffset;
    }
    if (flags & cAttrDeviation) {
        ADescription.bDeviation = true;
        // A deviation is a spread, not a position, so the channel's offset does not apply to it.
        ADescription.iDeviation = AReader.Take(2);
    }
    ADescription.bConstant = (flags & cAttrConstant) != 0;
    ADescription.bLinearRemoved = (flags & cAttrLinearRemoved) != 0;
    return !AReader.bShort;
}

// The value every sample has in a constant channel: its mean, else its minimum.
int ConstantValue(const TIsoChannelDescription &ADescription)
{
    return ADescription.bMean ? ADescription.iMean : ADescription.bMinimum ? ADescription.iMinimum : 0;
}

// Finds the smallest and largest value of the field AField points to. The first sample seeds both,
// because starting from the default 0 would give values of 120 to 300 a minimum of 0. Without
// samples both flags stay off.
void DescribeRange(TIsoChannelDescription &ADescription, const QList<TIsoSample> &ASamples, int TIsoSample::*AField)
{
    ADescription.bMinimum = ADescription.bMaximum = !ASamples.isEmpty();
    for (int i = 0; i < ASamples.size(); ++i) {
        const int value = ASamples.at(i).*AField;
        ADescription.iMinimum = i == 0 ? value : std::min(ADescription.iMinimum, value);
        ADescription.iMaximum = i == 0 ? value : std::max(ADescription.iMaximum, value);
    }
}

} // namespace

// Splits the value into a power of two and a fraction in 2048ths. 1000 is 1.953125 * 2^9, so the
// fraction is 1952, the stored exponent 9 + 16 = 25 and the result 25 * 2048 + 1952 = 53152.
quint16 EncodeIsoScaling(double AValue)
{
    // The logarithm needs a positive value. The code 0 returned here decodes as 2^-16, the
    // smallest scaling the form can hold.
    if (AValue <= 0)
        return 0;
    int exponent = int(std::floor(std::log2(AValue)));
    int fraction = int(std::lround((AValue / std::ldexp(1.0, exponent) - 1.0) * 2048.0));
    // Rounding can fill the fraction completely: 1.9999 gives 2048, which does not fit into 11
    // bits. It is carried into the exponent and becomes 2.0.
    if (fraction >= 2048) {
        fraction = 0;
        ++exponent;
    }
    exponent = std::clamp(exponent + 16, 0, 31);
    return quint16((exponent << 11) | (fraction & 0x7FF));
}

double DecodeIsoScaling(quint16 AValue)
{
    const int exponent = (AValue >> 11) - 16;
    const int fraction = AValue & 0x7FF;
    return (1.0 + fraction / 2048.0) * std::ldexp(1.0, exponent);
}

// Builds the channel field from the flags of ASignature; iChannels is not consulted, so channels
// that were only noted while reading are not written again.
QByteArray WriteSignatureIso(const TIsoSignature &ASignature)
{
    QByteArray out = cFormatIdentifier + cVersion;
    const int timeBit = cBit(ASignature.bTimeDifferences ? TIsoChannel::DT : TIsoChannel::T);
    // X, Y and one time channel are always present. With T, F and S the field becomes 0xC160.
    int inclusion = (1 << cBit(TIsoChannel::X)) | (1 << cBit(TIsoChannel::Y)) | (1 << timeBit);
    if (ASignature.bPressure)
        inclusion |= 1 << cBit(TIsoChannel::F);
    if (ASignature.bTipSwitch)
        inclusion |= 1 << cBit(TIsoChannel::S);
    Put16(out, inclusion);
    // Descriptions go out by falling bit number: X 15, Y 14, T 8 or DT 7, F 6, S 5. The sample
    // loop below must keep the same order.
    PutDescription(out, ASignature.X, cSignedOffset);
    PutDescription(out, ASignature.Y, cSignedOffset);
    PutDescription(out, ASignature.bTimeDifferences ? ASignature.DT : ASignature.T, 0);
    if (ASignature.bPressure)
        PutDescription(out, ASignature.F, 0);
    if (ASignature.bTipSwitch)
        PutDescription(out, ASignature.S, 0);
    out.append(char(0)); // reserved
    out.append(char(ASignature.ExtendedData.isEmpty() ? 0 : 1));
    // The count has three bytes, so samples beyond 16777215 are left out and the count still
    // matches what follows.
    const int count = int(std::min<qsizetype>(ASignature.Samples.size(), 0xFFFFFF));
    out.append(char((count >> 16) & 0xFF));
    out.append(char((count >> 8) & 0xFF));
    out.append(char(count & 0xFF));
    qint64 previous = 0;
    for (int i = 0; i < count; ++i) {
        const TIsoSample &sample = ASignature.Samples.at(i);
        Put16(out, sample.iX + cSignedOffset);
        Put16(out, sample.iY + cSignedOffset);
        // The first difference is taken from 0 and so carries the first sample's own time; the
        // reader's running sum starts at 0 to match.
        Put16(out, ASignature.bTimeDifferences ? sample.iT - previous : sample.iT);
        previous = sample.iT;
        if (ASignature.bPressure)
            Put16(out, sample.iF);
        if (ASignature.bTipSwitch)
            Put16(out, sample.iS);
    }
    if (!ASignature.ExtendedData.isEmpty()) {
        // The length field has two bytes, so longer data are cut to 65535 bytes before their
        // length is written.
        const QByteArray extended = ASignature.ExtendedData.left(0xFFFF);
        Put16(out, int(extended.size()));
        out.append(extended);
    }
    return out;
}

bool ReadSignatureIso(const QByteArray &AData, TIsoSignature &ASignature, QString &AError)
{
    // Clears whatever the caller passed in, so no samples or flags of an earlier record remain.
    ASignature = TIsoSignature();
    if (!AData.startsWith(cFormatIdentifier)) {
        AError = QStringLiteral("Keine ISO-Signaturdaten (Formatkennung fehlt).");
        return false;
    }
    if (AData.mid(4, 4) != cVersion) {
        AError = QStringLiteral("Nicht unterstützte Version der ISO-Signaturdaten.");
        return false;
    }
    TReader reader(AData);
    // Moves past the identifier and version compared above, to the channel field at offset 8.
    reader.Take(8);
    const int inclusion = reader.Take(2);
    const auto included = [inclusion](TIsoChannel AChannel) { return (inclusion & (1 << cBit(AChannel))) != 0; };
    if (!included(TIsoChannel::X) || !included(TIsoChannel::Y) ||
        (!included(TIsoChannel::T) && !included(TIsoChannel::DT))) {
        AError = QStringLiteral("Den ISO-Signaturdaten fehlt ein Kanal für Position oder Zeit.");
        return false;
    }
    ASignature.iChannels = quint16(inclusion);
    ASignature.bPressure = included(TIsoChannel::F);
    ASignature.bTipSwitch = included(TIsoChannel::S);
    // T gives the time where both are present; DT is then only read past.
    ASignature.bTimeDifferences = !included(TIsoChannel::T);

    // Every included channel's description is read, in channel order; those of the drawn ones are kept.
    TIsoChannelDescription descriptions[16];
    bool ok = true;
    // Channels that are not drawn must be parsed too, because the length of a description depends
    // on its flags and the next one starts right behind it.
    for (int bit = 15; bit >= 0 && ok; --bit)
        if (inclusion & (1 << bit))
            ok = TakeDescription(reader, descriptions[bit], OffsetOf(bit));
    ASignature.X = descriptions[cBit(TIsoChannel::X)];
    ASignature.Y = descriptions[cBit(TIsoChannel::Y)];
    ASignature.T = descriptions[cBit(TIsoChannel::T)];
    ASignature.DT = descriptions[cBit(TIsoChannel::DT)];
    ASignature.F = descriptions[cBit(TIsoChannel::F)];
    ASignature.S = descriptions[cBit(TIsoChannel::S)];

    reader.Take(1); // reserved
    const bool extended = reader.Take(1) != 0;
    const int count = reader.Take(3);
    // A record that cannot hold the samples it announces is refused before any is read; one whose
    // channels are all constant would make millions of samples out of nothing.
    int bytesPerSample = 0;
    for (int bit = 15; bit >= 0; --bit)
        if ((inclusion & (1 << bit)) && !descriptions[bit].bConstant)
            bytesPerSample += 2;
    if (count > 0 && bytesPerSample == 0) {
        AError = QStringLiteral("Die ISO-Signaturdaten enthalten keine Abtastwerte.");
        return false;
    }
    // Compares the announced size with the bytes left: 100 samples of X, Y, T and F need 800.
    // Setting bShort skips the loop and leads to the common error exit.
    if (qint64(count) * bytesPerSample > reader.Left())
        reader.bShort = true;
    const int timeBit = cBit(ASignature.bTimeDifferences ? TIsoChannel::DT : TIsoChannel::T);
    qint64 time = 0;
    for (int i = 0; i < count && !reader.bShort; ++i) {
        int values[16] = {};
        for (int bit = 15; bit >= 0; --bit) {
            if (!(inclusion & (1 << bit)))
                continue;
            // A constant channel has no bytes in the sample, so nothing may be taken for it. Its
            // mean or minimum already had the offset removed by TakeDescription.
            values[bit] =
                descriptions[bit].bConstant ? ConstantValue(descriptions[bit]) : reader.Take(2) - OffsetOf(bit);
        }
        TIsoSample sample;
        sample.iX = values[cBit(TIsoChannel::X)];
        sample.iY = values[cBit(TIsoChannel::Y)];
        // Differences are summed up: 0, 10, 10 become the times 0, 10, 20.
        time = ASignature.bTimeDifferences ? time + values[timeBit] : values[timeBit];
        sample.iT = time;
        if (ASignature.bPressure)
            sample.iF = values[cBit(TIsoChannel::F)];
        if (ASignature.bTipSwitch)
            sample.iS = values[cBit(TIsoChannel::S)];
        ASignature.Samples.append(sample);
    }
    if (extended && !reader.bShort)
        ASignature.ExtendedData = reader.Bytes(reader.Take(2));
    // Covers descriptions, samples and extended data alike. The samples read so far are dropped,
    // so a cut-off record does not yield part of a signature.
    if (!ok || reader.bShort) {
        AError = QStringLiteral("Die ISO-Signaturdaten sind unvollständig.");
        ASignature.Samples.clear();
        return false;
    }
    return true;
}

// Goes over the points twice: the time unit and the presence of pressure depend on all of them and
// must be known before the first sample is made.
TIsoSignature IsoSignatureOfStrokes(const QList<TSignatureStroke> &AStrokes, double AUnitsPerPixel, double AUnitsPerMm)
{
    TIsoSignature iso;
    bool first = true;
    qint64 start = 0;
    qint64 end = 0;
    bool pressure = true;
    for (const TSignatureStroke &stroke : AStrokes) {
        for (const TSignaturePoint &point : stroke.Points) {
            if (first) {
                start = end = point.iTime;
                first = false;
            }
            end = std::max(end, point.iTime);
            pressure = pressure && point.fPressure.has_value();
        }
    }
    // The coarsest time unit needed, a power of two milliseconds, so the scaling is exact and the
    // signature's last sample still has its time.
    qint64 msPerUnit = 1;
    // A signature of 100000 ms exceeds 65535, so the unit becomes 2 ms, the last sample gets 50000
    // and the scaling is 500 per second.
    while (end - start > cMaxValue * msPerUnit)
        msPerUnit *= 2;
    for (const TSignatureStroke &stroke : AStrokes) {
        for (const TSignaturePoint &point : stroke.Points) {
            TIsoSample sample;
            sample.iX = int(std::lround(point.X * AUnitsPerPixel));
            sample.iY = int(std::lround(point.Y * AUnitsPerPixel));
            // Half a unit is added to round to the nearest one. Points earlier than the first are
            // set to 0.
            sample.iT = std::clamp<qint64>((point.iTime - start + msPerUnit / 2) / msPerUnit, 0, cMaxValue);
            // One point without pressure turns it off for the whole record, so the value is only
            // dereferenced when every point has it. A pressure of 0.5 becomes 512.
            sample.iF = pressure ? int(std::lround(std::clamp(*point.fPressure, 0.0, 1.0) * 1023)) : -1;
            sample.iS = 1;
            iso.Samples.append(sample);
        }
        // An empty stroke has no last position; without this check last() would repeat the
        // previous stroke's sample or be called on an empty list.
        if (stroke.Points.isEmpty())
            continue;
        // The pen leaves the surface where the stroke ends.
        TIsoSample lifted = iso.Samples.last();
        lifted.iF = pressure ? 0 : -1;
        lifted.iS = 0;
        iso.Samples.append(lifted);
    }
    // Without any points the pressure flag is still true from its start, so the samples are
    // checked too.
    iso.bPressure = pressure && !iso.Samples.isEmpty();
    iso.bTipSwitch = !iso.Samples.isEmpty();
    iso.X.bScaling = iso.Y.bScaling = true;
    iso.X.fScaling = iso.Y.fScaling = AUnitsPerMm;
    DescribeRange(iso.X, iso.Samples, &TIsoSample::iX);
    DescribeRange(iso.Y, iso.Samples, &TIsoSample::iY);
    iso.T.bScaling = true;
    iso.T.fScaling = cTimeUnitsPerSecond / double(msPerUnit);
    if (iso.bPressure) {
        iso.F.bScaling = true;
        iso.F.fScaling = cForceUnitsPerNewton;
        DescribeRange(iso.F, iso.Samples, &TIsoSample::iF);
    }
    if (iso.bTipSwitch)
        DescribeRange(iso.S, iso.Samples, &TIsoSample::iS);
    return iso;
}

// AUnitsPerPixel must be the non-zero factor the record was made with, otherwise the drawing
// changes its size.
QList<TSignatureStroke> StrokesOfIsoSignature(const TIsoSignature &ASignature, double AUnitsPerPixel)
{
    const TIsoChannelDescription &time = ASignature.bTimeDifferences ? ASignature.DT : ASignature.T;
    // Without a scaling the time counts milliseconds, as this system's records always did.
    const double msPerUnit = time.bScaling && time.fScaling > 0 ? 1000.0 / time.fScaling : 1.0;
    const qint64 origin = ASignature.Samples.isEmpty() ? 0 : ASignature.Samples.first().iT;
    QList<TSignatureStroke> strokes;
    bool down = false;
    for (const TIsoSample &sample : ASignature.Samples) {
        // The tip switch takes precedence, so a touching sample with pressure 0 stays in its
        // stroke. With neither channel every sample touches and the result is a single stroke.
        const bool touching = ASignature.bTipSwitch ? sample.iS != 0 : !ASignature.bPressure || sample.iF > 0;
        if (!touching) {
            down = false;
            continue;
        }
        // A stroke is opened only at the first touching sample after a lift, so several pen-up
        // samples in a row create no empty strokes.
        if (!down)
            strokes.append(TSignatureStroke());
        down = true;
        TSignaturePoint point;
        point.X = sample.iX / AUnitsPerPixel;
        point.Y = sample.iY / AUnitsPerPixel;
        point.iTime = std::llround(double(sample.iT - origin) * msPerUnit);
        // Takes 1023 as full pressure whatever the scaling of F says; larger readings are limited
        // to 1.
        if (ASignature.bPressure)
            point.fPressure = std::clamp(sample.iF / 1023.0, 0.0, 1.0);
        strokes.last().Points.append(point);
    }
    return strokes;
}
