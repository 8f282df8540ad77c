/*
 * Parses a request document, picks a handler by the text of RequestName and lets it fill a
 * TSimReply with the answer and a log detail. A handler that rejects its input calls Fail, which
 * puts an Exception in the reply, and returns at once. FUsers is the only data that requests
 * change: cancelling a key and producing key data alter it and then rewrite the state file, while
 * the list and table reads leave it alone. RestoreState belongs before the first request, since an
 * earlier key change would overwrite the saved file. Key bytes are computed from hashes, not
 * stored.
 */
#include "TSaltoSimulator.h"

#include "TSimAnswers.h"
#include "TSimUserGenerator.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>

namespace {

constexpr int cLastMifareSector = 39; // a Mifare Classic 4K card has sectors 0 to 39
constexpr int cBlocksPerSector = 3;   // the data blocks 0, 1, 2 of a sector carry the key
// Limits one File of a request, not the sum of its FileList; 32768 bytes make 65536 hex digits.
constexpr int cMaxDesfireFileSize = 32 * 1024;

// The text of a request element, trimmed: real servers accept padded values.
QString TextOf(pugi::xml_node ANode)
{
    return QString::fromUtf8(ANode.child_value()).trimmed();
}

// AValue is written in every case and becomes 0 on failure, so a preset default survives only
// where the call itself is skipped, as GetRows does. Numbers outside the int range fail like text
// that is no number.
bool IntegerOf(pugi::xml_node ANode, int &AValue)
{
    bool ok = false;
    AValue = TextOf(ANode).toInt(&ok);
    return ok && ANode;
}

// A request flag such as ReturnMembership_User_Group: set when its text is 1 or true.
bool Asked(pugi::xml_node ANode)
{
    // An absent element has empty text and counts as not asked. True in any case is accepted; 2 or
    // yes is not.
    const QString text = TextOf(ANode);
    return text == QStringLiteral("1") || text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

// 2 hex digits per byte; the bytes follow from the names of the key, so that the same user and
// card always get the same data and different cards different data.
QString DerivedHex(const QStringList &AParts, int ABytes)
{
    QByteArray bytes;
    // The order of the parts and the separator go into the hash, so changing either changes the
    // data of every card.
    const QByteArray seed = AParts.join(QLatin1Char('|')).toUtf8();
    // Each round hashes the seed with its own counter and adds 32 bytes, so long results do not
    // repeat a block. 100 bytes take four rounds, 128 bytes, and are cut to 100; a shorter request
    // with the same parts gives the beginning of the longer one.
    for (int counter = 0; bytes.size() < ABytes; ++counter)
        bytes +=
            QCryptographicHash::hash(QByteArray(seed + '|' + QByteArray::number(counter)), QCryptographicHash::Sha256);
    return QString::fromLatin1(bytes.left(ABytes).toHex().toUpper());
}

// One constant table. Each row must hold as many values as there are Columns, in the same order,
// because GetRows reads both with one index.
struct TEntity {
    QString Name;
    QStringList Columns;
    QList<QStringList> Rows;
};

const QList<TEntity> &Entities()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Rows without a description carry an empty QString to keep their three values.
    static const QList<TEntity> entities{
        {QStringLiteral("SaltoDB.Door"),
         {QStringLiteral("ExtDoorID"), QStringLiteral("Name"), QStringLiteral("Description")},
         {{QStringLiteral("D001"), QStringLiteral("Haupteingang"), QStringLiteral("Foyer, Drehtür")},
          {QStringLiteral("D002"), QStringLiteral("Tiefgarage"), QStringLiteral("Zufahrt Süd")},
          {QStringLiteral("D003"), QStringLiteral("Büro Geschäftsführung"), QStringLiteral("3. OG")},
          {QStringLiteral("D004"), QStringLiteral("Serverraum"), QStringLiteral("UG, Raum 0.12")},
          {QStringLiteral("D005"), QStringLiteral("Lager Süd"), QStringLiteral("Rolltor & Nebentür")},
          {QStringLiteral("D006"), QStringLiteral("Küche"), QString()},
          {QStringLiteral("D007"), QStringLiteral("Labor 1"), QStringLiteral("Reinraum")},
          {QStringLiteral("D008"), QStringLiteral("Werkstor Nord"), QString()}}},
        {QStringLiteral("SaltoDB.Zone"),
         {QStringLiteral("ExtZoneID"), QStringLiteral("Name"), QStringLiteral("Description")},
         {{QStringLiteral("Z01"), QStringLiteral("Verwaltung"), QString()},
          {QStringLiteral("Z02"), QStringLiteral("Produktion"), QStringLiteral("Halle 1 bis 3")},
          {QStringLiteral("Z03"), QStringLiteral("Außenbereich"), QString()},
          {QStringLiteral("Z04"), QStringLiteral("Sicherheitsbereich"), QStringLiteral("nur mit Begleitung")}}},
        {QStringLiteral("SaltoDB.Group"),
         {QStringLiteral("ExtGroupID"), QStringLiteral("Name"), QStringLiteral("Description")},
         {{QStringLiteral("G01"), QStringLiteral("Alle Mitarbeiter"), QString()},
          {QStringLiteral("G02"), QStringLiteral("Führungskräfte"), QString()},
          {QStringLiteral("G03"), QStringLiteral("Reinigung"), QStringLiteral("Fremdfirma")},
          {QStringLiteral("G04"), QStringLiteral("IT"), QString()},
          {QStringLiteral("G05"), QStringLiteral("Besucher"), QString()},
          {QStringLiteral("G06"), QStringLiteral("Schichtdienst"), QString()}}}};
    return entities;
}

// The quotes make an empty value visible: a missing MaxCount shows as "" in the message.
QString Quoted(const QString &AText)
{
    return QLatin1Char('"') + AText + QLatin1Char('"');
}

} // namespace

