/*
 * Gives typed access to a template element whose state is a list of name/value attributes, an
 * inner text and child elements. Beside the attribute values runs a second list with the bytes
 * they were read with, and the setters drop those bytes when a value really changes, so an
 * unedited value can go back as it was. Number(), Flag(), Text() and their kin parse the strings
 * at the time of the call and cache nothing. Kind() derives the element's role from its class
 * name, and IsBand(), IsView() and Objects() build on it.
 */
#include "reports/TReportObject.h"

#include "reports/UReportPicture.h"
#include "reports/UReportUnits.h"

#include <QBuffer>

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// Serves both as an attribute name and as the class name of a child element, the two places
// besides "Text" where a memo's text can be kept.
const QString cMemoText = QStringLiteral("Memo.Text");

// AClassName in lower case.
bool IsBandName(const QString &AClassName)
{
    // Some of these, such as "tfrxreporttitle", also have a kind of their own. Kind() looks in its
    // own table first, so this list decides just for the rest, such as "tfrxfooter".
    static const QStringList names = {
        QStringLiteral("tfrxreporttitle"), QStringLiteral("tfrxreportsummary"), QStringLiteral("tfrxpageheader"),
        QStringLiteral("tfrxpagefooter"), QStringLiteral("tfrxheader"), QStringLiteral("tfrxfooter"),
        QStringLiteral("tfrxmasterdata"), QStringLiteral("tfrxdetaildata"), QStringLiteral("tfrxsubdetaildata"),
        QStringLiteral("tfrxgroupheader"), QStringLiteral("tfrxgroupfooter"), QStringLiteral("tfrxcolumnheader"),
        QStringLiteral("tfrxcolumnfooter"), QStringLiteral("tfrxchild"), QStringLiteral("tfrxoverlay")};
    return names.contains(AClassName);
}

} // namespace

TReportObject::TReportObject(const QString &AClassName) : FClassName(AClassName) {}

