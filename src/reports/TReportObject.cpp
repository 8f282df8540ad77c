#include "reports/TReportObject.h"

#include "reports/UReportUnits.h"

#include <algorithm>
#include <cmath>

namespace {

const QString CMemoText = QStringLiteral("Memo.Text");

bool IsBandName(const QString &AClassName)
{
    static const QStringList names = {
        QStringLiteral("TfrxReportTitle"), QStringLiteral("TfrxReportSummary"), QStringLiteral("TfrxPageHeader"),
        QStringLiteral("TfrxPageFooter"), QStringLiteral("TfrxHeader"), QStringLiteral("TfrxFooter"),
        QStringLiteral("TfrxMasterData"), QStringLiteral("TfrxDetailData"), QStringLiteral("TfrxSubdetailData"),
        QStringLiteral("TfrxGroupHeader"), QStringLiteral("TfrxGroupFooter"), QStringLiteral("TfrxColumnHeader"),
        QStringLiteral("TfrxColumnFooter"), QStringLiteral("TfrxChild"), QStringLiteral("TfrxOverlay")};
    return names.contains(AClassName);
}

} // namespace

TReportObject::TReportObject(const QString &AClassName) : FClassName(AClassName) {}

TReportObject::TKind TReportObject::Kind() const
{
    if (FClassName == QStringLiteral("TfrxReport"))
        return TKind::Report;
    if (FClassName == QStringLiteral("TfrxReportPage"))
        return TKind::Page;
    if (FClassName == QStringLiteral("TfrxReportTitle"))
        return TKind::ReportTitle;
    if (FClassName == QStringLiteral("TfrxPageHeader"))
        return TKind::PageHeader;
    if (FClassName == QStringLiteral("TfrxMasterData"))
        return TKind::MasterData;
    if (FClassName == QStringLiteral("TfrxPageFooter"))
        return TKind::PageFooter;
    if (IsBandName(FClassName))
        return TKind::OtherBand;
    if (FClassName == QStringLiteral("TfrxMemoView"))
        return TKind::Memo;
    if (FClassName == QStringLiteral("TfrxPictureView"))
        return TKind::Picture;
    if (FClassName == QStringLiteral("TfrxLineView"))
        return TKind::Line;
    if (FClassName == QStringLiteral("TfrxShapeView"))
        return TKind::Shape;
    if (FClassName == QStringLiteral("TfrxBarcodeView") || FClassName == QStringLiteral("TfrxBarcode2DView"))
        return TKind::Barcode;
    if (FClassName == QStringLiteral("Datasets") || FClassName == QStringLiteral("Variables")
        || FClassName == QStringLiteral("item") || FClassName == CMemoText)
        return TKind::Container;
    return TKind::Unknown;
}

bool TReportObject::IsBand() const
{
    switch (Kind()) {
    case TKind::ReportTitle:
    case TKind::PageHeader:
    case TKind::MasterData:
    case TKind::PageFooter:
    case TKind::OtherBand:
        return true;
    default:
        return false;
    }
}

bool TReportObject::IsView() const
{
    switch (Kind()) {
    case TKind::Memo:
    case TKind::Picture:
    case TKind::Line:
    case TKind::Shape:
    case TKind::Barcode:
    case TKind::Unknown:
        return true;
    default:
        return false;
    }
}

bool TReportObject::HasAttribute(const QString &AName) const
{
    for (const TAttribute &attribute : FAttributes)
        if (attribute.first == AName)
            return true;
    return false;
}

QString TReportObject::Attribute(const QString &AName, const QString &ADefault) const
{
    for (const TAttribute &attribute : FAttributes)
        if (attribute.first == AName)
            return attribute.second;
    return ADefault;
}

void TReportObject::SetAttribute(const QString &AName, const QString &AValue)
{
    for (TAttribute &attribute : FAttributes)
        if (attribute.first == AName) {
            attribute.second = AValue;
            return;
        }
    FAttributes.append({AName, AValue});
}

