#include "encoder/TEncoder.h"

#include "encoder/UEncoderFiles.h"
#include "encoder/UProcess.h"
#include "foundation/UFolders.h"
#include "foundation/UHelpers.h"
#include "foundation/ULog.h"
#include "foundation/UProgress.h"
#include "foundation/USettings.h"

#include <QFile>
#include <QScopeGuard>

namespace {

// Every exit of a job closes its progress window.
struct TProgressCloser {
    ~TProgressCloser() { CloseProgress(); }
};

QString Quoted(const QString &AValue)
{
    // Quotes inside the value are not escaped, so CheckQuotable has to refuse such values before a
    // card is encoded.
    return QLatin1Char('"') + AValue + QLatin1Char('"');
}

// A message and a remark on what followed, on a line of its own.
void AppendLine(QString &AMessage, const QString &ALine)
{
    AMessage = AMessage.isEmpty() ? ALine : AMessage + QLatin1Char('\r') + ALine;
}

} // namespace

TEncoder::TEncoder(std::shared_ptr<IShip> AShip) : oS(std::move(AShip))
{
    FcExtUserID.clear();
    const QString data = DataFolder();
    QDCoderPfad = ProgramFolder() + cToolName;
    UIDPfad = data + QStringLiteral("uid.dat");
    CodePfad = data + QStringLiteral("code.dat");
    ResultPfad = data + QStringLiteral("error.dat");
    EncoderListPfad = data + QStringLiteral("encoders.dat");
    FLog = EncoderLoggingEnabled();
    Timer = std::make_unique<QTimer>();
    Timer->setSingleShot(false);
    Timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(Timer.get(), &QTimer::timeout, [this] { OnWatchdog(); });
    ResetWorkFiles();
}

TEncoder::~TEncoder() = default;

void TEncoder::Log(const QString &AText) const
{
    if (FLog)
        WriteEncoderLog(AText);
}

bool TEncoder::ToolExists() const
{
    return QFile::exists(QDCoderPfad);
}

QString TEncoder::DecodeStoredKey(const QString &AStored)
{
    return KeyFromStoredForEncoder(AStored);
}

int TEncoder::WatchdogInterval()
{
    // Milliseconds, with two seconds on top of the configured time-out: 20 gives 20 * 1000 + 2000
    // = 22000. The margin lets a tool that uses up the configured time still finish by itself.
    return ReadConfigSeconds(QStringLiteral("Settings"), QStringLiteral("Timeout"), 20, cMaxEncoderTimeoutSeconds) *
               1000 +
           2000;
}

void TEncoder::StopRunningTool()
{
    if (ToolExists() && ProcessRunning(cToolName))
        KillProcessByName(cToolName);
}

// Forgets the previous card and the tool's earlier output, so that neither can pass for the result
// of the next run. uid.dat is not touched here; GetCardID deletes it right before the ID is read.
void TEncoder::ResetWorkFiles()
{
    FcCardId.clear();
    FiCardType = 0;
    QFile::remove(ResultPfad);
    QFile::remove(EncoderListPfad);
    StopRunningTool();
}

void TEncoder::StartTimer()
{
    Log(QStringLiteral("StartTimer"));
    // Set at each start, so a changed time-out setting applies from the next run of the tool.
    Timer->setInterval(WatchdogInterval());
    Timer->start();
}

void TEncoder::EndTimer()
{
    Log(QStringLiteral("EndTimer"));
    Timer->stop();
}

// Hands nothing back to the job. RunCommand returns once the tool is gone, and its callers judge
// the run by the files they find. The timer repeats, so it has to be stopped here as well.
void TEncoder::OnWatchdog()
{
    Log(QStringLiteral("KillTimer"));
    // A tool run through an interpreter does not carry the tool's name: the run the wait started
    // ends with its group; the stop by name catches tools left over from earlier runs.
    FRunning.Terminate();
    StopRunningTool();
    EndTimer();
    CloseProgress();
}

