/*
 * Turns simulator data into the XML text of the answers. Begin starts each document and leaves
 * RequestResponse open, so the function that called it has to write the rest and the closing tag.
 * User lists go through AppendUser, which walks cSimUserElements and hands the values to a TWriter
 * holding the target string and the style; the other answers look the same in both styles. Texts
 * pass through AppendEscaped, but element names are written as they are. No state survives a call.
 */
#include "TSimAnswers.h"

namespace {

// About the size of one written user; reserving it keeps a page to one allocation.
constexpr qsizetype cUserChars = 2600;

// The result points into the table's string literals, so nothing is copied and it stays valid for
// the whole run.
QLatin1String NameOf(const TSimElement &AElement)
{
    return QLatin1String(AElement.Name.data(), qsizetype(AElement.Name.size()));
}

void Open(QString &AOut, QLatin1String AName)
{
    AOut += QLatin1Char('<') + AName + QLatin1Char('>');
}

void Close(QString &AOut, QLatin1String AName)
{
    AOut += QLatin1String("</") + AName + QLatin1Char('>');
}

// Writes both tags even around an empty text, as in <Title></Title>; the short form comes only
// from TWriter.
void AppendText(QString &AOut, QLatin1String AName, QStringView AText)
{
    Open(AOut, AName);
    TSimAnswers::AppendEscaped(AOut, AText);
    Close(AOut, AName);
}

void AppendInteger(QString &AOut, QLatin1String AName, qint32 AValue)
{
    Open(AOut, AName);
    AOut += QString::number(AValue);
    Close(AOut, AName);
}

// What a real SALTO server writes for a user without an expiry, and for a user without a key.
const QString cNoExpiry = QStringLiteral("2000-01-01T00:00:00");
const QString cNoRomCode = QStringLiteral("00000000000000");

// SALTO writes the end of a day as 24:00 of that day.
QString EndOfDay(const QString &ADate)
{
    // The whole suffix must match: 2024-05-31T23:59:59 becomes 2024-05-31T24:00:00, while an empty
    // text or one ending at another time comes back unchanged.
    static const QString lastSecond = QStringLiteral("T23:59:59");
    if (!ADate.endsWith(lastSecond))
        return ADate;
    return ADate.left(ADate.size() - lastSecond.size()) + QStringLiteral("T24:00:00");
}

// Appends elements in one answer style: the real one differs only in how values and empty elements look.
struct TWriter {
    // Refers to the caller's string, so code may append through the writer and to that string in
    // turn and the output keeps its order.
    QString &Out;
    bool bReal = false;

    void Empty(QLatin1String AName) { Out += QLatin1Char('<') + AName + QLatin1String("/>"); }
    void Text(QLatin1String AName, QStringView AText)
    {
        // An empty value becomes a single <Name/> in the real style; the classic style keeps the
        // start and end tag.
        if (bReal && AText.isEmpty())
            Empty(AName);
        else
            AppendText(Out, AName, AText);
    }
    void EndDate(QLatin1String AName, const QString &ADate) { Text(AName, bReal ? EndOfDay(ADate) : ADate); }
    void Period(QLatin1String AName, const TSimPeriod &APeriod)
    {
        Open(Out, AName);
        Text(QLatin1String("StartDate"), APeriod.StartDate);
        EndDate(QLatin1String("EndDate"), APeriod.EndDate);
        Close(Out, AName);
    }
    // Opens a list element; false when it was written as an empty element and needs no closing.
    bool OpenList(QLatin1String AName, qsizetype ACount)
    {
        // Only an empty list in the real style ends here. The caller must then skip its Close, or
        // a stray end tag would follow; a classic empty list still returns true and gets both
        // tags.
        if (bReal && ACount == 0) {
            Empty(AName);
            return false;
        }
        Open(Out, AName);
        return true;
    }
    void Permissions(QLatin1String AListName, QLatin1String AItemName, QLatin1String ATargetName,
                     const QString &AExtUserID, const QList<TSimPermission> &APermissions)
    {
        if (!OpenList(AListName, APermissions.size()))
            return;
        for (const TSimPermission &permission : APermissions) {
            Open(Out, AItemName);
            // Permissions do not hold their user's ID, so it is passed in and repeated in each
            // item.
            Text(QLatin1String("ExtUserID"), AExtUserID);
            Text(ATargetName, permission.TargetID);
            AppendInteger(Out, QLatin1String("TimezoneTableID"), permission.iTimezoneTableID);
            AppendInteger(Out, QLatin1String("UsePeriod"), permission.iUsePeriod);
            Period(QLatin1String("Period"), permission.Period);
            Close(Out, AItemName);
        }
        Close(Out, AListName);
    }
};

void Begin(QString &AOut, const QString &ARequestName)
{
    AOut += QLatin1String("<RequestResponse><RequestName>");
    TSimAnswers::AppendEscaped(AOut, ARequestName);
    AOut += QLatin1String("</RequestName>");
}

} // namespace