TSaltoSimulator::TSaltoSimulator()
{
    QString error;
    // The dereference relies on FromList accepting the generated list, so Generate has to produce
    // users that pass its checks.
    FUsers = *TSimUsers::FromList(TSimUserGenerator::Generate(cDemoUserCount), error);
}

TSaltoSimulator::TSaltoSimulator(TSimUsers AUsers, TSimSettings ASettings)
    : FUsers(std::move(AUsers)), FSettings(std::move(ASettings))
{
}

bool TSaltoSimulator::RestoreState(QString &AError)
{
    // An empty path turns saving off, here as in KeepState, which first creates the file after a
    // key change.
    if (FSettings.StatePath.isEmpty() || !QFile::exists(FSettings.StatePath))
        return true;
    QFile file(FSettings.StatePath);
    if (!file.open(QIODevice::ReadOnly)) {
        AError = QStringLiteral("%1: %2").arg(FSettings.StatePath, file.errorString());
        return false;
    }
    if (!FUsers.ApplyState(file.readAll(), AError)) {
        // AError already holds the reason; arg builds the new text before the assignment, so
        // AError can be its own argument.
        AError = QStringLiteral("%1: %2").arg(FSettings.StatePath, AError);
        return false;
    }
    return true;
}

QString TSaltoSimulator::RequestNameOf(const QString &ARequestDocument)
{
    pugi::xml_document doc;
    // Encoding the text as UTF-8 and naming that encoding keeps pugixml from guessing it.
    // load_buffer copies the bytes.
    const QByteArray utf8 = ARequestDocument.toUtf8();
    if (!doc.load_buffer(utf8.constData(), std::size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8))
        return QString();
    const pugi::xml_node root = doc.document_element();
    return IsRequestRoot(root.name()) ? TextOf(root.child("RequestName")) : QString();
}

bool TSaltoSimulator::IsRequestRoot(std::string_view AName)
{
    // The comparison is exact, including case. A document without a root element gives an empty
    // name and fails here too.
    return AName == "RequestResponse" || AName == "RequestCall";
}

int TSaltoSimulator::CodeFor(int ACode, TSimStyle AStyle)
{
    if (AStyle == TSimStyle::Classic)
        return ACode;
    // Handlers name faults by the classic codes, and only this switch knows the others: an unknown
    // user is 3 in Classic and 200 in Real. A code not listed passes unchanged.
    switch (ACode) {
    case cMalformedRequest: return cRealMalformedRequest;
    case cInvalidParameter: return cRealInvalidParameter;
    case cUnknownUser: return cRealUnknownUser;
    case cUnknownRequest: return cRealUnknownRequest;
    default: return ACode;
    }
}

