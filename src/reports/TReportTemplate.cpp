/*
 * Turns the XML bytes of a report template into a tree of TReportObject and back, keeping beside
 * each decoded value the bytes it was written with. Loading strips or converts the byte order mark
 * and encoding, notes the declaration and line breaks, parses without expanding entities, limits
 * the nesting depth, gathers hints about the code page and only then builds the tree recursively.
 * Saving reuses the noted mark, declaration and line breaks, and writes the kept bytes where a
 * value still has them. Datasets and variables are looked up in child elements first and, where
 * such an element is absent, in the binary property stream of older files.
 */
#include "reports/TReportTemplate.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UCodePage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <pugixml.hpp>

#include <algorithm>

namespace {

const QString cItem = QStringLiteral("item");
// Reading, copying and saving a template recurse once per element level; real templates are a few
// levels deep (report, page, band, view, font). Deeper files are refused rather than overflow the stack.
constexpr int cMaxLevels = 100;
const QString cVariables = QStringLiteral("Variables");
// Written when the file had no declaration, or when it was UTF-16 or UTF-32 and its own
// declaration no longer fits the UTF-8 output.
const QByteArray cDefaultDeclaration =
    QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");

QString FromUtf8(const pugi::char_t *AText)
{
    return QString::fromUtf8(AText);
}

// The file name as error messages show it; FromXml can be given bytes with an empty name.
QString Shown(const QString &AFileName)
{
    return AFileName.isEmpty() ? QStringLiteral("(ohne Namen)") : QDir::toNativeSeparators(AFileName);
}

// A category item has a name that starts with a blank.
bool IsCategory(const TReportObject &AItem)
{
    return AItem.Attribute(QStringLiteral("Name")).startsWith(QLatin1Char(' '));
}

// The element levels below ANode, counted without recursion; stops early once past cMaxLevels.
class TLevelCounter : public pugi::xml_tree_walker {
public:
    // depth() is 0 for the children of the traversed node, hence the + 1: with report, page, band
    // and view, the view gives 3. Text nodes count as a level too. Returning false ends the walk
    // with iLevels at cMaxLevels + 1, which is what FromXml tests for.
    bool for_each(pugi::xml_node &) override
    {
        iLevels = std::max(iLevels, depth() + 1);
        return iLevels <= cMaxLevels;
    }
    int iLevels = 0;
};

// The cast matters: where char is signed, bytes from 0x80 on are negative and would pass as ASCII.
bool IsAscii(const char *AText)
{
    for (const char *c = AText; *c; ++c)
        if (static_cast<unsigned char>(*c) >= 0x80)
            return false;
    return true;
}

// Stateless makes a sequence cut off at the end an error, instead of holding it back for a next
// call. Pure ASCII passes as well.
bool IsUtf8(QByteArrayView ABytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(ABytes); // decodes on conversion
    Q_UNUSED(text);
    return !decoder.hasError();
}

// The code page behind a Windows font charset number; empty for DEFAULT_CHARSET and unknown numbers.
QByteArray CharsetCodePage(int ACharset)
{
    switch (ACharset) {
    case 0: return QByteArrayLiteral("windows-1252");
    case 128: return QByteArrayLiteral("Shift_JIS");
    case 129: return QByteArrayLiteral("windows-949");
    case 134: return QByteArrayLiteral("GBK");
    case 136: return QByteArrayLiteral("Big5");
    case 161: return QByteArrayLiteral("windows-1253");
    case 162: return QByteArrayLiteral("windows-1254");
    case 163: return QByteArrayLiteral("windows-1258");
    case 177: return QByteArrayLiteral("windows-1255");
    case 178: return QByteArrayLiteral("windows-1256");
    case 186: return QByteArrayLiteral("windows-1257");
    case 204: return QByteArrayLiteral("windows-1251");
    case 222: return QByteArrayLiteral("windows-874");
    case 238: return QByteArrayLiteral("windows-1250");
    default: return QByteArray();
    }
}

// An element without the attribute gives an empty name, which lets FromNode go on with the code
// page of the enclosing element. The fallback value 1 names no code page either.
QByteArray NodeCodePage(const pugi::xml_node &ANode)
{
    const pugi::xml_attribute charset = ANode.attribute("Font.Charset");
    return charset ? CharsetCodePage(charset.as_int(1)) : QByteArray();
}

// The code page that the letters of a text in UTF-8 suggest for the same writer's non-UTF-8 values.
QByteArray ScriptCodePage(const QString &AText)
{
    static const QString centralEuropean = QStringLiteral("ąćęłńśźżĄĆĘŁŃŚŹŻőűŐŰřěčšžťďňůŘĚČŠŽŤĎŇŮĺľĹĽ");
    static const QString turkish = QStringLiteral("ğışĞİŞ");
    // The first telling letter decides and the rest is not looked at. "Łódź" gives windows-1250 at
    // its first letter; "Größe" holds no letter from these groups and gives an empty name.
    for (const QChar c : AText) {
        const char16_t u = c.unicode();
        if (u >= 0x0400 && u <= 0x04FF)
            return QByteArrayLiteral("windows-1251");
        if (u >= 0x0370 && u <= 0x03FF)
            return QByteArrayLiteral("windows-1253");
        if (u >= 0x4E00 && u <= 0x9FFF)
            return QByteArrayLiteral("GBK");
        if (u >= 0xAC00 && u <= 0xD7AF)
            return QByteArrayLiteral("windows-949");
        if (centralEuropean.contains(c))
            return QByteArrayLiteral("windows-1250");
        if (turkish.contains(c))
            return QByteArrayLiteral("windows-1254");
    }
    return QByteArray();
}

// What the whole file says about the code page of values that are not UTF-8.
struct TCodePageHints {
    QByteArray Declared; // a single-byte code page named in the XML declaration: every value is in it
    QByteArray Report;   // the font charset most views name
    QByteArray Script;   // the script of the file's UTF-8 texts
};

// Makes two tallies in one walk: elements by the code page of their font charset, and UTF-8 values
// by the script of their letters. pugixml starts the walk at the children, so the attributes of
// the traversed node itself are not counted.
class THintCollector : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node &ANode) override
    {
        if (ANode.type() == pugi::node_element) {
            const QByteArray codePage = NodeCodePage(ANode);
            if (!codePage.isEmpty())
                ++FCharsets[codePage];
            for (const pugi::xml_attribute &attribute : ANode.attributes())
                Look(attribute.value());
        } else if (ANode.type() == pugi::node_pcdata)
            Look(ANode.value());
        return true;
    }
    QByteArray MostNamedCharset() const { return MostCounted(FCharsets); }
    QByteArray MostUsedScript() const { return MostCounted(FScripts); }

