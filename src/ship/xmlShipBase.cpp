/*
 * Reads and writes SHIP answers through pugixml nodes and turns their texts into integers, dates
 * and ROM codes. The typed wrappers fetch a child by name and create it when it is absent, whereas
 * ReadSaltoUserFields walks a user's children once, sorts them into slots and converts the slots
 * without changing the tree. Both routes share ParseXmlInteger; in the walk, quick paths for plain
 * digits and ISO dates run first and the tolerant parsers take what those refuse. The parsers
 * report failure by returning false, and the readers that must have a value turn that into
 * EXMLReadError.
 */
#include "ship/xmlShipBase.h"

#include "ship/xmlBinaryData.h"
#include "ship/xmlSaltoDBError.h"
#include "ship/xmlSaltoDBUserList.h"

#include <QLocale>

#include <cmath>
#include <cstring>

namespace {

// pugixml hands over its output in pieces, so each call has to append rather than replace.
struct TStringWriter : pugi::xml_writer {
    std::string cText;
    void write(const void *AData, size_t ASize) override { cText.append(static_cast<const char *>(AData), ASize); }
};

} // namespace

bool ParseXmlInteger(const QString &AText, int &AValue)
{
    const QString text = AText.trimmed();
    if (text.isEmpty())
        return false;
    qsizetype i = 0;
    if (text.at(0) == QLatin1Char('+') || text.at(0) == QLatin1Char('-'))
        ++i;
    if (i == text.size())
        return false;
    // Only ASCII digits may follow the optional sign, so "1 2", "0x10" and "1.5" are refused
    // before the conversion.
    for (qsizetype j = i; j < text.size(); ++j) {
        if (text.at(j) < QLatin1Char('0') || text.at(j) > QLatin1Char('9'))
            return false;
    }
    bool ok = false;
    // The digits may still exceed an int: "2147483648" returns false and sets AValue to 0, whereas
    // the early returns above leave AValue untouched.
    AValue = text.toInt(&ok, 10);
    return ok;
}

QString TXMLElement::XML() const
{
    TStringWriter writer;
    FNode.print(writer, "", pugi::format_raw);
    return QString::fromStdString(writer.cText);
}

pugi::xml_node TXMLElement::Child(const char *AName) const
{
    pugi::xml_node parent = FNode; // a handle: copying it is cheap and lets the reader create the child
    pugi::xml_node child = parent.child(AName);
    // Although the method is const, the new element becomes part of the document and shows up in a
    // later XML().
    if (!child)
        child = parent.append_child(AName);
    return child;
}

QString TXMLElement::ChildText(const char *AName) const
{
    return QString::fromUtf8(Child(AName).text().get());
}

int TXMLElement::ChildInteger(const char *AName) const
{
    const QString text = ChildText(AName);
    int value = 0;
    if (!ParseXmlInteger(text, value))
        throw EXMLReadError(QStringLiteral("'%1' ist kein gültiger Integerwert für %2.").arg(text, QString::fromUtf8(AName)));
    return value;
}

void TXMLElement::SetChildText(const char *AName, const QString &AValue) const
{
    // The temporary UTF-8 buffer lives until the end of this statement, which is enough because
    // pugixml copies the text.
    Child(AName).text().set(AValue.toUtf8().constData());
}

void TXMLElement::SetChildInteger(const char *AName, int AValue) const
{
    Child(AName).text().set(AValue);
}

IXMLSaltoDBUserListType IXMLParamsType::SaltoDBUserList() const
{
    return IXMLSaltoDBUserListType(Child("SaltoDBUserList"));
}

IXMLMifareBinaryDataType IXMLParamsType::MifareBinaryData() const
{
    return IXMLMifareBinaryDataType(Child("MifareBinaryData"));
}

IXMLExceptionType IXMLRequestResponseType::Exception() const
{
    return IXMLExceptionType(Child("Exception"));
}

bool ParseSaltoDate(const QString &AText, QDate &ADate)
{
    // Cutting to ten characters drops a time part: "2024-03-05T08:30:00" becomes "2024-03-05". The
    // cut comes before the trim, so leading blanks count towards the ten.
    const QString text = AText.left(10).trimmed();
    if (text.isEmpty())
        return false;
    QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    // The ISO form is tried first so that the system's locale cannot reinterpret it. What the
    // short form accepts depends on the machine, and it takes precedence over dd.MM.yyyy.
    if (!date.isValid())
        date = QLocale::system().toDate(text, QLocale::ShortFormat);
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid()) {
        bool isNumber = false;
        const double days = text.toDouble(&isNumber);
        if (isNumber && days > -693593 && days < 2958466)
            date = QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(days)));
    }
    if (!date.isValid())
        return false;
    ADate = date;
    return true;
}