// True means that the tool was started, not that it succeeded; success is read from its files
// afterwards. AMessage may be null and is written only when the start fails.
bool TEncoder::RunCommand(const QString &AParameters, QString *AMessage)
{
    // Started before the call, because RunAndWait returns only when the run is over. FRunning is
    // handed in so that OnWatchdog can end this very run meanwhile.
    StartTimer();
    QString reason;
    const bool started = RunAndWait(QDCoderPfad, AParameters, false, &reason, &FRunning);
    EndTimer();
    if (!started) {
        Log(QStringLiteral("RunCommand: nicht gestartet (") + reason + QLatin1Char(')'));
        if (AMessage)
            *AMessage = QStringLiteral("Die Datei %1 konnte nicht gestartet werden: %2").arg(cToolName, reason);
    }
    return started;
}

QStringList TEncoder::GetEncoderList()
{
    Log(QStringLiteral("GetEncoderList: Start"));
    ShowProgress(QStringLiteral("Hole Encoder"), 2);
    QStringList list;
    {
        const TProgressCloser closer;
        ResetWorkFiles();
        if (ToolExists()) {
            UpdateProgress(QStringLiteral("Encoder gestartet. Warte auf Rückmeldung..."), 1);
            Log(QStringLiteral("GetEncoderList: (listencoders)"));
            RunCommand(QStringLiteral("listencoders"));
            // ResetWorkFiles deleted the old list, so a file found here comes from this run, and
            // its presence decides rather than the result of RunCommand.
            if (QFile::exists(EncoderListPfad)) {
                ReadToolFile(EncoderListPfad, list);
                // An empty entry leads the list: two encoders give three entries. Without a tool
                // or a file the list has no entries at all.
                list.prepend(QString());
            }
        }
    }
    Log(QStringLiteral("GetEncoderList: Ende"));
    return list;
}

bool TEncoder::Init(const TBadgoraSettings &ASettings)
{
    Log(QStringLiteral("Init"));
    // FRaw keeps the settings as stored, for the checks and the masked log line. FSettings holds
    // finished argument pieces, each with a leading blank so that they can simply be joined: a
    // time-out of 20 becomes " -t 20".
    FRaw = ASettings;
    FSettings = ASettings;
    FSettings.KeyA = QStringLiteral(" -a ") + Quoted(DecodeStoredKey(ASettings.KeyA));
    FSettings.KeyB = QStringLiteral(" -b ") + Quoted(DecodeStoredKey(ASettings.KeyB));
    FSettings.Timeout = QStringLiteral(" -t ") + ASettings.Timeout;
    FSettings.Encoder = QStringLiteral(" -e ") + Quoted(ASettings.Encoder);
    FSettings.Printer = QStringLiteral(" -p ") + Quoted(ASettings.Printer);
    return SettingsComplete();
}

TToolResult TEncoder::ResultAuswerten() const
{
    Log(QStringLiteral("ResultAuswerten: Start"));
    const TToolResult result = EvaluateResultFile(ResultPfad);
    Log(QStringLiteral("ResultAuswerten: Ende (%1, %2)")
            .arg(result.bSuccess ? QStringLiteral("-1") : QStringLiteral("0"), result.cMessage));
    return result;
}

// Key B and the time-out are not part of the test, so Init returns true without them.
bool TEncoder::SettingsComplete() const
{
    return !FRaw.KeyA.isEmpty() && !FRaw.TimerPrint.isEmpty() && !FRaw.Encoder.isEmpty() && !FRaw.Printer.isEmpty();
}