private:
    // Only a strictly greater count replaces the best one, so on a tie the entry the hash yields
    // first stays. An empty tally gives an empty name, which DecodedBytes passes over.
    static QByteArray MostCounted(const QHash<QByteArray, int> &ACounts)
    {
        QByteArray best;
        int count = 0;
        for (auto it = ACounts.cbegin(); it != ACounts.cend(); ++it)
            if (it.value() > count) {
                best = it.key();
                count = it.value();
            }
        return best;
    }
    // ASCII tells nothing about the script. Values that are not UTF-8 are left out because their
    // letters are unknown until the code page is, and that is what this tally helps to find.
    void Look(const char *AValue)
    {
        if (IsAscii(AValue) || !IsUtf8(QByteArrayView(AValue)))
            return;
        const QByteArray script = ScriptCodePage(QString::fromUtf8(AValue));
        if (!script.isEmpty())
            ++FScripts[script];
    }
    QHash<QByteArray, int> FCharsets;
    QHash<QByteArray, int> FScripts;
};

// True when ACodePage reads ABytes without undefined bytes (which ICU gives as C1 controls).
bool Decoded(const QByteArray &ACodePage, QByteArrayView ABytes, QString &AText)
{
    // AText may already be overwritten when this returns false; DecodedBytes relies on the next
    // attempt filling it again. Byte 0x81, for example, is undefined in windows-1252, comes back
    // as U+0081 and is rejected.
    if (!DecodeCodePage(ACodePage, ABytes, AText))
        return false;
    for (const QChar c : std::as_const(AText))
        if ((c.unicode() >= 0x80 && c.unicode() <= 0x9F) || c == QChar::ReplacementCharacter)
            return false;
    return true;
}

// Values are UTF-8 as the file declares, unless their bytes are not: then the writer's code page, best
// guessed from the view's font charset, the report's charsets, the script of its other texts, else 1252.
QString DecodedBytes(QByteArrayView ABytes, const TCodePageHints &AHints, const QByteArray &AElementCodePage)
{
    QString text;
    // A declared code page goes before the UTF-8 test because its bytes can also happen to be
    // valid UTF-8: C3 A4 is "Ã¤" in windows-1252 but would be read as "ä".
    if (!AHints.Declared.isEmpty() && Decoded(AHints.Declared, ABytes, text))
        return text;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = utf8(ABytes);
    if (!utf8.hasError())
        return text;
    // The nearest hint goes first, and the order changes the result: the single byte E9 is no
    // valid UTF-8 and becomes "é" for an element with charset 238, but "й" for one with charset
    // 204.
    for (const QByteArray &codePage : {AElementCodePage, AHints.Report, AHints.Script})
        if (!codePage.isEmpty() && Decoded(codePage, ABytes, text))
            return text;
    // The last resort is taken without the check for undefined bytes.
    DecodeCodePage(QByteArrayLiteral("windows-1252"), ABytes, text);
    return text;
}