void TReportObject::RemoveAttribute(const QString &AName)
{
    FAttributes.removeIf([&AName](const TAttribute &AAttribute) { return AAttribute.first == AName; });
}

const TReportObject *TReportObject::Child(const QString &AClassName) const
{
    for (const TReportObject &child : FChildren)
        if (child.FClassName == AClassName)
            return &child;
    return nullptr;
}

TReportObject *TReportObject::Child(const QString &AClassName)
{
    for (TReportObject &child : FChildren)
        if (child.FClassName == AClassName)
            return &child;
    return nullptr;
}

QList<const TReportObject *> TReportObject::Objects() const
{
    QList<const TReportObject *> result;
    for (const TReportObject &child : FChildren)
        if (child.IsBand() || child.IsView())
            result.append(&child);
    return result;
}

void TReportObject::SetGeometry(double ALeft, double ATop, double AWidth, double AHeight)
{
    SetNumber(QStringLiteral("Left"), ALeft);
    SetNumber(QStringLiteral("Top"), ATop);
    SetNumber(QStringLiteral("Width"), AWidth);
    SetNumber(QStringLiteral("Height"), AHeight);
}

double TReportObject::Number(const QString &AName, double ADefault) const
{
    double value = ADefault;
    return ReportParseNumber(Attribute(AName), value) ? value : ADefault;
}

void TReportObject::SetNumber(const QString &AName, double AValue)
{
    // An unchanged value keeps its original spelling ("12,5" stays as written).
    double current = 0;
    if (ReportParseNumber(Attribute(AName), current) && current == AValue)
        return;
    SetAttribute(AName, ReportFormatNumber(AValue));
}

qint64 TReportObject::Integer(const QString &AName, qint64 ADefault) const
{
    bool ok = false;
    const qint64 value = Attribute(AName).trimmed().toLongLong(&ok);
    if (ok)
        return value;
    double number = 0;
    if (!ReportParseNumber(Attribute(AName), number) || !std::isfinite(number))
        return ADefault;
    // Rounding a number beyond the 64-bit range is undefined; such a value is cut to the range.
    constexpr double cLimit = 9.2233720368547748e18; // 2^63 - 1024, the largest double below 2^63
    return qRound64(std::clamp(number, -cLimit, cLimit));
}

