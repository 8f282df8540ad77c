#include "reports/UReportEanUpc.h"

#include "foundation/EBadgoraError.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace {

// Left-hand digits of odd parity (set A); the right-hand ones are their complement, the even ones (set B)
// the right-hand ones mirrored.
constexpr const char *COddCodes[10] = {"0001101", "0011001", "0010011", "0111101", "0100011",
                                       "0110001", "0101111", "0111011", "0110111", "0001011"};

// EAN-13: the parity of the six left-hand digits tells the leading digit, which has no bars of its own.
constexpr const char *CEan13Parity[10] = {"OOOOOO", "OOEOEE", "OOEEOE", "OOEEEO", "OEOOEE",
                                          "OEEOOE", "OEEEOO", "OEOEOE", "OEOEEO", "OEEOEO"};

// UPC-E of number system 0: the parity of the six digits tells the check digit; number system 1 swaps it.
constexpr const char *CUpcEParity[10] = {"EEEOOO", "EEOEOO", "EEOOEO", "EEOOOE", "EOEEOO",
                                         "EOOEEO", "EOOOEE", "EOEOEO", "EOEOOE", "EOOEOE"};

bool AllDigits(const QString &AText)
{
    return !AText.isEmpty() &&
           std::all_of(AText.begin(), AText.end(), [](QChar AChar) { return AChar >= u'0' && AChar <= u'9'; });
}

int DigitAt(const QString &ADigits, qsizetype AIndex)
{
    return ADigits.at(AIndex).unicode() - u'0';
}

class TModuleWriter {
public:
    explicit TModuleWriter(TEanUpcModules &AModules) : FModules(AModules) {}

    void Guard(const char *APattern) { Append(QLatin1String(APattern)); }

    // AParity 'O' odd (set A), 'E' even (set B), 'R' right-hand (set C).
    void Digit(int ADigit, char AParity)
    {
        QString modules = QLatin1String(COddCodes[ADigit]);
        if (AParity != 'O') {
            for (QChar &module : modules)
                module = module == u'1' ? u'0' : u'1';
            if (AParity == 'E')
                std::reverse(modules.begin(), modules.end());
        }
        Append(modules);
    }

private:
    void Append(const QString &AModules)
    {
        FModules.Modules += AModules;
        for (qsizetype i = 0; i < AModules.size(); ++i)
            FModules.Elements.append(FiElement);
        ++FiElement;
    }

    TEanUpcModules &FModules;
    int FiElement = 0;
};

// EAN-13, and EAN-8 and UPC-A, which are EAN-13 without parity: left guard, left half, centre, right half, guard.
void WriteEan(TModuleWriter &AWriter, const QString &ALeft, const QString &ARight, const char *AParity)
{
    AWriter.Guard("101");
    for (qsizetype i = 0; i < ALeft.size(); ++i)
        AWriter.Digit(DigitAt(ALeft, i), AParity[i]);
    AWriter.Guard("01010");
    for (qsizetype i = 0; i < ARight.size(); ++i)
        AWriter.Digit(DigitAt(ARight, i), 'R');
    AWriter.Guard("101");
}

} // namespace

QChar Gs1CheckDigit(const QString &ADigits)
{
    int sum = 0;
    for (qsizetype i = 0; i < ADigits.size(); ++i) {
        const int digit = DigitAt(ADigits, ADigits.size() - 1 - i);
        sum += i % 2 == 0 ? 3 * digit : digit;
    }
    return QChar(u'0' + (10 - sum % 10) % 10);
}

QChar UpcECheckDigit(const QString &ASystemAndSix)
{
    // The last of the six digits tells where the zeros of the UPC-A number were left out.
    const QString system = ASystemAndSix.left(1);
    const QString six = ASystemAndSix.mid(1, 6);
    QString upcA;
    switch (DigitAt(six, 5)) {
    case 0:
    case 1:
    case 2: upcA = six.left(2) + six.mid(5, 1) + QStringLiteral("0000") + six.mid(2, 3); break;
    case 3: upcA = six.left(3) + QStringLiteral("00000") + six.mid(3, 2); break;
    case 4: upcA = six.left(4) + QStringLiteral("00000") + six.mid(4, 1); break;
    default: upcA = six.left(5) + QStringLiteral("0000") + six.mid(5, 1); break;
    }
    return Gs1CheckDigit(system + upcA);
}

bool EncodeEanUpc(TEanUpcKind AKind, const QString &ADigits, TEanUpcModules &AModules, QString &AError)
{
    AModules = TEanUpcModules();
    const qsizetype length = AKind == TEanUpcKind::Ean13 ? 13 : AKind == TEanUpcKind::UpcA ? 12 : 8;
    if (ADigits.size() != length || !AllDigits(ADigits)) {
        AError = QStringLiteral("\"%1\" sind nicht %2 Ziffern").arg(ADigits).arg(length);
        return false;
    }
    TModuleWriter writer(AModules);
    switch (AKind) {
    case TEanUpcKind::Ean8: WriteEan(writer, ADigits.left(4), ADigits.mid(4), "OOOO"); break;
    case TEanUpcKind::Ean13:
        WriteEan(writer, ADigits.mid(1, 6), ADigits.mid(7), CEan13Parity[DigitAt(ADigits, 0)]);
        break;
    case TEanUpcKind::UpcA: WriteEan(writer, ADigits.left(6), ADigits.mid(6), "OOOOOO"); break;
    case TEanUpcKind::UpcE: {
        const int system = DigitAt(ADigits, 0);
        if (system > 1) {
            AError = QStringLiteral("UPC-E hat das Zahlensystem 0 oder 1, nicht %1").arg(system);
            return false;
        }
        const char *parity = CUpcEParity[DigitAt(ADigits, 7)];
        writer.Guard("101");
        for (int i = 0; i < 6; ++i) {
            const bool even = (parity[i] == 'E') != (system == 1);
            writer.Digit(DigitAt(ADigits, 1 + i), even ? 'E' : 'O');
        }
        writer.Guard("010101");
        break;
    }
    }
    return true;
}

QList<QRectF> EanUpcDarkAreas(const TEanUpcModules &AModules, const QList<QRectF> &AReference)
{
    const qsizetype width = AModules.Modules.size();
    QHash<int, std::pair<double, double>> profile; // element: top and height of its bars
    QList<QRectF> addOn;
    for (const QRectF &dark : AReference) {
        const qsizetype column = qRound(dark.left());
        if (column >= width)
            addOn.append(dark);
        else if (column >= 0)
            profile.insert(AModules.Elements.at(column), {dark.top(), dark.height()});
    }
    QList<QRectF> areas;
    for (qsizetype start = 0; start < width;) {
        qsizetype end = start + 1;
        const int element = AModules.Elements.at(start);
        while (end < width && AModules.Elements.at(end) == element &&
               AModules.Modules.at(end) == AModules.Modules.at(start))
            ++end;
        if (AModules.Modules.at(start) == u'1') {
            const auto it = profile.constFind(element);
            // Every guard and digit has bars in any symbol of its kind; a reference without them is another kind.
            if (it == profile.constEnd())
                throw EBadgoraError(QStringLiteral("EAN/UPC: die Vorlage der Balkenhöhen passt nicht zum Symbol."));
            areas.append(QRectF(double(start), it->first, double(end - start), it->second));
        }
        start = end;
    }
    return areas + addOn;
}