// Expands the five named entities and numeric character references; anything else stays as written.
QString Unescaped(const QString &AText)
{
    if (!AText.contains(QLatin1Char('&')))
        return AText;
    QString result;
    result.reserve(AText.size());
    qsizetype i = 0;
    while (i < AText.size()) {
        const QChar c = AText.at(i);
        const qsizetype end = c == QLatin1Char('&') ? AText.indexOf(QLatin1Char(';'), i) : -1;
        // An ampersand whose semicolon is missing or more than 12 characters away is plain text.
        // The longest useful reference, "&#x10FFFF;", has its semicolon 9 characters on, so the
        // limit cuts off none of normal length.
        if (end < 0 || end - i > 12) {
            result += c;
            ++i;
            continue;
        }
        // For "&#x41;" at i = 0, end is 5 and the name is "#x41"; its digits "41" read as
        // hexadecimal give "A", and i moves on to 6.
        const QStringView name = QStringView(AText).mid(i + 1, end - i - 1);
        char32_t code = 0;
        if (name == u"amp")
            code = '&';
        else if (name == u"lt")
            code = '<';
        else if (name == u"gt")
            code = '>';
        else if (name == u"quot")
            code = '"';
        else if (name == u"apos")
            code = '\'';
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint number = name.startsWith(u"#x") || name.startsWith(u"#X") ? name.mid(2).toUInt(&ok, 16)
                                                                                 : name.mid(1).toUInt(&ok, 10);
            // Zero, numbers beyond U+10FFFF and unreadable digits leave code at 0, which below
            // means that the reference stays as written.
            if (ok && number > 0 && number <= 0x10FFFF)
                code = number;
        }
        // Only the ampersand is copied here; the following characters pass through the loop one by
        // one, so "A & B; C" comes out unchanged.
        if (code == 0) {
            result += c;
            ++i;
            continue;
        }
        // fromUcs4 makes a surrogate pair of a code above U+FFFF, which one QChar could not hold.
        result += QString::fromUcs4(&code, 1);
        // Going on behind the semicolon keeps the result from being expanded twice: "&amp;lt;"
        // becomes "&lt;" and not "<".
        i = end + 1;
    }
    return result;
}

// XML reads a line break written as it is in a value as a blank, and one in a text as a plain LF.
QString AttributeValue(QString AText)
{
    // The pair CR LF goes first so that it gives one blank instead of two. Expansion comes last: a
    // line break written as "&#10;" is meant as one and must not be turned into a blank.
    AText.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    for (QChar &c : AText)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\t'))
            c = QLatin1Char(' ');
    return Unescaped(AText);
}

QString TextValue(QString AText)
{
    // CR LF is replaced before single CRs, or each pair would become two line breaks. References
    // are expanded afterwards, so a "&#13;" keeps its CR.
    AText.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Unescaped(AText);
}

// A value from a single-quoted attribute may hold a double quote, which the writer's quotes cannot.
QByteArray Written(const char *AValue)
{
    // Ampersands need no treatment: the parser did not expand entities, so they are still in the
    // form the file used.
    return QByteArray(AValue).replace('"', "&quot;");
}

// Converts an element and, recursively, its children. The depth must have been checked before, as
// FromXml does. An element's own font charset takes the place of the inherited code page for
// itself and everything below it.
TReportObject FromNode(const pugi::xml_node &ANode, const TCodePageHints &AHints, const QByteArray &AInheritedCodePage)
{
    QByteArray codePage = NodeCodePage(ANode);
    if (codePage.isEmpty())
        codePage = AInheritedCodePage;
    TReportObject object(FromUtf8(ANode.name()));
    for (const pugi::xml_attribute &attribute : ANode.attributes()) {
        const char *value = attribute.value();
        // ASCII values skip the guessing, which only matters for bytes from 0x80 on.
        const QString text = IsAscii(value) ? QString::fromLatin1(value)
                                            : DecodedBytes(QByteArrayView(value), AHints, codePage);
        // Stores two forms: the decoded value for readers, and the original bytes for Write, so
        // that saving an untouched value does not depend on the code page having been guessed
        // right.
        object.AddAttributeAsWritten(FromUtf8(attribute.name()), AttributeValue(text), Written(value));
    }
    QString text;
    QByteArray written;
    bool bCData = false;
    // Text pieces before, between and after child elements are joined into one inner text, which
    // Write puts in front of the children.
    for (const pugi::xml_node &child : ANode.children()) {
        if (child.type() == pugi::node_element)
            object.Children().append(FromNode(child, AHints, codePage));
        else if (child.type() == pugi::node_pcdata) {
            text += TextValue(DecodedBytes(QByteArrayView(child.value()), AHints, codePage));
            written += child.value();
        } else if (child.type() == pugi::node_cdata) {
            // An ampersand in a CDATA section is a plain character, so nothing is expanded here
            // and line breaks stay as they are.
            text += DecodedBytes(QByteArrayView(child.value()), AHints, codePage);
            bCData = true;
        }
    }
    // The section's markers are not kept, so its raw bytes could not be written back as ordinary
    // text. One CDATA piece therefore makes the whole inner text go without written bytes, to be
    // escaped on saving.
    if (bCData)
        object.SetInnerText(text);
    else if (!written.isEmpty())
        object.SetInnerTextAsWritten(text, written);
    return object;
}