bool TEncoder::CheckQuotable(QString &AMessage) const
{
    // A key protected for another user (or damaged) would reach the tool as the empty key.
    for (const auto &[name, stored] : {std::pair{QStringLiteral("Der Schlüssel A"), FRaw.KeyA},
                                       std::pair{QStringLiteral("Der Schlüssel B"), FRaw.KeyB}}) {
        QString key;
        QString error;
        if (!ReadStoredKey(stored, key, error)) {
            AMessage = name + QStringLiteral(" kann nicht gelesen werden. ") + error;
            return false;
        }
    }
    // DecodeStoredKey returns just a text and cannot report a failure, so the loop above has to
    // establish first that both keys are readable.
    const QList<QPair<QString, QString>> values{{QStringLiteral("Der Druckername"), FRaw.Printer},
                                                {QStringLiteral("Der Encodername"), FRaw.Encoder},
                                                {QStringLiteral("Der Schlüssel A"), DecodeStoredKey(FRaw.KeyA)},
                                                {QStringLiteral("Der Schlüssel B"), DecodeStoredKey(FRaw.KeyB)}};
    for (const auto &value : values) {
        if (value.second.contains(QLatin1Char('"'))) {
            AMessage = value.first + QStringLiteral(" enthält ein Anführungszeichen (\") und kann nicht an ") +
                       cToolName + QStringLiteral(" übergeben werden. Bitte in den Einstellungen ändern.");
            return false;
        }
    }
    // The time-out travels without quotes: anything but digits would become further arguments.
    for (const QChar c : FRaw.Timeout) {
        // "20" passes; "20 -x" is refused at the blank.
        if (!c.isDigit()) {
            AMessage = QStringLiteral("Der Timeout für Encoden \"%1\" ist keine Zahl. Bitte in den Einstellungen "
                                      "ändern.")
                           .arg(FRaw.Timeout);
            return false;
        }
    }
    return true;
}

// AExtUserIDRemoved stays filled when a later step fails, because the other person's key is not
// given back. ARes can hold the tool's message even on success.
bool TEncoder::PrintAndEncode(const QString &AExtUserID, QString &ARes, QString &AExtUserIDRemoved)
{
    ARes.clear();
    AExtUserIDRemoved.clear();
    ShowProgress(QStringLiteral("Medium wird kodiert"), 5);
    const TProgressCloser closer;
    FcExtUserID = AExtUserID;
    if (FcExtUserID.isEmpty()) {
        ARes = QStringLiteral("Keine ExtUserID vorhanden.");
        return false;
    }
    // Checked before the first command, so settings that cannot be passed on do not cost a card
    // feed.
    if (!CheckQuotable(ARes))
        return false;
    bool ok = GetCardID(ARes);
    if (ok)
        ok = RemoveMediumFromOtherUser(ARes, AExtUserIDRemoved);
    // Separates failures before SALTO handed out the key from those after it. LoadKeyData can fail
    // with this flag set, when the data arrived but could not be written, and the key must then be
    // withdrawn too.
    bool keyFetched = false;
    if (ok) {
        // The card's key data stays on disk no longer than the tool needs it.
        const auto removeCodeFile = qScopeGuard([this] { QFile::remove(CodePfad); });
        ok = LoadKeyData(ARes, keyFetched);
        if (ok)
            ok = EncodeCard(ARes);
    }
    if (!ok && keyFetched)
        WithdrawUnwrittenKey(ARes);
    return ok;
}

bool TEncoder::GetCardID(QString &AMessage)
{
    AMessage.clear();
    UpdateProgress(QStringLiteral("Karten-ID holen..."), 1);
    ResetWorkFiles();
    if (!ToolExists()) {
        AMessage = QStringLiteral("Die Datei ") + cToolName + QStringLiteral(" ist nicht vorhanden.");
        return false;
    }
    QString command = QStringLiteral("feed ") + FSettings.Printer;
    Log(QStringLiteral("GetCardID: (") + command + QLatin1Char(')'));
    if (!RunCommand(command, &AMessage))
        return false;

    // A tool that is stopped by the watchdog writes nothing: the ID and the result of an earlier
    // run must not be taken for this card's.
    QFile::remove(UIDPfad);
    QFile::remove(ResultPfad);
    command = QStringLiteral("getid") + FSettings.Encoder + FSettings.Timeout;
    Log(QStringLiteral("GetCardID: (") + command + QLatin1Char(')'));
    if (!RunCommand(command, &AMessage))
        return false;

    QString cardId;
    int cardType = 0;
    bool hasType = false;
    if (ReadUidFile(UIDPfad, cardId, cardType, hasType)) {
        // A damaged file must not send a made-up card to SALTO.
        if (!IsCardId(cardId)) {
            AMessage = QStringLiteral("Die Datei uid.dat enthält keine gültige Karten-ID. Die Karte wurde nicht kodiert.");
            return false;
        }
        // Without a type in the file FiCardType keeps the 0 from ResetWorkFiles, and the card is
        // treated as Mifare.
        if (hasType) {
            FiCardType = cardType;
            Log(QStringLiteral("GetCardID: CardType %1 (0 = Mifare, 1 = Desfire)").arg(FiCardType));
        }
        FcCardId = cardId;
        return true;
    }
    // Without an ID the step fails whatever the result file says; the file is read just for its
    // message.
    const TToolResult result = ResultAuswerten();
    AMessage = result.cMessage.isEmpty() ? QStringLiteral("Die Karten-ID konnte nicht gelesen werden.") : result.cMessage;
    return false;
}