TSimReply TSaltoSimulator::Reply(const QString &ARequestDocument)
{
    TSimReply reply;
    pugi::xml_document doc;
    const QByteArray utf8 = ARequestDocument.toUtf8();
    const pugi::xml_parse_result parsed =
        doc.load_buffer(utf8.constData(), std::size_t(utf8.size()), pugi::parse_default, pugi::encoding_utf8);
    // After a failed parse the document may still hold the elements read before the error, so a
    // good root alone proves nothing and parsed is tested as well.
    const pugi::xml_node root = doc.document_element();
    if (!parsed || !IsRequestRoot(root.name())) {
        Fail(reply, cMalformedRequest,
             parsed ? QStringLiteral("Malformed request document: the root element must be RequestCall or RequestResponse")
                    : QStringLiteral("Malformed request document: %1").arg(QString::fromUtf8(parsed.description())));
        return reply;
    }
    // Set before the dispatch, because Fail and CancelKey write this name into the answer and the
    // log shows it.
    reply.RequestName = TextOf(root.child("RequestName"));
    // A missing Params gives a null node, whose children are null too, so handlers simply see
    // absent parameters.
    const pugi::xml_node params = root.child("Params");
    if (reply.RequestName.isEmpty())
        Fail(reply, cMalformedRequest, QStringLiteral("Malformed request document: RequestName is missing"));
    else if (reply.RequestName == QStringLiteral("GetInfo"))
        reply.Document = AnswerGetInfo();
    else if (reply.RequestName == QStringLiteral("SaltoDBUserList.Read"))
        ReadUserList(params, reply);
    else if (reply.RequestName == QStringLiteral("SaltoDBUser.CancelKey"))
        CancelKey(params, reply);
    else if (reply.RequestName == QStringLiteral("Encoder.SaltoDBUser.GetKeyBinaryData"))
        GetKeyBinaryData(params, reply);
    else if (reply.RequestName == QStringLiteral("Dataset.GetRows"))
        GetRows(params, reply);
    else
        Fail(reply, cUnknownRequest, QStringLiteral("Unknown request: ") + reply.RequestName);
    return reply;
}

void TSaltoSimulator::Fail(TSimReply &AReply, int ACode, const QString &AMessage) const
{
    // Callers pass the classic code; translating it here keeps the answer and the log on the same
    // number.
    const int code = CodeFor(ACode, FSettings.Style);
    AReply.Document = TSimAnswers::Exception(AReply.RequestName, code, AMessage);
    if (!AReply.Detail.isEmpty())
        AReply.Detail += QLatin1Char(' ');
    // The detail written so far stays in front: "U1" becomes "U1" -> Exception 3: User not found:
    // U1. AMessage is inserted last, so a %1 inside a client's value is not taken for a place
    // marker.
    AReply.Detail += QStringLiteral("-> Exception %1: %2").arg(code).arg(AMessage);
}

QString TSaltoSimulator::AnswerGetInfo()
{
    // Fixed except for the local time. The root is RequestResponse whichever root the request came
    // in.
    return QStringLiteral("<RequestResponse><RequestName>GetInfo</RequestName><Params>"
                          "<ProtocolID>SHIP</ProtocolID><ProtocolVersion>1.20</ProtocolVersion>"
                          "<DateTime>%1</DateTime><DefaultLanguage>de-DE</DefaultLanguage>"
                          "<ServerName>ship-sim</ServerName></Params></RequestResponse>")
        .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
}

void TSaltoSimulator::ReadUserList(pugi::xml_node AParams, TSimReply &AReply) const
{
    const pugi::xml_node startNode = AParams.child("StartingFromExtUserID");
    const QString start = TextOf(startNode);
    AReply.Detail = start.isEmpty() ? QStringLiteral("from the first user") : QStringLiteral("from ") + Quoted(start);
    int maxCount = 0;
    // MaxCount is required, but 0 is valid and gives an empty page.
    if (!IntegerOf(AParams.child("MaxCount"), maxCount) || maxCount < 0) {
        Fail(AReply, cInvalidParameter,
             QStringLiteral("MaxCount is missing or not a number: ") + Quoted(TextOf(AParams.child("MaxCount"))));
        return;
    }
    qsizetype first = 0;
    // A client that passes the last user of one page as the start of the next gets that user again
    // with Inclusive paging, and not with Exclusive.
    if (!start.isEmpty())
        first = FSettings.Paging == TSimPaging::Inclusive ? FUsers.LowerBound(start) : FUsers.UpperBound(start);
    // With 250 users, first 240 and MaxCount 25 give 10 users and the end flag. First 225 gives a
    // full page of 25 and the flag as well, as 225 + 25 reaches 250, so no empty page has to
    // follow.
    const qsizetype count = qMin(qsizetype(maxCount), FUsers.Count() - first);
    const bool eof = first + count >= FUsers.Count();
    // A real server writes a user's permissions and memberships only when the request asks for them.
    TSimListShape shape;
    shape.Style = FSettings.Style;
    // In Classic style the flags keep the defaults of TSimListShape, whatever the request asks
    // for.
    if (FSettings.Style == TSimStyle::Real) {
        shape.bDoors = Asked(AParams.child("ReturnAccessPermissions_User_Door"));
        shape.bZones = Asked(AParams.child("ReturnAccessPermissions_User_Zone"));
        shape.bGroups = Asked(AParams.child("ReturnMembership_User_Group"));
    }
    // Passes a slice of the user list by pointer and count. When first equals the number of users,
    // the pointer is one past the end and count is 0.
    AReply.Document = TSimAnswers::UserList(FUsers.All().data() + first, count, eof, shape);
    AReply.Detail += QStringLiteral(", max %1: %2 users, EOF %3").arg(maxCount).arg(count).arg(eof ? 1 : 0);
}