// Written as the report engine writes: two blanks per level, attributes on the element's line, "/>" for an
// element without content.
void Write(const TReportObject &AObject, int ALevel, bool AAsciiOnly, const QByteArray &ALineBreak, QByteArray &AXml)
{
    // An empty line break means that the element stands on one line with its surroundings, so it
    // gets no indent; otherwise level 2, for example, gives four blanks.
    const QByteArray indent(ALineBreak.isEmpty() ? 0 : 2 * ALevel, ' ');
    const QByteArray name = AObject.ClassName().toUtf8();
    AXml += indent + '<' + name;
    const QList<TReportObject::TAttribute> &attributes = AObject.Attributes();
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const std::optional<QByteArray> &written = AObject.WrittenAttribute(i);
        AXml += ' ' + attributes.at(i).first.toUtf8() + "=\"";
        // Kept bytes go out unchanged, even when they are not UTF-8. Only values without them are
        // escaped anew.
        AXml += written ? *written : TReportObject::EscapedAttribute(attributes.at(i).second, AAsciiOnly);
        AXml += '"';
    }
    if (AObject.InnerText().isEmpty() && AObject.Children().isEmpty()) {
        AXml += "/>" + ALineBreak;
        return;
    }
    AXml += '>';
    if (!AObject.InnerText().isEmpty()) {
        const std::optional<QByteArray> &written = AObject.WrittenInnerText();
        AXml += written ? *written : TReportObject::EscapedText(AObject.InnerText(), AAsciiOnly);
    }
    if (!AObject.Children().isEmpty()) {
        // Beside a text, line breaks and blanks would become part of it: such children go on one line.
        const bool mixed = !AObject.InnerText().isEmpty() || ALineBreak.isEmpty();
        AXml += mixed ? QByteArray() : ALineBreak;
        // The empty line break passed down makes all deeper levels mixed as well, so a whole
        // subtree beside a text stays on one line and no blanks get into that text.
        for (const TReportObject &child : AObject.Children())
            Write(child, mixed ? 0 : ALevel + 1, AAsciiOnly, mixed ? QByteArray() : ALineBreak, AXml);
        AXml += mixed ? QByteArray() : indent;
    }
    // The element's own line break follows its end tag even when its content was mixed, because
    // only the inside must stay free of added blanks.
    AXml += "</" + name + '>' + ALineBreak;
}

// Takes the name between single or double quotes and gives an empty one when the declaration names
// no encoding. Latin-1 maps each byte to one character, so no declaration can fail to decode here.
QByteArray DeclaredEncoding(const QByteArray &ADeclaration)
{
    static const QRegularExpression encoding(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']*)[\"']"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(ADeclaration));
    return match.hasMatch() ? match.captured(1).trimmed().toLatin1() : QByteArray();
}

// Older files keep datasets and variables in the report's "PropData": a Delphi property stream whose
// properties "Datasets" and "Variables" are lists of texts such as ' DataSet="x" DataSetName="y"'.
const QString cPropData = QStringLiteral("PropData");

// Each number is the type byte that precedes a value in the stream, so the numbers must not
// change.
enum TDelphiValue : char { vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaExtended = 5, vaString = 6,
                           vaIdent = 7, vaFalse = 8, vaTrue = 9, vaBinary = 10, vaSet = 11, vaLString = 12, vaNil = 13,
                           vaCollection = 14, vaSingle = 15, vaCurrency = 16, vaDate = 17, vaWString = 18, vaInt64 = 19,
                           vaUTF8String = 20, vaDouble = 21 };

