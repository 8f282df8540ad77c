/*
 * Builds the whole answer in one UTF-8 buffer, filled with invented persons. BuildUserListAnswer
 * writes the envelope and calls WriteUser per person, which calls the writers for authorization
 * codes, doors, zones and groups. These writers share two objects by reference: the XML writer
 * with the bytes and the nesting depth, and the random generator with its running state. Adding,
 * removing or moving a draw therefore changes the values drawn after it, for this user and the
 * later ones. Open and Close calls must balance, since the depth alone sets the indentation.
 */
#include "SaltoAnswerSample.h"

#include <QString>

#include <array>
#include <cstdint>

namespace {

// A tiny self-contained generator instead of <random> distributions, whose output differs between
// standard libraries; the sample bytes must not depend on the toolchain.
class SampleRandom
{
public:
    // The state must not be zero, because the shifts and XORs in Below would then give zero
    // forever. A 32-bit seed alters just the low half of the constant, so the high half keeps it
    // nonzero.
    explicit SampleRandom(unsigned ASeed) : FState(0x9E3779B97F4A7C15ull ^ ASeed) {}

    // Uniform in [0, ACount).
    int Below(int ACount)
    {
        // One xorshift step: changing the order or the distances of the shifts changes the whole
        // sequence. ACount must be at least 1, as 0 would divide by zero below.
        FState ^= FState << 13;
        FState ^= FState >> 7;
        FState ^= FState << 17;
        return static_cast<int>(FState % static_cast<std::uint64_t>(ACount));
    }
    // Both ends are included: Between(1, 12) is 1 + Below(12), so 1 to 12. AHigh must not be less
    // than ALow.
    int Between(int ALow, int AHigh) { return ALow + Below(AHigh - ALow + 1); }
    // Below(100) gives 0 to 99, so Chance(30) holds for the 30 values 0 to 29.
    bool Chance(int APercent) { return Below(100) < APercent; }
    template <typename T, std::size_t N> const T &Pick(const std::array<T, N> &AItems)
    {
        // Returns a reference into the caller's array. From a temporary array it is valid until
        // the end of the full expression, which is enough for the KeyRevalidation.UpdatePeriod
        // call in WriteUser.
        return AItems[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

private:
    std::uint64_t FState;
};

// Writes one element per line with two-space indentation and CRLF, as the client's disk copy has.
class IndentedXml
{
public:
    void Open(const char *AName)
    {
        Indent();
        FBytes += '<';
        FBytes += AName;
        FBytes += ">\r\n";
        ++FDepth;
    }
    void Close(const char *AName)
    {
        // The depth drops before indenting, so the closing tag lines up with its opening one. A
        // Close without an Open would make the depth negative.
        --FDepth;
        Indent();
        FBytes += "</";
        FBytes += AName;
        FBytes += ">\r\n";
    }
    void Leaf(const char *AName, const QString &AValue)
    {
        Indent();
        FBytes += '<';
        FBytes += AName;
        FBytes += '>';
        // Ampersands, angle brackets and double quotes in the value become entities; element names
        // are written as given. An empty value still gets its opening and closing tag, on one
        // line.
        FBytes += AValue.toHtmlEscaped().toUtf8();
        FBytes += "</";
        FBytes += AName;
        FBytes += ">\r\n";
    }
    void Leaf(const char *AName, int AValue) { Leaf(AName, QString::number(AValue)); }
    void Reserve(qsizetype ABytes) { FBytes.reserve(ABytes); }
    QByteArray Take() { return std::move(FBytes); }

private:
    void Indent() { FBytes.append(2 * FDepth, ' '); }

    QByteArray FBytes;
    int FDepth = 0;
};

QString Timestamp(int AYear, int AMonth, int ADay)
{
    // Zero-padded to a fixed width: 2026, 1, 31 gives 2026-01-31T00:00:00. The numbers are not
    // checked, so the caller must pass a real date.
    return QString::asprintf("%04d-%02d-%02dT00:00:00", AYear, AMonth, ADay);
}

QString RandomDate(SampleRandom &ARandom, int AFirstYear, int ALastYear)
{
    // The day stops at 28 so that it exists in whichever month is drawn, February included.
    return Timestamp(ARandom.Between(AFirstYear, ALastYear), ARandom.Between(1, 12), ARandom.Between(1, 28));
}

QString RandomRomCode(SampleRandom &ARandom)
{
    QString code;
    for (int i = 0; i < 14; ++i)
        code += QLatin1Char("0123456789ABCDEF"[ARandom.Below(16)]);
    return code;
}

void WritePeriod(IndentedXml &AXml, const char *AName, SampleRandom &ARandom)
{
    AXml.Open(AName);
    // The latest start is in 2025 and the earliest end in 2026, so a period ends after it starts
    // without a comparison.
    AXml.Leaf("StartDate", RandomDate(ARandom, 2024, 2025));
    AXml.Leaf("EndDate", RandomDate(ARandom, 2026, 2028));
    AXml.Close(AName);
}

void WriteAuthorizationCodes(IndentedXml &AXml, SampleRandom &ARandom)
{
    AXml.Open("AuthorizationCodeList");
    // With a count of 0 the list element is still written, with nothing between its tags.
    const int count = ARandom.Between(0, 2);
    for (int i = 0; i < count; ++i)
        AXml.Leaf("AuthorizationCode", QString::number(ARandom.Between(100000, 999999)));
    AXml.Close("AuthorizationCodeList");
}

void WriteDoorPermissions(IndentedXml &AXml, const QString &AUserId, SampleRandom &ARandom)
{
    AXml.Open("SaltoDB.AccessPermissionList.User_Door");
    const int count = ARandom.Between(2, 5);
    for (int i = 0; i < count; ++i) {
        AXml.Open("SaltoDB.AccessPermission.User_Door");
        AXml.Leaf("ExtUserID", AUserId);
        // Padded to three digits: 7 becomes T007. The draws are independent, so a user can get the
        // same door twice.
        AXml.Leaf("ExtDoorID", QStringLiteral("T%1").arg(ARandom.Between(1, 240), 3, 10, QLatin1Char('0')));
        AXml.Leaf("TimezoneTableID", ARandom.Between(1, 4));
        const int usePeriod = ARandom.Chance(30) ? 1 : 0;
        AXml.Leaf("UsePeriod", usePeriod);
        // The period is written whatever UsePeriod says, so the entries all have the same
        // elements.
        WritePeriod(AXml, "Period", ARandom);
        AXml.Close("SaltoDB.AccessPermission.User_Door");
    }
    AXml.Close("SaltoDB.AccessPermissionList.User_Door");
}

void WriteZonePermissions(IndentedXml &AXml, const QString &AUserId, SampleRandom &ARandom)
{
    AXml.Open("SaltoDB.AccessPermissionList.User_Zone");
    const int count = ARandom.Between(0, 2);
    for (int i = 0; i < count; ++i) {
        AXml.Open("SaltoDB.AccessPermission.User_Zone");
        AXml.Leaf("ExtUserID", AUserId);
        AXml.Leaf("ExtZoneID", QStringLiteral("Z%1").arg(ARandom.Between(1, 20), 2, 10, QLatin1Char('0')));
        AXml.Leaf("TimezoneTableID", ARandom.Between(1, 4));
        AXml.Leaf("UsePeriod", ARandom.Chance(30) ? 1 : 0);
        WritePeriod(AXml, "Period", ARandom);
        AXml.Close("SaltoDB.AccessPermission.User_Zone");
    }
    AXml.Close("SaltoDB.AccessPermissionList.User_Zone");
}

void WriteGroupMemberships(IndentedXml &AXml, const QString &AUserId, SampleRandom &ARandom)
{
    AXml.Open("SaltoDB.MembershipList.User_Group");
    const int count = ARandom.Between(1, 3);
    for (int i = 0; i < count; ++i) {
        AXml.Open("SaltoDB.Membership.User_Group");
        AXml.Leaf("ExtUserID", AUserId);
        AXml.Leaf("ExtGroupID", QStringLiteral("G%1").arg(ARandom.Between(1, 30), 2, 10, QLatin1Char('0')));
        AXml.Leaf("UsePeriod", ARandom.Chance(20) ? 1 : 0);
        WritePeriod(AXml, "Period", ARandom);
        AXml.Close("SaltoDB.Membership.User_Group");
    }
    AXml.Close("SaltoDB.MembershipList.User_Group");
}

void WriteUser(IndentedXml &AXml, int AIndex, SampleRandom &ARandom)
{
    // Umlauts and ß on purpose: the decoding path of each library has to handle multi-byte UTF-8.
    static const std::array<QString, 12> firstNames = {
        QStringLiteral("Jürgen"), QStringLiteral("Anna"),   QStringLiteral("Björn"),  QStringLiteral("Sabine"),
        QStringLiteral("Günther"), QStringLiteral("Lena"),  QStringLiteral("Jörg"),   QStringLiteral("Katharina"),
        QStringLiteral("Thomas"), QStringLiteral("Dörte"),  QStringLiteral("Michael"), QStringLiteral("Ute")};
    static const std::array<QString, 12> lastNames = {
        QStringLiteral("Müller"),  QStringLiteral("Schmidt"), QStringLiteral("Schröder"), QStringLiteral("Weiß"),
        QStringLiteral("Köhler"),  QStringLiteral("Becker"),  QStringLiteral("Groß"),     QStringLiteral("Hoffmann"),
        QStringLiteral("Jäger"),   QStringLiteral("Wagner"),  QStringLiteral("Bäcker"),   QStringLiteral("Fischer")};
    static const std::array<QString, 5> titles = {QString(), QString(), QStringLiteral("Dr."),
                                                  QStringLiteral("Prof. Dr."), QStringLiteral("Dipl.-Ing.")};
    // An ampersand in a department name makes the parsers resolve an entity, as real data does.
    static const std::array<QString, 5> departments = {QStringLiteral("Verwaltung"), QStringLiteral("Forschung & Entwicklung"),
                                                       QStringLiteral("Lager"), QStringLiteral("Geschäftsführung"),
                                                       QStringLiteral("Haustechnik")};
    static const std::array<QString, 4> buildings = {QStringLiteral("Gebäude A"), QStringLiteral("Gebäude B"),
                                                     QStringLiteral("Halle 3"), QString()};

    // Steps of 17 keep the ids unique but not consecutive: index 0 gives 100000, index 3 gives
    // 100051.
    const QString userId = QString::number(100000 + 17 * AIndex);
    // These three flags are drawn once up front because several elements depend on each: without a
    // key the ROM code is empty and the key status 0, and without a PIN the code is empty.
    const int keyExists = ARandom.Chance(80) ? 1 : 0;
    const int expirationEnabled = ARandom.Chance(60) ? 1 : 0;
    const int pinEnabled = ARandom.Chance(15) ? 1 : 0;

    AXml.Open("SaltoDBUser");
    AXml.Leaf("ExtUserID", userId);
    AXml.Leaf("Title", ARandom.Pick(titles));
    AXml.Leaf("FirstName", ARandom.Pick(firstNames));
    AXml.Leaf("LastName", ARandom.Pick(lastNames));
    AXml.Leaf("Office", ARandom.Chance(5) ? 1 : 0);
    AXml.Leaf("AuditOpenings", ARandom.Chance(50) ? 1 : 0);
    AXml.Leaf("UseADA", 0);
    AXml.Leaf("UseAntipassback", 0);
    AXml.Leaf("CalendarID", ARandom.Between(0, 2));
    AXml.Leaf("UseLockCalendar", 0);
    AXml.Leaf("GPF1", ARandom.Pick(departments));
    AXml.Leaf("GPF2", QStringLiteral("KST-%1").arg(ARandom.Between(1000, 9999)));
    AXml.Leaf("GPF3", ARandom.Pick(buildings));
    AXml.Leaf("GPF4", ARandom.Chance(30) ? QStringLiteral("Zimmer %1").arg(ARandom.Between(1, 420)) : QString());
    AXml.Leaf("GPF5", QString());
    AXml.Leaf("AutoKeyEdit.ROMCode", QString());
    AXml.Leaf("CurrentROMCode", keyExists ? RandomRomCode(ARandom) : QString());
    AXml.Leaf("UserActivation", RandomDate(ARandom, 2019, 2025));
    AXml.Leaf("UserExpiration.Enabled", expirationEnabled);
    // With expiration off a fixed date is written, so the element is never empty.
    AXml.Leaf("UserExpiration", expirationEnabled ? RandomDate(ARandom, 2026, 2028) : Timestamp(2026, 1, 31));
    AXml.Leaf("KeyExpirationDifferentFromUserExpiration", ARandom.Chance(20) ? 1 : 0);
    AXml.Leaf("KeyRevalidation.UpdatePeriod", ARandom.Pick(std::array<int, 4>{0, 1, 7, 30}));
    AXml.Leaf("KeyRevalidation.UnitOfUpdatePeriod", ARandom.Between(0, 1));
    AXml.Leaf("CurrentKeyExists", keyExists);
    WritePeriod(AXml, "CurrentKeyPeriod", ARandom);
    // The range drawn for an existing key includes 0, so a status of 0 alone does not mean that
    // there is no key.
    AXml.Leaf("CurrentKeyStatus", keyExists ? ARandom.Between(0, 5) : 0);
    AXml.Leaf("PINEnabled", pinEnabled);
    AXml.Leaf("PINCode", pinEnabled ? QString::number(ARandom.Between(1000, 9999)) : QString());
    AXml.Leaf("WiegandCode", ARandom.Chance(10) ? QString::number(ARandom.Between(10000000, 99999999)) : QString());
    AXml.Leaf("IsBanned", ARandom.Chance(5) ? 1 : 0);
    AXml.Leaf("KeyIsCancellableThroughBlacklist", 1);
    AXml.Leaf("LockdownEnabled", 0);
    AXml.Leaf("OverrideLockdown", ARandom.Chance(3) ? 1 : 0);
    AXml.Leaf("OverridePrivacy", ARandom.Chance(3) ? 1 : 0);
    AXml.Leaf("LocationFunctionTimezoneTableID", 1);
    AXml.Leaf("PhoneNumber",
              ARandom.Chance(40) ? QStringLiteral("+49 171 %1").arg(ARandom.Between(1000000, 9999999)) : QString());
    AXml.Leaf("MobileAppType", 0);
    WriteAuthorizationCodes(AXml, ARandom);
    WriteDoorPermissions(AXml, userId, ARandom);
    WriteZonePermissions(AXml, userId, ARandom);
    WriteGroupMemberships(AXml, userId, ARandom);
    AXml.Close("SaltoDBUser");
}

} // namespace

QByteArray BuildUserListAnswer(int AUserCount, unsigned ASeed)
{
    SampleRandom random(ASeed);
    IndentedXml xml;
    // A starting capacity, not a limit: 1,000 users reserve 3,500,512 bytes and the buffer grows
    // if needed. The cast comes before the multiplication, as a 32-bit int product would overflow
    // above 613,566 users.
    xml.Reserve(3500 * static_cast<qsizetype>(AUserCount) + 512);
    xml.Open("RequestResponse");
    xml.Leaf("RequestName", QStringLiteral("SaltoDBUserList.Read"));
    xml.Open("Params");
    xml.Open("SaltoDBUserList");
    for (int i = 0; i < AUserCount; ++i)
        WriteUser(xml, i, random);
    xml.Close("SaltoDBUserList");
    xml.Leaf("EOF", 0);
    xml.Close("Params");
    xml.Close("RequestResponse");
    // The byte-order mark goes in front of the finished bytes; the root element follows directly,
    // without an XML declaration.
    return QByteArray("\xEF\xBB\xBF") + xml.Take();
}