TReportObject::TKind TReportObject::Kind() const
{
    // Class names are compared without regard to case: older designers wrote "TfrxBarCodeView", newer ones
    // "TfrxBarcodeView". The system memo and the dot-matrix page, memo and line are drawn as their plain kin.
    static const QHash<QString, TKind> kinds = {
        {QStringLiteral("tfrxreport"), TKind::Report},
        {QStringLiteral("tfrxreportpage"), TKind::Page},
        {QStringLiteral("tfrxdmppage"), TKind::Page},
        {QStringLiteral("tfrxreporttitle"), TKind::ReportTitle},
        {QStringLiteral("tfrxpageheader"), TKind::PageHeader},
        {QStringLiteral("tfrxmasterdata"), TKind::MasterData},
        {QStringLiteral("tfrxpagefooter"), TKind::PageFooter},
        {QStringLiteral("tfrxmemoview"), TKind::Memo},
        {QStringLiteral("tfrxsysmemoview"), TKind::Memo},
        {QStringLiteral("tfrxdmpmemoview"), TKind::Memo},
        {QStringLiteral("tfrxpictureview"), TKind::Picture},
        {QStringLiteral("tfrxlineview"), TKind::Line},
        {QStringLiteral("tfrxdmplineview"), TKind::Line},
        {QStringLiteral("tfrxshapeview"), TKind::Shape},
        {QStringLiteral("tfrxbarcodeview"), TKind::Barcode},
        {QStringLiteral("tfrxbarcode2dview"), TKind::Barcode},
        {QStringLiteral("datasets"), TKind::Container},
        {QStringLiteral("variables"), TKind::Container},
        {QStringLiteral("styles"), TKind::Container},
        {QStringLiteral("item"), TKind::Container},
        {QStringLiteral("memo.text"), TKind::Container}};
    const QString name = FClassName.toLower();
    const auto found = kinds.constFind(name);
    if (found != kinds.constEnd())
        return found.value();
    if (IsBandName(name))
        return TKind::OtherBand;
    // An unrecognised class is not an error: IsView() counts it as a view, so Objects() still
    // lists it.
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

// With duplicate names the first one wins. ADefault stands in for a missing attribute and not for
// an empty one, which gives an empty string.
QString TReportObject::Attribute(const QString &AName, const QString &ADefault) const
{
    for (const TAttribute &attribute : FAttributes)
        if (attribute.first == AName)
            return attribute.second;
    return ADefault;
}

void TReportObject::SetAttribute(const QString &AName, const QString &AValue)
{
    for (qsizetype i = 0; i < FAttributes.size(); ++i)
        if (FAttributes.at(i).first == AName) {
            if (FAttributes.at(i).second != AValue) {
                FAttributes[i].second = AValue;
                // The kept bytes spell the old value; left in place, AttributeAsWritten() would go
                // on returning them after the edit.
                FWrittenValues[i].reset();
            }
            return;
        }
    FAttributes.append({AName, AValue});
    // An empty entry keeps both lists equally long; they are matched by index, so adding to or
    // removing from one needs the same step in the other.
    FWrittenValues.append(std::nullopt);
}

void TReportObject::RemoveAttribute(const QString &AName)
{
    // Runs from the back so that a removal does not shift entries still to be visited. It goes on
    // after a match, so duplicates of the name go too.
    for (qsizetype i = FAttributes.size() - 1; i >= 0; --i)
        if (FAttributes.at(i).first == AName) {
            FAttributes.removeAt(i);
            FWrittenValues.removeAt(i);
        }
}

void TReportObject::SetInnerText(const QString &AText)
{
    if (FInnerText == AText)
        return;
    FInnerText = AText;
    FWrittenInnerText.reset();
}

// Appends without looking for the name, so a name read twice is kept twice and in order;
// Attribute() and SetAttribute() then work on the first of them.
void TReportObject::AddAttributeAsWritten(const QString &AName, const QString &AValue, const QByteArray &AWritten)
{
    FAttributes.append({AName, AValue});
    FWrittenValues.append(AWritten);
}

void TReportObject::SetInnerTextAsWritten(const QString &AText, const QByteArray &AWritten)
{
    FInnerText = AText;
    FWrittenInnerText = AWritten;
}

QByteArray TReportObject::AttributeAsWritten(const QString &AName, bool AAsciiOnly) const
{
    for (qsizetype i = 0; i < FAttributes.size(); ++i)
        if (FAttributes.at(i).first == AName)
            return FWrittenValues.at(i) ? *FWrittenValues.at(i) : EscapedAttribute(FAttributes.at(i).second, AAsciiOnly);
    return QByteArray();
}

namespace {

// The report engine writes line breaks and tabs in values as character references; a reader would turn
// them into blanks otherwise.
QByteArray Escaped(const QString &AValue, bool AAsciiOnly, bool AAttribute)
{
    QByteArray result;
    result.reserve(AValue.size() + 16);
    // Works on whole code points, so a character beyond U+FFFF becomes one reference (U+1F600
    // gives "&#128512;") and not two halves of a surrogate pair.
    const QList<uint> codes = AValue.toUcs4();
    for (const uint code : codes) {
        switch (code) {
        case '&': result += "&amp;"; continue;
        case '<': result += "&lt;"; continue;
        case '>': result += "&gt;"; continue;
        case '\r': result += "&#13;"; continue;
        default: break;
        }
        // A quotation mark would end a value in double quotes but does no harm in text. A line
        // feed likewise becomes "&#10;" in an attribute and stays as it is in text, while a tab is
        // written as "&#09;" in both.
        if (AAttribute && code == '"')
            result += "&quot;";
        else if (code < 0x20 && (AAttribute || code != '\n'))
            result += "&#" + QByteArray::number(code).rightJustified(2, '0') + ';'; // "&#09;" as before
        else if (code < 0x80)
            result += static_cast<char>(code);
        else if (AAsciiOnly)
            result += "&#" + QByteArray::number(code) + ';';
        else
            result += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1).toUtf8();
    }
    return result;
}

} // namespace

QByteArray TReportObject::EscapedAttribute(const QString &AValue, bool AAsciiOnly)
{
    return Escaped(AValue, AAsciiOnly, true);
}

QByteArray TReportObject::EscapedText(const QString &AText, bool AAsciiOnly)
{
    return Escaped(AText, AAsciiOnly, false);
}

bool TReportObject::operator==(const TReportObject &AOther) const
{
    // Lists compare entry by entry, so the same attributes or children in another order make two
    // elements unequal. Children are compared by this same operator, down the whole tree.
    return FClassName == AOther.FClassName && FAttributes == AOther.FAttributes && FInnerText == AOther.FInnerText
        && FChildren == AOther.FChildren;
}

// Looks at direct children and returns the first match. Unlike Kind(), it compares the class name
// with case. The pointer leads into FChildren and is void once that list changes.
const TReportObject *TReportObject::Child(const QString &AClassName) const
{
    for (const TReportObject &child : FChildren)
        if (child.FClassName == AClassName)
            return &child;
    return nullptr;
}