// A cursor over the bytes of a property stream. It keeps only a reference, so the bytes must
// outlive it. Reads are checked against the end of the data; after SkipValue fails, the position
// may lie in the middle of a value and reading must stop.
class TDelphiStream {
public:
    explicit TDelphiStream(const QByteArray &AData) : FData(AData) {}
    bool AtEnd() const { return FiPos >= FData.size(); }
    qsizetype Pos() const { return FiPos; }
    // One length byte and then that many bytes: 04 4E 61 6D 65 is "Name" and moves the position by
    // 5. The cast to uchar keeps lengths from 128 on positive. A zero byte reads as an empty text,
    // which sets and property lists use as their end mark; on failure the position does not move.
    bool ReadShortString(QByteArray &AText)
    {
        if (!Has(1))
            return false;
        const int length = static_cast<uchar>(FData.at(FiPos));
        if (!Has(1 + length))
            return false;
        AText = FData.mid(FiPos + 1, length);
        FiPos += 1 + length;
        return true;
    }
    // Skips one value; the texts inside it (also inside lists) are appended to ATexts.
    bool SkipValue(QList<QByteArray> &ATexts, int ALevel = 0)
    {
        // Lists and collections call this method again for their contents; the limit keeps damaged
        // data from overflowing the stack.
        if (!Has(1) || ALevel > 20)
            return false;
        const char type = FData.at(FiPos++);
        switch (type) {
        case vaNull: case vaFalse: case vaTrue: case vaNil: return true;
        case vaInt8: return Skip(1);
        case vaInt16: return Skip(2);
        case vaInt32: case vaSingle: return Skip(4);
        case vaExtended: return Skip(10);
        case vaCurrency: case vaDate: case vaInt64: case vaDouble: return Skip(8);
        case vaString: case vaIdent: {
            QByteArray text;
            if (!ReadShortString(text))
                return false;
            // Identifiers have the same layout as short strings but are no texts, so they are
            // passed over without being collected.
            if (type == vaString)
                ATexts.append(text);
            return true;
        }
        case vaLString: case vaUTF8String: case vaBinary: case vaWString: {
            if (!Has(4))
                return false;
            // The count is unsigned and is widened before it is doubled, so no count can overflow.
            // For vaWString it counts UTF-16 units: a count of 3 covers 6 bytes. Has then refuses
            // lengths that run past the data.
            const quint32 count = qFromLittleEndian<quint32>(FData.constData() + FiPos);
            const qint64 bytes = type == vaWString ? 2 * qint64(count) : qint64(count);
            FiPos += 4;
            if (!Has(bytes))
                return false;
            if (type == vaLString || type == vaUTF8String)
                ATexts.append(FData.mid(FiPos, bytes));
            else if (type == vaWString)
                ATexts.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(FData.constData() + FiPos), count).toUtf8());
            FiPos += bytes;
            return true;
        }
        // A set is a row of names closed by an empty one.
        case vaSet: {
            QByteArray name;
            do {
                if (!ReadShortString(name))
                    return false;
            } while (!name.isEmpty());
            return true;
        }
        // The elements run up to a zero byte, which the final Skip consumes; it fails when the
        // data ends before that byte.
        case vaList:
            while (Has(1) && FData.at(FiPos) != vaNull)
                if (!SkipValue(ATexts, ALevel + 1))
                    return false;
            return Skip(1);
        case vaCollection:
            // An item may start with an integer, followed by a vaList byte and pairs of property
            // name and value. A zero byte ends the pairs, and another one after the last item ends
            // the collection.
            while (Has(1) && FData.at(FiPos) != vaNull) {
                const char item = FData.at(FiPos);
                if ((item == vaInt8 || item == vaInt16 || item == vaInt32) && !SkipValue(ATexts, ALevel + 1))
                    return false;
                if (!Has(1) || FData.at(FiPos++) != vaList)
                    return false;
                QByteArray property;
                // A property name starts with its length byte, so a zero here cannot be a name and
                // marks the end of the item.
                while (Has(1) && FData.at(FiPos) != vaNull)
                    if (!ReadShortString(property) || !SkipValue(ATexts, ALevel + 1))
                        return false;
                if (!Skip(1))
                    return false;
            }
            return Skip(1);
        default:
            return false;
        }
    }

private:
    bool Has(qint64 ABytes) const { return ABytes >= 0 && FiPos + ABytes <= FData.size(); }
    bool Skip(qint64 ABytes)
    {
        if (!Has(ABytes))
            return false;
        FiPos += ABytes;
        return true;
    }
    const QByteArray &FData;
    qsizetype FiPos = 0;
};

// One property with the place of its value: iBegin is the offset of the type byte and iEnd the
// first offset behind the value, so ClearVariables can cut out exactly that range.
struct TStreamProperty {
    QByteArray Name;
    qsizetype iBegin = 0; // of the value
    qsizetype iEnd = 0;
    QList<QByteArray> Texts;
};

// The properties of a stream; stops at the first one it cannot read.
QList<TStreamProperty> StreamProperties(const QByteArray &AData)
{
    QList<TStreamProperty> properties;
    TDelphiStream stream(AData);
    while (!stream.AtEnd()) {
        TStreamProperty property;
        // An empty name is the zero byte that closes the property list. Properties read before a
        // break are still returned.
        if (!stream.ReadShortString(property.Name) || property.Name.isEmpty())
            break;
        property.iBegin = stream.Pos();
        if (!stream.SkipValue(property.Texts))
            break;
        property.iEnd = stream.Pos();
        properties.append(property);
    }
    return properties;
}