// Copies the runs between special characters in one piece instead of character by character.
// Quotes are left alone, so the result fits element text but not attribute values.
void TSimAnswers::AppendEscaped(QString &AOut, QStringView AText)
{
    qsizetype done = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        QLatin1String entity;
        switch (AText[i].unicode()) {
        case '&': entity = QLatin1String("&amp;"); break;
        case '<': entity = QLatin1String("&lt;"); break;
        case '>': entity = QLatin1String("&gt;"); break;
        // This continues the for loop, not the switch: an ordinary character stays in the pending
        // run that starts at done.
        default: continue;
        }
        // For A&B<C the first stop is at index 1: it appends A and &amp; and sets done to 2. The
        // stop at index 3 appends B and &lt;, and the append after the loop adds C.
        AOut += AText.mid(done, i - done);
        AOut += entity;
        done = i + 1;
    }
    AOut += AText.mid(done);
}

// Writes one user in table order, whatever order the fields were filled in. Doors, zones and
// groups that the shape leaves out produce no element at all, unlike an empty list that was asked
// for.
void TSimAnswers::AppendUser(QString &AOut, const TSimUser &AUser, const TSimListShape &AShape)
{
    TWriter out{AOut, AShape.Style == TSimStyle::Real};
    AOut += QLatin1String("<SaltoDBUser>");
    for (int i = 0; i < int(cSimUserElements.size()); ++i) {
        const TSimElement &element = cSimUserElements[std::size_t(i)];
        const QLatin1String name = NameOf(element);
        switch (element.Kind) {
        case TSimKind::Text:
            // Classic texts go out as stored. The real style replaces an empty ROM code and
            // upper-cases a stored one, and it lets UserExpiration.Enabled decide the expiry: with
            // 0 the stored date is ignored, otherwise it is written with its end of day converted.
            if (!out.bReal)
                AppendText(AOut, name, AUser.Text(i));
            else if (i == TSimUser::cCurrentROMCode || i == TSimUser::cAutoKeyEditROMCode)
                out.Text(name, AUser.Text(i).isEmpty() ? cNoRomCode : AUser.Text(i).toUpper());
            else if (i == TSimUser::cUserExpiration)
                out.Text(name, AUser.Integer(TSimUser::cUserExpirationEnabled) == 0 ? cNoExpiry
                                                                                     : EndOfDay(AUser.Text(i)));
            else
                out.Text(name, AUser.Text(i));
            // Real servers name the user's partition right after the user; the simulator knows only the default.
            if (out.bReal && i == TSimUser::cExtUserID)
                out.Empty(QLatin1String("ExtPartitionID"));
            break;
        case TSimKind::Integer: AppendInteger(AOut, name, AUser.Integer(i)); break;
        case TSimKind::Period: out.Period(name, AUser.KeyPeriod); break;
        case TSimKind::AuthorizationCodes:
            // When this is false the empty element is already in the output, so leaving the switch
            // is all that remains.
            if (!out.OpenList(name, AUser.AuthorizationCodes.size()))
                break;
            for (const QString &code : AUser.AuthorizationCodes)
                out.Text(QLatin1String("AuthorizationCode"), code);
            Close(AOut, name);
            break;
        case TSimKind::Doors:
            if (AShape.bDoors)
                out.Permissions(name, QLatin1String("SaltoDB.AccessPermission.User_Door"), QLatin1String("ExtDoorID"),
                                AUser.ExtUserID(), AUser.Doors);
            break;
        case TSimKind::Zones:
            if (AShape.bZones)
                out.Permissions(name, QLatin1String("SaltoDB.AccessPermission.User_Zone"), QLatin1String("ExtZoneID"),
                                AUser.ExtUserID(), AUser.Zones);
            break;
        case TSimKind::Groups:
            // bGroups has to be tested first, because OpenList writes to the output as soon as it
            // is called.
            if (!AShape.bGroups || !out.OpenList(name, AUser.Groups.size()))
                break;
            for (const TSimMembership &membership : AUser.Groups) {
                Open(AOut, QLatin1String("SaltoDB.Membership.User_Group"));
                out.Text(QLatin1String("ExtUserID"), AUser.ExtUserID());
                out.Text(QLatin1String("ExtGroupID"), membership.ExtGroupID);
                AppendInteger(AOut, QLatin1String("UsePeriod"), membership.iUsePeriod);
                out.Period(QLatin1String("Period"), membership.Period);
                Close(AOut, QLatin1String("SaltoDB.Membership.User_Group"));
            }
            Close(AOut, name);
            break;
        }
    }
    AOut += QLatin1String("</SaltoDBUser>");
}