bool TReportObject::Flag(const QString &AName, bool ADefault) const
{
    const QString value = Attribute(AName).trimmed();
    if (value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (value.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
        return false;
    return ADefault;
}

void TReportObject::SetFlag(const QString &AName, bool AValue)
{
    if (HasAttribute(AName) && Flag(AName, !AValue) == AValue)
        return;
    SetAttribute(AName, AValue ? QStringLiteral("True") : QStringLiteral("False"));
}

TReportObject::TOrientation TReportObject::Orientation() const
{
    return Attribute(QStringLiteral("Orientation")) == QStringLiteral("poLandscape") ? TOrientation::Landscape
                                                                                   : TOrientation::Portrait;
}

void TReportObject::SetOrientation(TOrientation AValue)
{
    SetAttribute(QStringLiteral("Orientation"),
                 AValue == TOrientation::Landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
}

QString TReportObject::DataSetName() const
{
    const QString name = Attribute(QStringLiteral("DataSetName"));
    return name.isEmpty() ? Attribute(QStringLiteral("DataSet")) : name;
}

QString TReportObject::Text() const
{
    if (HasAttribute(QStringLiteral("Text")))
        return Attribute(QStringLiteral("Text"));
    if (HasAttribute(CMemoText))
        return Attribute(CMemoText);
    if (const TReportObject *memo = Child(CMemoText))
        return memo->HasAttribute(QStringLiteral("Text")) ? memo->Attribute(QStringLiteral("Text")) : memo->InnerText();
    return QString();
}

void TReportObject::SetText(const QString &AText)
{
    // Written back where the file keeps it, so the file's own style survives.
    if (HasAttribute(QStringLiteral("Text")))
        SetAttribute(QStringLiteral("Text"), AText);
    else if (HasAttribute(CMemoText))
        SetAttribute(CMemoText, AText);
    else if (TReportObject *memo = Child(CMemoText)) {
        if (memo->HasAttribute(QStringLiteral("Text")))
            memo->SetAttribute(QStringLiteral("Text"), AText);
        else
            memo->SetInnerText(AText);
    } else
        SetAttribute(QStringLiteral("Text"), AText);
}

TReportObject::THAlign TReportObject::HAlign() const
{
    const QString value = Attribute(QStringLiteral("HAlign"));
    if (value == QStringLiteral("haRight"))
        return THAlign::Right;
    if (value == QStringLiteral("haCenter"))
        return THAlign::Center;
    if (value == QStringLiteral("haBlock"))
        return THAlign::Block;
    return THAlign::Left;
}

void TReportObject::SetHAlign(THAlign AValue)
{
    static const QString names[] = {QStringLiteral("haLeft"), QStringLiteral("haRight"), QStringLiteral("haCenter"),
                                    QStringLiteral("haBlock")};
    if (HAlign() != AValue || !HasAttribute(QStringLiteral("HAlign")))
        SetAttribute(QStringLiteral("HAlign"), names[static_cast<int>(AValue)]);
}

TReportObject::TVAlign TReportObject::VAlign() const
{
    const QString value = Attribute(QStringLiteral("VAlign"));
    if (value == QStringLiteral("vaBottom"))
        return TVAlign::Bottom;
    if (value == QStringLiteral("vaCenter"))
        return TVAlign::Center;
    return TVAlign::Top;
}

int TReportObject::FrameTyp() const
{
    QString value = Attribute(QStringLiteral("Frame.Typ")).trimmed();
    bool ok = false;
    const int bits = value.toInt(&ok);
    if (ok)
        return bits;
    value.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    int result = 0;
    for (const QString &token : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString side = token.trimmed();
        if (side == QStringLiteral("ftLeft"))
            result |= ftLeft;
        else if (side == QStringLiteral("ftRight"))
            result |= ftRight;
        else if (side == QStringLiteral("ftTop"))
            result |= ftTop;
        else if (side == QStringLiteral("ftBottom"))
            result |= ftBottom;
    }
    return result;
}

qint64 TReportObject::FillColor() const
{
    if (HasAttribute(QStringLiteral("Fill.BackColor")))
        return Integer(QStringLiteral("Fill.BackColor"), ReportColorNone);
    return Integer(QStringLiteral("Color"), ReportColorNone);
}

QByteArray TReportObject::PictureData() const
{
    return QByteArray::fromHex(Attribute(QStringLiteral("Picture.PropData")).toLatin1());
}

QByteArray TReportObject::PictureImage() const
{
    const QByteArray data = PictureData();
    if (data.isEmpty())
        return data;
    const int length = static_cast<unsigned char>(data.at(0));
    if (length < 2 || length > 63 || data.size() <= length || data.at(1) != 'T')
        return data;
    for (int i = 1; i <= length; ++i) {
        const char c = data.at(i);
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return data;
    }
    return data.mid(length + 1);
}

void TReportObject::SetPictureData(const QByteArray &AData)
{
    SetAttribute(QStringLiteral("Picture.PropData"), QString::fromLatin1(AData.toHex().toUpper()));
}

TReportObject::TShapeKind TReportObject::ShapeKind() const
{
    const QString value = Attribute(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
    if (value == QStringLiteral("skRectangle"))
        return TShapeKind::Rectangle;
    if (value == QStringLiteral("skRoundRectangle"))
        return TShapeKind::RoundRectangle;
    if (value == QStringLiteral("skEllipse"))
        return TShapeKind::Ellipse;
    return TShapeKind::Other;
}