// The items of the list property AName as attribute lists, decoded like the file's own values.
QList<TReportObject> PropDataItems(const TReportObject &ARoot, const QByteArray &AName, const QByteArray &ACodePage)
{
    QList<TReportObject> items;
    // The attribute holds the stream as hexadecimal digits.
    const QByteArray data = QByteArray::fromHex(ARoot.Attribute(cPropData).toLatin1());
    // The text ' DataSet="x" DataSetName="y"' gives two matches, DataSet with x and DataSetName
    // with y. Blanks inside the quotes stay, so a category keeps the leading blank that marks it.
    static const QRegularExpression attribute(QStringLiteral("([^\\s=\"]+)=\"([^\"]*)\""));
    TCodePageHints hints;
    // Set as a hint and not as a declared code page, so texts that are valid UTF-8 are still read
    // as such.
    hints.Report = ACodePage;
    for (const TStreamProperty &property : StreamProperties(data)) {
        if (property.Name != AName)
            continue;
        for (const QByteArray &text : property.Texts) {
            TReportObject item(cItem);
            QRegularExpressionMatchIterator it = attribute.globalMatch(DecodedBytes(QByteArrayView(text), hints, QByteArray()));
            while (it.hasNext()) {
                const QRegularExpressionMatch match = it.next();
                // References are expanded only after the text has been split; an expanded "&quot;"
                // would otherwise end its value too early.
                item.SetAttribute(match.captured(1), Unescaped(match.captured(2)));
            }
            items.append(item);
        }
    }
    return items;
}

} // namespace

TReportTemplate::TReportTemplate() : FRoot(QStringLiteral("TfrxReport")) {}

TReportTemplate TReportTemplate::Load(const QString &AFileName)
{
    QFile file(AFileName);
    // Tested before opening so that a missing file gets its own message; a folder ends up here as
    // well.
    if (!QFileInfo(AFileName).isFile())
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" wurde nicht gefunden.").arg(Shown(AFileName)));
    if (!file.open(QIODevice::ReadOnly))
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" kann nicht gelesen werden: %2")
                                .arg(Shown(AFileName), file.errorString()));
    return FromXml(file.readAll(), AFileName);
}

// AFileName serves the error messages only. Each failed check throws, so a caller never gets a
// half-read template.
TReportTemplate TReportTemplate::FromXml(const QByteArray &AXml, const QString &AFileName)
{
    TReportTemplate report;
    QByteArray xml = AXml;
    bool bDeclarationReplaced = false;
    if (xml.startsWith("\xEF\xBB\xBF")) {
        report.FbByteOrderMark = true;
        xml.remove(0, 3);
    } else if (const std::optional<QStringConverter::Encoding> wide = QStringConverter::encodingForData(xml)) {
        // A file in UTF-16 or UTF-32 is read as its text; it is saved as UTF-8 with a fitting declaration.
        if (*wide != QStringConverter::Utf8) {
            QStringDecoder decoder(*wide);
            xml = QString(decoder(xml)).toUtf8();
            // A mark that survives the conversion would fail the test for "<" below.
            if (xml.startsWith("\xEF\xBB\xBF"))
                xml.remove(0, 3);
            // The file's own declaration names the wide encoding, so it is not kept and ToXml
            // writes the default one.
            bDeclarationReplaced = true;
        }
    }
    qsizetype start = 0;
    while (start < xml.size() && QChar::isSpace(static_cast<uchar>(xml.at(start))))
        ++start;
    if (start >= xml.size() || xml.at(start) != '<')
        throw EBadgoraError(QStringLiteral("Die Datei \"%1\" ist keine Berichtsvorlage (kein XML-Dokument).")
                                .arg(Shown(AFileName)));
    if (xml.mid(start, 5) == "<?xml") {
        const qsizetype end = xml.indexOf("?>", start);
        // The declaration is kept byte for byte, including its "?>", and written back the same way
        // by ToXml.
        if (end > 0 && !bDeclarationReplaced)
            report.FDeclaration = xml.mid(start, end + 2 - start);
    }
    // The first line break decides for the whole output; a file without one is saved with LF.
    const qsizetype lineEnd = xml.indexOf('\n');
    report.FbCrLf = lineEnd > 0 && xml.at(lineEnd - 1) == '\r';
    TCodePageHints hints;
    // Without a declaration, with UTF-8 or with an unknown name, Declared stays empty and the
    // hints are collected further down instead.
    const QByteArray declared = DeclaredEncoding(report.FDeclaration).toLower();
    if (!declared.isEmpty() && declared != "utf-8" && declared != "utf8" && CodePageKnown(declared))
        hints.Declared = report.FDeclaredCodePage = declared;

    // Parsed without entity expansion, line-break or blank normalisation, and without decoding: every
    // value keeps the bytes it was written with, whatever code page they are in.
    pugi::xml_document document;
    // encoding_utf8 keeps pugixml from choosing an encoding itself and converting the bytes. With
    // parse_cdata as the only option, comments and texts of nothing but blanks do not enter the
    // tree, so the indentation of the file does not turn into inner text.
    const pugi::xml_parse_result result = document.load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                                                               pugi::parse_cdata, pugi::encoding_utf8);
    if (!result)
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" ist beschädigt (%2 bei Zeichen %3).")
                                .arg(Shown(AFileName), FromUtf8(result.description()))
                                .arg(static_cast<qint64>(result.offset)));
    const pugi::xml_node root = document.document_element();
    if (QLatin1String(root.name()) != QLatin1String("TfrxReport"))
        throw EBadgoraError(QStringLiteral("Die Datei \"%1\" ist keine Berichtsvorlage (Wurzelelement \"%2\" statt \"TfrxReport\").")
                                .arg(Shown(AFileName), FromUtf8(root.name())));
    // Must come before FromNode, which recurses; the pugixml walk does not and can measure any
    // depth.
    TLevelCounter levels;
    pugi::xml_node(root).traverse(levels);
    if (levels.iLevels > cMaxLevels)
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" ist beschädigt (mehr als %2 Ebenen ineinander).")
                                .arg(Shown(AFileName))
                                .arg(cMaxLevels));
    if (hints.Declared.isEmpty()) {
        THintCollector collector;
        pugi::xml_node(root).traverse(collector);
        hints.Report = collector.MostNamedCharset();
        hints.Script = collector.MostUsedScript();
    }
    report.FRoot = FromNode(root, hints, QByteArray());
    // Kept for ListItems, which decodes the texts in "PropData" only when they are asked for. The
    // order of preference is the same as in DecodedBytes.
    report.FCodePage = !hints.Declared.isEmpty() ? hints.Declared : !hints.Report.isEmpty() ? hints.Report : hints.Script;
    return report;
}