// AFirst must point to ACount users lying one after another; with a count of 0 it is never read.
// AEof comes from the caller, since one page cannot tell whether more users follow.
QString TSimAnswers::UserList(const TSimUser *AFirst, qsizetype ACount, bool AEof, const TSimListShape &AShape)
{
    QString out;
    // A page of 75 users reserves 256 + 75 * 2600 = 195256 characters. This is no limit: longer
    // users just make the string grow.
    out.reserve(256 + ACount * cUserChars);
    Begin(out, QStringLiteral("SaltoDBUserList.Read"));
    out += QLatin1String("<Params><SaltoDBUserList>");
    for (qsizetype i = 0; i < ACount; ++i)
        AppendUser(out, AFirst[i], AShape);
    out += QLatin1String("</SaltoDBUserList><EOF>") + QLatin1Char(AEof ? '1' : '0') +
           QLatin1String("</EOF></Params></RequestResponse>");
    return out;
}

QString TSimAnswers::Empty(const QString &ARequestName)
{
    QString out;
    Begin(out, ARequestName);
    out += QLatin1String("<Params/></RequestResponse>");
    return out;
}

// The blocks keep the order of the list, and Hex is written as given without a check of its
// length. An empty list still yields the BlockBinaryDataList tags.
QString TSimAnswers::MifareKeyData(const QString &AExtUserID, const QList<TBlock> &ABlocks)
{
    QString out;
    out.reserve(256 + ABlocks.size() * 120);
    Begin(out, QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData"));
    out += QLatin1String("<Params>");
    AppendText(out, QLatin1String("ExtUserID"), AExtUserID);
    out += QLatin1String("<MifareBinaryData><BlockBinaryDataList>");
    for (const TBlock &block : ABlocks) {
        out += QLatin1String("<BlockBinaryData>");
        AppendText(out, QLatin1String("BinaryData"), block.Hex);
        AppendInteger(out, QLatin1String("SectorID"), block.iSector);
        AppendInteger(out, QLatin1String("BlockID"), block.iBlock);
        out += QLatin1String("</BlockBinaryData>");
    }
    out += QLatin1String("</BlockBinaryDataList></MifareBinaryData></Params></RequestResponse>");
    return out;
}

// Shares its request name with MifareKeyData; the client tells them apart by the element after
// ExtUserID, here one text instead of a list of blocks.
QString TSimAnswers::DesfireKeyData(const QString &AExtUserID, const QString &AHex)
{
    QString out;
    out.reserve(256 + AHex.size());
    Begin(out, QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData"));
    out += QLatin1String("<Params>");
    AppendText(out, QLatin1String("ExtUserID"), AExtUserID);
    AppendText(out, QLatin1String("DesfireBinaryData"), AHex);
    out += QLatin1String("</Params></RequestResponse>");
    return out;
}

QString TSimAnswers::Rows(const QString &AEntity, const QList<TRow> &ARows, bool AEof)
{
    QString out;
    Begin(out, QStringLiteral("Dataset.GetRows"));
    out += QLatin1String("<Params>");
    AppendText(out, QLatin1String("DBEntityName"), AEntity);
    out += QLatin1String("<RowList>");
    for (const TRow &row : ARows) {
        out += QLatin1String("<Row>");
        // A row is a list of pairs, not a map, so its fields keep their order and a repeated name
        // is written again.
        for (const auto &field : row) {
            // Field names are QStrings, which Open does not take, so the tags are built here. The
            // names are not escaped and must be valid element names; only the value is.
            out += QLatin1Char('<') + field.first + QLatin1Char('>');
            AppendEscaped(out, field.second);
            out += QLatin1String("</") + field.first + QLatin1Char('>');
        }
        out += QLatin1String("</Row>");
    }
    out += QLatin1String("</RowList><EOF>") + QLatin1Char(AEof ? '1' : '0') +
           QLatin1String("</EOF></Params></RequestResponse>");
    return out;
}

// The Exception element takes the place of Params, so an answer carries one or the other.
QString TSimAnswers::Exception(const QString &ARequestName, int ACode, const QString &AMessage)
{
    QString out;
    Begin(out, ARequestName);
    out += QLatin1String("<Exception><Code>") + QString::number(ACode) + QLatin1String("</Code>");
    AppendText(out, QLatin1String("Message"), AMessage);
    out += QLatin1String("</Exception></RequestResponse>");
    return out;
}