void TSaltoSimulator::CancelKey(pugi::xml_node AParams, TSimReply &AReply)
{
    const QString id = TextOf(AParams.child("ExtUserID"));
    AReply.Detail = Quoted(id);
    if (id.isEmpty()) {
        Fail(AReply, cInvalidParameter, QStringLiteral("ExtUserID is missing"));
        return;
    }
    // A false result is reported as an unknown user, and nothing is saved then.
    if (!FUsers.CancelKey(id)) {
        Fail(AReply, cUnknownUser, QStringLiteral("User not found: ") + id);
        return;
    }
    AReply.Document = TSimAnswers::Empty(AReply.RequestName);
    AReply.Detail += QStringLiteral(": key cancelled");
    // Comes last because a failed save only adds to the detail: the key is cancelled in memory and
    // the client still gets its success answer.
    KeepState(AReply);
}

// Serves one kind of card per request; MifareStructure wins when both are present. SetKey comes
// after all checks, so a rejected request leaves the user's key and the state file as they were.
void TSaltoSimulator::GetKeyBinaryData(pugi::xml_node AParams, TSimReply &AReply)
{
    const QString id = TextOf(AParams.child("ExtUserID"));
    AReply.Detail = Quoted(id);
    if (id.isEmpty()) {
        Fail(AReply, cInvalidParameter, QStringLiteral("ExtUserID is missing"));
        return;
    }
    // Checked before the card data, so an unknown user is the fault reported even when the
    // structure is wrong too.
    if (!FUsers.Find(id)) {
        Fail(AReply, cUnknownUser, QStringLiteral("User not found: ") + id);
        return;
    }
    const pugi::xml_node mifare = AParams.child("MifareStructure");
    const pugi::xml_node desfire = AParams.child("DesfireStructure");
    QString serial;
    if (mifare) {
        serial = TextOf(mifare.child("MifareCardSerialNumber"));
        AReply.Detail += QStringLiteral(", Mifare ") + Quoted(serial);
        if (serial.isEmpty()) {
            Fail(AReply, cInvalidParameter, QStringLiteral("MifareCardSerialNumber is missing"));
            return;
        }
        // Collected locally, so a bad sector discards the blocks made before it. An absent or
        // empty SectorIDList gives an answer without blocks.
        QList<TSimAnswers::TBlock> blocks;
        for (const pugi::xml_node sectorNode : mifare.child("SectorIDList").children("SectorID")) {
            int sector = 0;
            if (!IntegerOf(sectorNode, sector) || sector < 0 || sector > cLastMifareSector) {
                Fail(AReply, cInvalidParameter, QStringLiteral("Invalid SectorID: ") + Quoted(TextOf(sectorNode)));
                return;
            }
            for (int block = 0; block < cBlocksPerSector; ++block) {
                // An omitted block is left out, not sent empty: with 9:1 in the set, sector 9
                // yields blocks 0 and 2.
                if (FSettings.MifareOmit.contains({sector, block}))
                    continue;
                blocks.append(
                    {sector, block,
                     DerivedHex({QStringLiteral("mifare"), id, serial, QString::number(sector), QString::number(block)},
                                16)});
            }
        }
        AReply.Document = TSimAnswers::MifareKeyData(id, blocks);
        AReply.Detail += QStringLiteral(": %1 blocks").arg(blocks.size());
    } else if (desfire) {
        serial = TextOf(desfire.child("DesfireCardSerialNumber"));
        AReply.Detail += QStringLiteral(", DESFire ") + Quoted(serial);
        if (serial.isEmpty()) {
            Fail(AReply, cInvalidParameter, QStringLiteral("DesfireCardSerialNumber is missing"));
            return;
        }
        // The files are joined in request order without any mark between them: sizes 32 and 48
        // give 160 hex digits. Only the requested sizes tell where one file ends.
        QString hex;
        for (const pugi::xml_node file : desfire.child("FileList").children("File")) {
            int fileId = 0;
            int size = 0;
            // FileSize must be 1 to 32768. As 0 is refused, each accepted File adds at least two
            // digits, and an empty hex below means there was no File.
            if (!IntegerOf(file.child("FileID"), fileId) || !IntegerOf(file.child("FileSize"), size) || size <= 0 ||
                size > cMaxDesfireFileSize) {
                Fail(AReply, cInvalidParameter, QStringLiteral("Invalid File: FileID and FileSize must be numbers"));
                return;
            }
            hex += DerivedHex({QStringLiteral("desfire"), id, serial, QString::number(fileId)}, size);
        }
        if (hex.isEmpty()) {
            Fail(AReply, cInvalidParameter, QStringLiteral("FileList holds no File"));
            return;
        }
        AReply.Document = TSimAnswers::DesfireKeyData(id, hex);
        AReply.Detail += QStringLiteral(": %1 bytes").arg(hex.size() / 2);
    } else {
        Fail(AReply, cInvalidParameter, QStringLiteral("MifareStructure or DesfireStructure is missing"));
        return;
    }
    // The encoder writes the card with this data; SALTO then knows the card as the user's key.
    FUsers.SetKey(id, serial);
    KeepState(AReply);
}