QByteArray TReportTemplate::ToXml() const
{
    QByteArray xml;
    if (FbByteOrderMark)
        xml += "\xEF\xBB\xBF";
    xml += FDeclaration.isEmpty() ? cDefaultDeclaration : FDeclaration;
    const QByteArray lineBreak = FbCrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    xml += lineBreak;
    // A declared code page other than UTF-8 asks for ASCII only in newly escaped values, since
    // UTF-8 bytes would be misread under that declaration.
    Write(FRoot, 0, !FDeclaredCodePage.isEmpty(), lineBreak, xml);
    return xml;
}

void TReportTemplate::Save(const QString &AFileName) const
{
    // Through a temporary file, so a failing disk leaves the old template whole instead of half a new one.
    QSaveFile file(AFileName);
    const QByteArray xml = ToXml();
    // The order matters: commit replaces the old file and is reached only after all bytes were
    // written. If a step fails, QSaveFile drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw EBadgoraError(QStringLiteral("Die Berichtsvorlage \"%1\" kann nicht gespeichert werden: %2")
                                .arg(Shown(AFileName), file.errorString()));
}

// The pointers lead into the tree and hold only until the root's list of children changes or the
// template goes away.
QList<const TReportObject *> TReportTemplate::Pages() const
{
    QList<const TReportObject *> pages;
    for (const TReportObject &child : FRoot.Children())
        if (child.Kind() == TReportObject::TKind::Page)
            pages.append(&child);
    return pages;
}

// AIndex counts pages only, because index++ runs just for them: with the children Datasets,
// Variables, Page, Page, index 1 is the fourth child. An index outside the range gives a null
// pointer.
TReportObject *TReportTemplate::Page(int AIndex)
{
    int index = 0;
    for (TReportObject &child : FRoot.Children())
        if (child.Kind() == TReportObject::TKind::Page && index++ == AIndex)
            return &child;
    return nullptr;
}

// An element of that name wins even when it has no items; "PropData" is read only when there is no
// such element.
QList<TReportObject> TReportTemplate::ListItems(const QString &AElement) const
{
    if (const TReportObject *element = FRoot.Child(AElement)) {
        QList<TReportObject> items;
        for (const TReportObject &item : element->Children())
            if (item.ClassName() == cItem)
                items.append(item);
        return items;
    }
    return PropDataItems(FRoot, AElement.toLatin1(), FCodePage);
}

QList<TReportTemplate::TDataset> TReportTemplate::Datasets() const
{
    QList<TDataset> datasets;
    for (const TReportObject &item : ListItems(QStringLiteral("Datasets")))
        datasets.append({item.Attribute(QStringLiteral("DataSet")), item.Attribute(QStringLiteral("DataSetName"))});
    return datasets;
}