TReportObject *TReportObject::Child(const QString &AClassName)
{
    // Walking the non-const list detaches it from copies that share its data, so a change through
    // the returned pointer stays in this object.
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
    // Tried first because a double holds whole numbers exactly just up to 2^53; a larger integer
    // could lose digits on the way through ReportParseNumber(). A fraction such as "12,5" fails
    // here and is rounded below to 13.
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
    // Passing !AValue as the default makes an unreadable value count as different, so it gets
    // replaced. A readable one keeps its spelling: "true" stays when AValue is true.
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
    // Sets this attribute alone; PaperWidth and PaperHeight stay as they are, so a caller that
    // turns a page has to swap them too.
    SetAttribute(QStringLiteral("Orientation"),
                 AValue == TOrientation::Landscape ? QStringLiteral("poLandscape") : QStringLiteral("poPortrait"));
}

QString TReportObject::DataSetName() const
{
    const QString name = Attribute(QStringLiteral("DataSetName"));
    return name.isEmpty() ? Attribute(QStringLiteral("DataSet")) : name;
}

// Presence decides and not content: an empty "Text" attribute hides a filled "Memo.Text".
// SetText() tests the places in the same order, so what it writes is what this reads back.
QString TReportObject::Text() const
{
    if (HasAttribute(QStringLiteral("Text")))
        return Attribute(QStringLiteral("Text"));
    if (HasAttribute(cMemoText))
        return Attribute(cMemoText);
    if (const TReportObject *memo = Child(cMemoText))
        return memo->HasAttribute(QStringLiteral("Text")) ? memo->Attribute(QStringLiteral("Text")) : memo->InnerText();
    return QString();
}

void TReportObject::SetText(const QString &AText)
{
    // Written back where the file keeps it, so the file's own style survives.
    if (HasAttribute(QStringLiteral("Text")))
        SetAttribute(QStringLiteral("Text"), AText);
    else if (HasAttribute(cMemoText))
        SetAttribute(cMemoText, AText);
    else if (TReportObject *memo = Child(cMemoText)) {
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
    // Indexed by the THAlign value, so the names must follow the order of that enum: Left 0, Right
    // 1, Center 2, Block 3.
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
    // A set is read with or without brackets: "[ftLeft, ftTop]" splits into two names and gives 1
    // | 4 = 5. Unknown names add nothing, and an empty value gives 0.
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
    // Presence decides: an unreadable "Fill.BackColor" gives ReportColorNone and does not fall
    // back to "Color".
    if (HasAttribute(QStringLiteral("Fill.BackColor")))
        return Integer(QStringLiteral("Fill.BackColor"), ReportColorNone);
    return Integer(QStringLiteral("Color"), ReportColorNone);
}

QByteArray TReportObject::PictureData(const QString &AAttribute) const
{
    // fromHex() skips characters that are not hex digits, so blanks or line breaks among the
    // digits do no harm.
    return QByteArray::fromHex(Attribute(AAttribute).toLatin1());
}

QByteArray TReportObject::PictureImage(const QString &AAttribute) const
{
    const QByteArray data = PictureData(AAttribute);
    TReportPictureFormat format = TReportPictureFormat::None;
    const QByteArray file = ReportPictureFile(data, &format);
    if (format != TReportPictureFormat::Emf && format != TReportPictureFormat::Wmf)
        return file;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ReportPictureImage(data).save(&buffer, "PNG");
    return png;
}

void TReportObject::SetPictureData(const QByteArray &AData)
{
    // Two upper-case digits per byte: 0x0A becomes "0A". If the attribute already holds the same
    // digits in upper case, SetAttribute() sees no change and keeps the bytes it was read with.
    SetAttribute(QStringLiteral("Picture.PropData"), QString::fromLatin1(AData.toHex().toUpper()));
}

TReportObject::TShapeKind TReportObject::ShapeKind() const
{
    // A missing "Shape" reads as a rectangle, whereas an empty or unknown one ends as Other.
    const QString value = Attribute(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
    if (value == QStringLiteral("skRectangle"))
        return TShapeKind::Rectangle;
    if (value == QStringLiteral("skRoundRectangle"))
        return TShapeKind::RoundRectangle;
    if (value == QStringLiteral("skEllipse"))
        return TShapeKind::Ellipse;
    return TShapeKind::Other;
}