// Without a map of ROM codes, or without a match in it, there is nobody to take the card from and
// the job goes on.
bool TEncoder::RemoveMediumFromOtherUser(QString &AMessage, QString &AExtUserIDRemoved)
{
    if (!FRomCodes || FcCardId.isEmpty())
        return true;
    // SALTO reports as ROM code the card serial it received with the key data request; a map
    // keyed by the ID as read (padded to 14 digits) matches too. Hex digits compare ignoring case.
    QString owner;
    // An ID of 8 digits such as 04A1B2C3 gets six zeros in the padded form: 04A1B2C3000000.
    const QStringList forms{CardIdForShip(FcCardId, FiCardType).toUpper(), PadRightZeros(FcCardId, 14).toUpper()};
    for (auto it = FRomCodes->cbegin(); it != FRomCodes->cend() && owner.isEmpty(); ++it) {
        if (!it.key().isEmpty() && forms.contains(it.key().toUpper()))
            owner = it.value();
    }
    // Encoding a person's own card again needs no cancellation.
    if (owner.isEmpty() || owner.compare(FcExtUserID, Qt::CaseInsensitive) == 0)
        return true;
    Log(QStringLiteral("RemoveMediumFormOtherUser: Start"));
    // The map may be older than the last key change, here or at another desk: only SALTO knows
    // whether this card is still that person's key, and a wrong cancellation costs a valid card.
    QString error;
    int keyStatus = 0;
    QString romCode;
    if (!oS->GetUserKeyStatusAndRomCode(error, owner, keyStatus, romCode)) {
        AMessage = QStringLiteral("Ob die Karte noch ein Medium der Person %1 ist, konnte in SALTO nicht geprüft "
                                  "werden. Die Karte wurde nicht kodiert. %2")
                       .arg(owner, error)
                       .trimmed();
        return false;
    }
    const QString cardForShip = CardIdForShip(FcCardId, FiCardType);
    // SetUserCancelKey takes a person, not a card. If SALTO names another card by now, cancelling
    // would hit that newer key, so the mismatch is logged and encoding continues.
    if (romCode.compare(cardForShip, Qt::CaseInsensitive) != 0) {
        WriteDailyLog(QStringLiteral("Karte %1: SALTO nennt sie nicht mehr als Medium von %2 (%3). Der Schlüssel von "
                                     "%2 wurde nicht entzogen.")
                          .arg(cardForShip, owner,
                               romCode.isEmpty() ? QStringLiteral("kein Medium")
                                                 : QStringLiteral("Medium ") + romCode));
        return true;
    }
    if (!oS->SetUserCancelKey(error, owner)) {
        AMessage = QStringLiteral("Das Medium konnte der Person %1 nicht entzogen werden. %2").arg(owner, error);
        return false;
    }
    // Set only after SALTO accepted the cancellation, so the caller does not report a removal that
    // failed.
    AExtUserIDRemoved = owner;
    return true;
}