namespace {

// The children of a user that the person table keeps, as slots of one walk.
enum TUserSlot { sExtUserID, sTitle, sFirstName, sLastName, sGPF1, sGPF2, sGPF3, sGPF4, sGPF5, sCurrentROMCode,
                 sUserActivation, sUserExpirationEnabled, sUserExpiration, sCurrentKeyStatus, sCurrentKeyExists,
                 sIsBanned, sSlotCount };

// Indexed by TUserSlot, so both must keep the same order. The GPF entries must also stay adjacent,
// because their slots are computed as an offset from sGPF1.
const char *const cUserSlotNames[sSlotCount] = {
    "ExtUserID", "Title",          "FirstName",      "LastName",         "GPF1",
    "GPF2",      "GPF3",           "GPF4",           "GPF5",             "CurrentROMCode",
    "UserActivation", "UserExpiration.Enabled", "UserExpiration", "CurrentKeyStatus", "CurrentKeyExists", "IsBanned"};

// The slot of an element name, -1 for the elements the table does not keep.
int UserSlot(const char *AName)
{
    int slot = -1;
    // The first letters only pick a candidate; the comparison at the end decides. "UserName", for
    // instance, gets the candidate sUserExpiration and is then refused. Nodes without a name, such
    // as text, fall to the default.
    switch (AName[0]) {
    case 'E': slot = sExtUserID; break;
    case 'T': slot = sTitle; break;
    case 'F': slot = sFirstName; break;
    case 'L': slot = sLastName; break;
    case 'I': slot = sIsBanned; break;
    case 'G':
        // The tests stop at the first mismatch, so a shorter name is not read past its terminating
        // zero. "GPF3" gives sGPF1 + 2.
        if (AName[1] == 'P' && AName[2] == 'F' && AName[3] >= '1' && AName[3] <= '5')
            slot = sGPF1 + (AName[3] - '1');
        break;
    case 'U':
        // The dot tells "UserExpiration.Enabled" from "UserExpiration", which begins with the same
        // letters.
        if (AName[1] == 's' && AName[2] == 'e' && AName[3] == 'r')
            slot = AName[4] == 'A'                                     ? sUserActivation
                   : std::strncmp(AName + 4, "Expiration.", 11) == 0 ? sUserExpirationEnabled
                                                                       : sUserExpiration;
        break;
    case 'C':
        if (std::strncmp(AName, "CurrentKey", 10) == 0)
            slot = AName[10] == 'S' ? sCurrentKeyStatus : sCurrentKeyExists;
        else
            slot = sCurrentROMCode;
        break;
    default: break;
    }
    return slot >= 0 && std::strcmp(AName, cUserSlotNames[slot]) == 0 ? slot : -1;
}

// A decimal integer of plain digits straight from the text; anything else goes the long way.
int SlotInteger(const char *AText, const char *AName)
{
    int value = 0;
    int digits = 0;
    for (const char *p = AText; *p; ++p, ++digits) {
        // Nine digits cannot overflow an int (at most 999999999). A tenth digit, a sign or a blank
        // sends the text to ParseXmlInteger, which checks the range.
        if (*p < '0' || *p > '9' || digits == 9) {
            digits = -1;
            break;
        }
        value = value * 10 + (*p - '0');
    }
    // An empty text has no digits, so it also goes the long way and ends in the exception.
    if (digits > 0)
        return value;
    const QString text = QString::fromUtf8(AText);
    if (!ParseXmlInteger(text, value))
        throw EXMLReadError(QStringLiteral("'%1' ist kein gültiger Integerwert für %2.").arg(text, QString::fromUtf8(AName)));
    return value;
}

QDate SlotDate(const char *AText, const char *AName)
{
    QDate date;
    // An empty text fails both parsers, so an absent date element throws.
    if (!ParseIsoDatePrefix(AText, date) && !ParseSaltoDate(QString::fromUtf8(AText), date))
        throw EXMLReadError(
            QStringLiteral("'%1' ist kein gültiges Datum für %2.").arg(QString::fromUtf8(AText), QString::fromUtf8(AName)));
    return date;
}

// "UserExpiration.Enabled" 0 (blanks around it allowed): the user never expires. An absent, empty or
// other value leaves the expiry date to be read.
bool NoExpiry(const char *AEnabled)
{
    if (*AEnabled == 0)
        return false;
    if (AEnabled[0] == '0' && AEnabled[1] == 0)
        return true;
    int value = 1;
    // Other spellings of zero, such as " 0 " or "00", count as well; a text that is no integer
    // does not.
    return ParseXmlInteger(QString::fromUtf8(AEnabled), value) && value == 0;
}

} // namespace

