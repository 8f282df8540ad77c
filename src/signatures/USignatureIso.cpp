#include "signatures/USignatureIso.h"

#include <algorithm>
#include <cmath>

namespace {

const QByteArray cFormatIdentifier("SDI\0", 4);
const QByteArray cVersion(" 10\0", 4);

constexpr int cBitX = 15;
constexpr int cBitY = 14;
constexpr int cBitT = 8;
constexpr int cBitF = 6;

constexpr quint8 cAttrScaling = 0x80;
constexpr quint8 cAttrMinimum = 0x40;
constexpr quint8 cAttrMaximum = 0x20;
constexpr quint8 cAttrMean = 0x10;
constexpr quint8 cAttrDeviation = 0x08;

// X and Y are signed channels, T and F start at 0.
constexpr int cSignedOffset = 32768;

void Put16(QByteArray &AOut, int AValue)
{
    const quint16 value = quint16(std::clamp(AValue, 0, 0xFFFF));
    AOut.append(char(value >> 8));
    AOut.append(char(value & 0xFF));
}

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
    explicit TReader(const QByteArray &AData) : FData(AData) {}
    bool bShort = false;
    int Pos() const { return FiPos; }
    int Take(int ABytes)
    {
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
    // Mean and deviation are read past; this system does not use them.
    if (flags & cAttrMean)
        AReader.Take(2);
    if (flags & cAttrDeviation)
        AReader.Take(2);
    return !AReader.bShort;
}

} // namespace

quint16 EncodeIsoScaling(double AValue)
{
    if (AValue <= 0)
        return 0;
    int exponent = int(std::floor(std::log2(AValue)));
    int fraction = int(std::lround((AValue / std::ldexp(1.0, exponent) - 1.0) * 2048.0));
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

QByteArray WriteSignatureIso(const TIsoSignature &ASignature)
{
    QByteArray out = cFormatIdentifier + cVersion;
    int inclusion = (1 << cBitX) | (1 << cBitY) | (1 << cBitT);
    if (ASignature.bPressure)
        inclusion |= 1 << cBitF;
    Put16(out, inclusion);
    PutDescription(out, ASignature.X, cSignedOffset);
    PutDescription(out, ASignature.Y, cSignedOffset);
    PutDescription(out, ASignature.T, 0);
    if (ASignature.bPressure)
        PutDescription(out, ASignature.F, 0);
    out.append(char(0)); // reserved
    out.append(char(ASignature.ExtendedData.isEmpty() ? 0 : 1));
    const int count = int(std::min<qsizetype>(ASignature.Samples.size(), 0xFFFFFF));
    out.append(char((count >> 16) & 0xFF));
    out.append(char((count >> 8) & 0xFF));
    out.append(char(count & 0xFF));
    for (int i = 0; i < count; ++i) {
        const TIsoSample &sample = ASignature.Samples.at(i);
        Put16(out, sample.iX + cSignedOffset);
        Put16(out, sample.iY + cSignedOffset);
        Put16(out, sample.iT);
        if (ASignature.bPressure)
            Put16(out, sample.iF);
    }
    if (!ASignature.ExtendedData.isEmpty()) {
        const QByteArray extended = ASignature.ExtendedData.left(0xFFFF);
        Put16(out, int(extended.size()));
        out.append(extended);
    }
    return out;
}

bool ReadSignatureIso(const QByteArray &AData, TIsoSignature &ASignature, QString &AError)
{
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
    reader.Take(8);
    const int inclusion = reader.Take(2);
    const int known = (1 << cBitX) | (1 << cBitY) | (1 << cBitT) | (1 << cBitF);
    const int required = (1 << cBitX) | (1 << cBitY) | (1 << cBitT);
    if ((inclusion & ~known) != 0 || (inclusion & required) != required) {
        AError = QStringLiteral("Nicht unterstützte Kanäle in den ISO-Signaturdaten.");
        return false;
    }
    ASignature.bPressure = (inclusion & (1 << cBitF)) != 0;
    bool ok = TakeDescription(reader, ASignature.X, cSignedOffset) &&
              TakeDescription(reader, ASignature.Y, cSignedOffset) && TakeDescription(reader, ASignature.T, 0);
    if (ok && ASignature.bPressure)
        ok = TakeDescription(reader, ASignature.F, 0);
    reader.Take(1); // reserved
    const bool extended = reader.Take(1) != 0;
    const int count = reader.Take(3);
    for (int i = 0; i < count && !reader.bShort; ++i) {
        TIsoSample sample;
        sample.iX = reader.Take(2) - cSignedOffset;
        sample.iY = reader.Take(2) - cSignedOffset;
        sample.iT = reader.Take(2);
        if (ASignature.bPressure)
            sample.iF = reader.Take(2);
        ASignature.Samples.append(sample);
    }
    if (extended && !reader.bShort)
        ASignature.ExtendedData = reader.Bytes(reader.Take(2));
    if (!ok || reader.bShort) {
        AError = QStringLiteral("Die ISO-Signaturdaten sind unvollständig.");
        return false;
    }
    return true;
}

TIsoSignature IsoSignatureOfStrokes(const QList<TSignatureStroke> &AStrokes, double AUnitsPerPixel, double AUnitsPerMm)
{
    TIsoSignature iso;
    bool first = true;
    qint64 start = 0;
    bool pressure = true;
    for (const TSignatureStroke &stroke : AStrokes) {
        for (const TSignaturePoint &point : stroke.Points) {
            if (first) {
                start = point.iTime;
                first = false;
            }
            pressure = pressure && point.fPressure.has_value();
            TIsoSample sample;
            sample.iX = int(std::lround(point.X * AUnitsPerPixel));
            sample.iY = int(std::lround(point.Y * AUnitsPerPixel));
            sample.iT = int(std::clamp<qint64>(point.iTime - start, 0, 0xFFFF));
            sample.iF = point.fPressure ? int(std::lround(std::clamp(*point.fPressure, 0.0, 1.0) * 1023)) : -1;
            iso.Samples.append(sample);
        }
    }
    iso.bPressure = pressure && !iso.Samples.isEmpty();
    const auto describe = [&iso](TIsoChannelDescription &ADescription, int TIsoSample::*AField, bool AScaling,
                                 double AScale) {
        ADescription.bScaling = AScaling;
        ADescription.fScaling = AScale;
        ADescription.bMinimum = ADescription.bMaximum = !iso.Samples.isEmpty();
        for (int i = 0; i < iso.Samples.size(); ++i) {
            const int value = iso.Samples.at(i).*AField;
            ADescription.iMinimum = i == 0 ? value : std::min(ADescription.iMinimum, value);
            ADescription.iMaximum = i == 0 ? value : std::max(ADescription.iMaximum, value);
        }
    };
    describe(iso.X, &TIsoSample::iX, true, AUnitsPerMm);
    describe(iso.Y, &TIsoSample::iY, true, AUnitsPerMm);
    iso.T.bScaling = true;
    iso.T.fScaling = 1000;
    if (iso.bPressure)
        describe(iso.F, &TIsoSample::iF, false, 0);
    else
        for (TIsoSample &sample : iso.Samples)
            sample.iF = -1;
    return iso;
}