bool TEncoder::LoadKeyData(QString &AMessage, bool &AKeyFetched)
{
    AMessage.clear();
    AKeyFetched = false;
    UpdateProgress(QStringLiteral("Daten holen..."), 2);
    Log(QStringLiteral("GetBinaryData: Start"));
    const QString cardId = CardIdForShip(FcCardId, FiCardType);
    const QString data = FiCardType == 1 ? oS->GetDesfireBinaryData(FcExtUserID, cardId, AMessage)
                                         : oS->GetBinaryData(FcExtUserID, cardId, AMessage);
    if (!AMessage.isEmpty()) {
        AMessage = QStringLiteral("Es konnten keine Daten geladen werden. ") + AMessage;
        return false;
    }
    AKeyFetched = true;
    if (!WriteCodeFile(CodePfad, data) || !QFile::exists(CodePfad)) {
        AMessage = QStringLiteral("Daten konnten nicht geschrieben werden.");
        return false;
    }
    return true;
}

bool TEncoder::EncodeCard(QString &AMessage)
{
    AMessage.clear();
    Log(QStringLiteral("QDCodeEncode: Start"));
    UpdateProgress(QStringLiteral("Encode..."), 4);
    const QString card = QStringLiteral(" -u ") + Quoted(FcCardId);
    const QString command = QStringLiteral("encode") + FSettings.Encoder + FSettings.Printer + card +
                            FSettings.KeyA + FSettings.KeyB + FSettings.Timeout;
    // The keys travel on the tool's command line only; the log shows asterisks.
    auto masked = [](const QString &AOption, const QString &AKey) -> QString {
        return AOption + Quoted(AKey.isEmpty() ? QString() : QStringLiteral("***"));
    };
    // Built in the same order as the command above and to be changed along with it. An empty key
    // appears as "" and a set one as "***", so the log still tells whether a key was passed.
    const QString shown = QStringLiteral("encode") + FSettings.Encoder + FSettings.Printer + card +
                          masked(QStringLiteral(" -a "), DecodeStoredKey(FRaw.KeyA)) +
                          masked(QStringLiteral(" -b "), DecodeStoredKey(FRaw.KeyB)) + FSettings.Timeout;
    Log(QStringLiteral("QDCodeEncode: encode (") + shown + QLatin1Char(')'));
    // The result file of getid says "0" as well: a tool that dies while encoding must not leave
    // that success to be read as this card's.
    QFile::remove(ResultPfad);
    if (!RunCommand(command, &AMessage))
        return false;

    const TToolResult result = ResultAuswerten();
    // Taken over on success as well, so a remark from the tool reaches the caller.
    AMessage = result.cMessage;
    Log(QStringLiteral("QDCodeEncode: Ende"));
    return result.bSuccess;
}

void TEncoder::WithdrawUnwrittenKey(QString &AMessage)
{
    // SALTO recorded the key when it handed out the data; a card that holds nothing must not show
    // as the person's valid medium.
    const QString cardForShip = CardIdForShip(FcCardId, FiCardType);
    QString error;
    int keyStatus = 0;
    QString romCode;
    // The remark is appended, so the encoding error that led here stays first in the message.
    if (!oS->GetUserKeyStatusAndRomCode(error, FcExtUserID, keyStatus, romCode)) {
        AppendLine(AMessage, QStringLiteral("Ob SALTO den Schlüssel dieser Karte noch führt, konnte nicht geprüft "
                                            "werden. %1")
                                 .arg(error)
                                 .trimmed());
        return;
    }
    // SALTO does not name this card as the person's key, so there is nothing to withdraw.
    // Cancelling by person would then invalidate a different card.
    if (romCode.compare(cardForShip, Qt::CaseInsensitive) != 0)
        return;
    if (!oS->SetUserCancelKey(error, FcExtUserID)) {
        AppendLine(AMessage,
                   QStringLiteral("Der Schlüssel konnte in SALTO nicht wieder entzogen werden. %1").arg(error).trimmed());
        return;
    }
    AppendLine(AMessage, QStringLiteral("Der Schlüssel wurde in SALTO wieder entzogen."));
}