// The items form a flat list in which a category applies to the variables after it, up to the next
// category. The items " Kunde", "Ort" and "Land" give Ort and Land in the category "Kunde";
// variables before the first category get an empty one.
QList<TReportTemplate::TVariable> TReportTemplate::Variables() const
{
    QList<TVariable> variables;
    QString category;
    for (const TReportObject &item : ListItems(cVariables)) {
        if (IsCategory(item))
            category = item.Attribute(QStringLiteral("Name")).mid(1);
        else
            variables.append({category, item.Attribute(QStringLiteral("Name")), item.Attribute(QStringLiteral("Value"))});
    }
    return variables;
}

QStringList TReportTemplate::Categories() const
{
    QStringList categories;
    for (const TReportObject &item : ListItems(cVariables))
        if (IsCategory(item))
            categories.append(item.Attribute(QStringLiteral("Name")).mid(1));
    return categories;
}

void TReportTemplate::ClearVariables()
{
    // Only the items are removed; the element itself stays, and with it its place in the file.
    if (TReportObject *element = FRoot.Child(cVariables))
        element->Children().removeIf([](const TReportObject &AItem) { return AItem.ClassName() == cItem; });
    // An older file's variables in "PropData" become an empty list there; the other properties stay.
    const QByteArray data = QByteArray::fromHex(FRoot.Attribute(cPropData).toLatin1());
    for (const TStreamProperty &property : StreamProperties(data))
        if (property.Name == "Variables" && !property.Texts.isEmpty()) {
            // The bytes 01 00 are vaList and its end mark, an empty list. With a value from offset
            // 10 up to 60, the first 10 bytes, these two and everything from offset 60 on are
            // joined. The length 2 must be given, because a plain C string would end at the zero
            // byte.
            const QByteArray cleared = data.left(property.iBegin) + QByteArray("\x01\x00", 2) + data.mid(property.iEnd);
            FRoot.SetAttribute(cPropData, QString::fromLatin1(cleared.toHex().toUpper()));
        }
}

// Creates the element when it is missing, so only methods that change the template may call it.
// The reference holds until the root's list of children changes.
TReportObject &TReportTemplate::VariablesElement()
{
    if (TReportObject *element = FRoot.Child(cVariables))
        return *element;
    // A new element goes before the first page, where the report engine writes it.
    QList<TReportObject> &children = FRoot.Children();
    qsizetype position = children.size();
    for (qsizetype i = 0; i < children.size(); ++i)
        if (children.at(i).Kind() == TReportObject::TKind::Page) {
            position = i;
            break;
        }
    children.insert(position, TReportObject(cVariables));
    return children[position];
}

// Gives the index behind the category's item, where its variables begin, and appends the category
// when it is missing. For the items " A", "x", " B", the category "A" gives 1 and "B" gives 3; "C"
// is appended at index 3 and gives 4. Letter case counts here, unlike for variable names.
qsizetype TReportTemplate::CategoryBegin(const QString &ACategory)
{
    QList<TReportObject> &items = VariablesElement().Children();
    // The category's range: from its item (or the start when there is none) up to the next category.
    if (ACategory.isEmpty())
        return 0;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).ClassName() == cItem && IsCategory(items.at(i)) &&
            items.at(i).Attribute(QStringLiteral("Name")).mid(1) == ACategory)
            return i + 1;
    TReportObject category(cItem);
    category.SetAttribute(QStringLiteral("Name"), QLatin1Char(' ') + ACategory);
    // At the end of the list the new category takes no variables from another one, and its own
    // range starts out empty.
    items.append(category);
    return items.size();
}

// Wanted only for its side effect: an existing category is not added twice, and an empty name adds
// none.
void TReportTemplate::AddCategory(const QString &ACategory)
{
    CategoryBegin(ACategory);
}

void TReportTemplate::SetVariable(const QString &ACategory, const QString &AName, const QString &AValue)
{
    // Must run before the search, since it may append the category that the search then starts
    // behind.
    const qsizetype begin = CategoryBegin(ACategory);
    QList<TReportObject> &items = VariablesElement().Children();
    qsizetype end = begin;
    // Stops at the next category, so a variable of the same name in another category is left
    // alone. With an empty category the range is the part before the first category.
    while (end < items.size() && !(items.at(end).ClassName() == cItem && IsCategory(items.at(end)))) {
        TReportObject &item = items[end];
        if (item.ClassName() == cItem &&
            item.Attribute(QStringLiteral("Name")).compare(AName, Qt::CaseInsensitive) == 0) {
            item.SetAttribute(QStringLiteral("Value"), AValue);
            return;
        }
        ++end;
    }
    TReportObject variable(cItem);
    variable.SetAttribute(QStringLiteral("Name"), AName);
    variable.SetAttribute(QStringLiteral("Value"), AValue);
    // Here end is the end of the category's range, so the new variable becomes its last. For " A",
    // "x", " B", adding "y" to "A" starts at 1, passes "x" and inserts at 2, before " B".
    items.insert(end, variable);
}