void TSaltoSimulator::GetRows(pugi::xml_node AParams, TSimReply &AReply) const
{
    const QString name = TextOf(AParams.child("DBEntityName"));
    AReply.Detail = Quoted(name);
    // Stands for no limit. The element is tested before IntegerOf runs, which would otherwise set
    // an absent MaxRows to 0.
    int maxRows = std::numeric_limits<int>::max();
    if (AParams.child("MaxRows") && (!IntegerOf(AParams.child("MaxRows"), maxRows) || maxRows < 0)) {
        Fail(AReply, cInvalidParameter,
             QStringLiteral("MaxRows is not a number: ") + Quoted(TextOf(AParams.child("MaxRows"))));
        return;
    }
    for (const TEntity &entity : Entities()) {
        if (entity.Name != name)
            continue;
        QList<TSimAnswers::TRow> rows;
        for (const QStringList &values : entity.Rows) {
            if (rows.size() >= maxRows)
                break;
            TSimAnswers::TRow row;
            for (qsizetype i = 0; i < entity.Columns.size(); ++i)
                row.append({entity.Columns.at(i), values.at(i)});
            rows.append(row);
        }
        // The last argument is true when the whole table was sent: SaltoDB.Door has 8 rows, so
        // MaxRows 5 gives false and 8 gives true.
        AReply.Document = TSimAnswers::Rows(name, rows, rows.size() == entity.Rows.size());
        AReply.Detail += QStringLiteral(": %1 rows").arg(rows.size());
        return;
    }
    // Reached only when no table matched; names are compared exactly, with their SaltoDB prefix.
    Fail(AReply, cInvalidParameter,
         name.isEmpty() ? QStringLiteral("DBEntityName is missing") : QStringLiteral("Unknown DBEntityName: ") + name);
}

void TSaltoSimulator::KeepState(TSimReply &AReply)
{
    if (FSettings.StatePath.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the old one on commit, so a failure midway
    // leaves the previous state file as it was.
    QSaveFile file(FSettings.StatePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(FUsers.StateJson()) < 0 || !file.commit())
        AReply.Detail += QStringLiteral(" (state not saved: %1)").arg(file.errorString());
}

bool TSaltoSimulator::ParseMifareOmit(const QString &AText, QSet<QPair<int, int>> &AOmit, QString &AError)
{
    // On failure the pairs before the bad item remain in AOmit, so callers must look at the
    // result.
    AOmit.clear();
    // Empty items are skipped: "9:1,,12:0" reads like "9:1,12:0", and an empty text succeeds with
    // an empty set.
    for (const QString &item : AText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char(':'));
        bool sectorOk = false;
        bool blockOk = false;
        // value gives an empty string for a part that is absent, so "9" reaches the check below
        // with blockOk false.
        const int sector = parts.value(0).toInt(&sectorOk);
        const int block = parts.value(1).toInt(&blockOk);
        // The count rejects "9:1:2". There is no upper bound: 50:0 is accepted and never matches a
        // block.
        if (parts.size() != 2 || !sectorOk || !blockOk || sector < 0 || block < 0) {
            AError = QStringLiteral("\"%1\" is no sector:block pair").arg(item.trimmed());
            return false;
        }
        AOmit.insert({sector, block});
    }
    return true;
}