bool ParseIsoDatePrefix(const char *AText, QDate &ADate)
{
    for (int i = 0; i < 10; ++i) {
        const char c = AText[i];
        if (i == 4 || i == 7 ? c != '-' : (c < '0' || c > '9'))
            return false; // also ends at the terminating zero of a shorter text
    }
    const auto number = [AText](int AFrom, int ACount) {
        int value = 0;
        for (int i = AFrom; i < AFrom + ACount; ++i)
            value = value * 10 + (AText[i] - '0');
        return value;
    };
    // The digits can still name no real day: "2024-02-30" gives 2024, 2 and 30, which QDate
    // rejects. Text after the tenth character is ignored.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    if (!date.isValid())
        return false;
    ADate = date;
    return true;
}

void ReadSaltoUserFields(const IXMLSaltoDBUserType &AUser, TSaltoUserFields &AFields)
{
    pugi::xml_node nodes[sSlotCount];
    int found = 0;
    for (pugi::xml_node child = AUser.Node().first_child(); child && found < sSlotCount; child = child.next_sibling()) {
        const int slot = UserSlot(child.name());
        // The first of several elements with the same name wins, as with Child(). Counting the
        // filled slots lets the walk stop once all are found.
        if (slot >= 0 && !nodes[slot]) {
            nodes[slot] = child;
            ++found;
        }
    }
    // An absent element reads as the empty text, as the accessors read it. A text parsed into the
    // element itself (parse_embed_pcdata) is its value; otherwise text() finds the text child.
    const auto text = [&nodes](int ASlot) {
        if (!nodes[ASlot])
            return "";
        const char *value = nodes[ASlot].value();
        return *value != 0 ? value : nodes[ASlot].text().get();
    };
    AFields.ExtUserID = QString::fromUtf8(text(sExtUserID));
    AFields.Title = QString::fromUtf8(text(sTitle));
    AFields.FirstName = QString::fromUtf8(text(sFirstName));
    AFields.LastName = QString::fromUtf8(text(sLastName));
    for (int i = 0; i < 5; ++i)
        AFields.GPF[i] = QString::fromUtf8(text(sGPF1 + i));
    AFields.CurrentROMCode = ShipRomCode(QString::fromUtf8(text(sCurrentROMCode)));
    // A user without an expiry carries a placeholder date (2000-01-01) that must not read as an end.
    if (!NoExpiry(text(sUserExpirationEnabled)))
        AFields.UserExpiration = SlotDate(text(sUserExpiration), cUserSlotNames[sUserExpiration]);
    // UserExpiration is not written for a user without an expiry and keeps what the caller passed
    // in. The conversions here throw on absent or unreadable text, and by then the fields above
    // are already overwritten.
    AFields.UserActivation = SlotDate(text(sUserActivation), cUserSlotNames[sUserActivation]);
    AFields.CurrentKeyStatus = SlotInteger(text(sCurrentKeyStatus), cUserSlotNames[sCurrentKeyStatus]);
    // Only 1 means true; any other integer reads as false, as in ChildFlag.
    AFields.CurrentKeyExists = SlotInteger(text(sCurrentKeyExists), cUserSlotNames[sCurrentKeyExists]) == 1;
    AFields.IsBanned = SlotInteger(text(sIsBanned), cUserSlotNames[sIsBanned]) == 1;
}

QString ShipRomCode(const QString &AText)
{
    const QString code = AText.trimmed();
    for (const QChar c : code) {
        // One character other than zero makes it a real code, which is returned untrimmed. Blank
        // text and zeros of any length end in the empty string.
        if (c != QLatin1Char('0'))
            return AText;
    }
    return QString();
}
