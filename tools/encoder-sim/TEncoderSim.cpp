/*
 * Carries out one command line of a simulated card printer with encoder and turns the outcome into
 * an exit code. Commands starting with sim- set up or show the state and answer on the console; a
 * device command goes through RunDevice, which parses, locks, draws a fault, loads, runs, saves
 * and reports through Finish. Separate runs are connected by the state folder: a feed puts a card
 * into an encoder's slot, a getid notes the card's ID there, and an encode refuses a card without
 * that note. The lock is held from before the load until after the save, so runs side by side
 * cannot overwrite each other's changes.
 */
#include "TEncoderSim.h"

#include "TToolCommand.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRegularExpression>
#include <QThread>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

// A run waits this long for another one to finish with the state folder.
constexpr int cLockWaitMs = 15000;

// The tags lack their closing bracket, so an element with attributes is found as well.
const QString cMifareTag = QStringLiteral("<MifareBinaryData");
const QString cDesfireTag = QStringLiteral("<DesfireBinaryData");

// Whether a key was given and the start of its SHA-256: enough for a test to tell which key was
// used, without keeping the key itself.
QJsonObject MaskedKey(const QString &AKey)
{
    // Trimmed before hashing, so a key with blanks around it gets the same mark as the bare key;
    // eight hex digits are four bytes of the hash.
    const QString key = AKey.trimmed();
    const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().toUpper();
    return {{QStringLiteral("Given"), !key.isEmpty()},
            {QStringLiteral("Hash"), key.isEmpty() ? QString() : QString::fromLatin1(hash.left(8))}};
}

QString ExtUserIdOf(const QString &AKeyData)
{
    // The lazy group leaves the whitespace at both ends to \s*: "<ExtUserID> 42 </ExtUserID>"
    // gives "42". Only the first element counts, and without a match the result is an empty
    // string.
    static const QRegularExpression element(QStringLiteral("<ExtUserID>\\s*([^<]*?)\\s*</ExtUserID>"));
    return element.match(AKeyData).captured(1);
}

QString LocalTimeText()
{
    // A plain local time is printed without its offset in ISO format; converted to a fixed offset
    // it ends in something like +02:00 and stays unambiguous when the clocks change.
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate);
}

// QLockFile's own waiting doubles its pauses up to seconds; runs here hold the lock for some
// milliseconds, so a short steady pause keeps a queue of runs quick.
bool LockState(QLockFile &ALock)
{
    // Runs that died are recognised by their process ID; a live run may hold the lock as long as it needs.
    ALock.setStaleLockTime(0);
    QElapsedTimer waited;
    waited.start();
    while (!ALock.tryLock(0)) {
        // Only a lock held by someone else is worth waiting for. Any other error, such as a folder
        // that cannot be written, ends the wait at once.
        if (ALock.error() != QLockFile::LockFailedError || waited.elapsed() > cLockWaitMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

bool ParseCount(const QString &AText, int &AValue)
{
    // toInt sets AValue to 0 for text such as "12x", so after a false the caller must not go on
    // with the value it had before.
    bool ok = false;
    AValue = AText.toInt(&ok);
    return ok && AValue >= 0 && AValue <= 100000;
}

} // namespace

TEncoderSim::TEncoderSim(const QString &AProgramFolder, const QString &AStateFolder)
    : FcStateFolder(AStateFolder), FFiles(AProgramFolder), FOut(stdout), FErr(stderr)
{
    // Each command that uses the state creates state.lock in this folder first, so the folder has
    // to exist before Run. mkpath also makes missing parents and accepts a folder that is already
    // there.
    QDir().mkpath(FcStateFolder);
}

int TEncoderSim::Run(const QStringList &AArgs)
{
    // value(0) is an empty string when there are no arguments; such a call ends up in RunDevice
    // like any word not listed here. RunDevice gets the whole list because the parser needs the
    // command name too.
    const QString command = AArgs.value(0).toLower();
    if (command == QLatin1String("sim-reset"))
        return SimReset(AArgs.mid(1));
    if (command == QLatin1String("sim-load"))
        return SimLoad(AArgs.mid(1));
    if (command == QLatin1String("sim-status"))
        return SimStatus();
    if (command == QLatin1String("--help") || command == QLatin1String("-h") || command == QLatin1String("help"))
        return Usage(0);
    return RunDevice(AArgs);
}

int TEncoderSim::RunDevice(const QStringList &AArgs)
{
    // Whatever becomes of a getid, an older uid.dat must not pass for its answer.
    const bool getId = AArgs.value(0).compare(QLatin1String("getid"), Qt::CaseInsensitive) == 0;
    QString error;
    // Parsing comes before the lock and the fault, so a mistyped command neither waits for other
    // runs nor uses up a fault meant for a proper one.
    const auto command = TToolCommand::Parse(AArgs, error);
    if (!command) {
        if (getId)
            FFiles.Remove(TToolFiles::cUid);
        FErr << "Badgora_CLI.exe: " << error << Qt::endl;
        Usage(cBadCommand);
        return Finish({cBadCommand, error});
    }

    // The lock is released by its destructor on every return below, which puts the release after
    // the save.
    QLockFile lock(QDir(FcStateFolder).filePath(QStringLiteral("state.lock")));
    if (!LockState(lock))
        return Finish({cStateError, QStringLiteral("Simulator belegt: %1 ist gesperrt").arg(lock.fileName())});

    QStringList warnings;
    // Taken before the state is loaded: hang, crash, damaged, empty and fail all end the run
    // without changing the saved state. The remaining faults are handed to Feed and GetId, which
    // act on them where they apply.
    const TSimFault fault = TSimFaults::Take(FcStateFolder, command->Name(), warnings);
    for (const QString &warning : warnings)
        FErr << "Badgora_CLI.exe: " << warning << Qt::endl;
    if (fault == TSimFault::Hang || fault == TSimFault::Crash) {
        // Neither call returns, so the destructor would not release the lock. A hung process is
        // still alive, its lock would never count as stale, and other runs would give up after
        // cLockWaitMs.
        lock.unlock();
        fault == TSimFault::Hang ? Hang() : Crash();
    }
    if (fault == TSimFault::Damaged || fault == TSimFault::Empty)
        return WriteBrokenFiles(getId, fault == TSimFault::Damaged);
    // Comes after the broken files, since those include a uid.dat of their own that has to stay.
    if (getId)
        FFiles.Remove(TToolFiles::cUid);
    if (fault == TSimFault::Fail)
        return Finish({cDeviceFault, QStringLiteral("Gerätefehler 17: Der Kartendrucker meldet eine Störung")});

    if (!LoadState(error))
        return Finish({cStateError, QStringLiteral("Zustand des Simulators nicht lesbar: ") + error});

    TResult result;
    // The last branch takes every name not compared before it, so a new command needs its own
    // branch ahead of it.
    if (command->Name() == QLatin1String("listencoders"))
        result = ListEncoders();
    else if (command->Name() == QLatin1String("feed")) {
        result = Feed(*command, fault);
        // Kept for a later getid, which then reports why its encoder is empty: after a feed that
        // ended with 4, getid on the empty encoder returns 4 instead of 5. A feed that works
        // clears the note.
        FState->SetFeedFailure(result.Code == cOk ? std::nullopt
                                                  : std::optional<TSimFeedFailure>({result.Code, result.Message}));
    }
    else if (command->Name() == QLatin1String("getid"))
        result = GetId(*command, fault);
    else
        result = Encode(*command);

    // Saved after failures too, because they change the state as well: a feed notes its failure, a
    // getid drops the earlier ID, a refused encode ejects the card. If saving fails, that replaces
    // even a successful result.
    if (!FState->Save(FcStateFolder, error))
        result = {cStateError, QStringLiteral("Zustand des Simulators nicht gespeichert: ") + error};
    return Finish(result);
}

TEncoderSim::TResult TEncoderSim::ListEncoders()
{
    QString error;
    if (!FFiles.WriteLines(TToolFiles::cEncoders, FConfig->Encoders(), error))
        return {cStateError, error};
    return {};
}

TEncoderSim::TResult TEncoderSim::Feed(const TToolCommand &ACommand, TSimFault AFault)
{
    const TSimPrinter *printer = FConfig->FindPrinter(ACommand.Value(QLatin1Char('p')));
    if (!printer)
        return {cUnknownPrinter, QStringLiteral("Drucker \"%1\" nicht gefunden").arg(ACommand.Value(QLatin1Char('p')))};
    // Tested before anything moves, so a failed feed leaves a card already in the encoder where it
    // is. The fault reports an empty hopper without taking cards from it.
    if (AFault == TSimFault::EmptyHopper || FState->HopperCount() == 0)
        return {cHopperEmpty, QStringLiteral("Keine Karten im Einzug")};
    // A card still in the encoder makes way for the new one.
    const QString encoder = FConfig->FindEncoder(printer->Encoder);
    // FindEncoder gives the one spelling used for the slot, also when two printers write the same
    // encoder's name in different case. The old card must be ejected before SetSlot, which would
    // otherwise overwrite it.
    FState->Eject(encoder, false);
    // The empty second value means that no ID was read from this card yet, so encode refuses it
    // until a getid succeeds.
    FState->SetSlot(encoder, {FState->TakeFromHopper(), QString()});
    return {};
}

TEncoderSim::TResult TEncoderSim::GetId(const TToolCommand &ACommand, TSimFault AFault)
{
    const QString encoder = FConfig->FindEncoder(ACommand.Value(QLatin1Char('e')));
    if (encoder.isEmpty())
        return {cUnknownEncoder, QStringLiteral("Encoder \"%1\" nicht gefunden").arg(ACommand.Value(QLatin1Char('e')))};
    // The ID is dropped and stored right away, so a getid that fails further down leaves no
    // earlier reading for encode to accept.
    TSimSlot slot = FState->Slot(encoder);
    slot.LastGetId.clear();
    FState->SetSlot(encoder, slot);
    // A feed that failed is why the encoder is empty: a printer the tool does not know or an empty
    // hopper are different things to put right.
    if (!slot.Card && FState->FeedFailure())
        return {FState->FeedFailure()->Code,
                QStringLiteral("Keine Karte im Encoder: ") + FState->FeedFailure()->Message};
    if (!slot.Card)
        return {cNoCard, QStringLiteral("Keine Karte im Encoder")};
    if (AFault == TSimFault::NoId)
        return {cNoId, QStringLiteral("Keine Karten-ID gelesen")};

    Wait(FConfig->ReadDelayMs(), ACommand.TimeoutMs());
    const QString type =
        AFault == TSimFault::BadType ? QStringLiteral("unbekannt") : QString::number(int(slot.Card->Type));
    QString error;
    if (!FFiles.WriteLines(TToolFiles::cUid, {slot.Card->ID, type}, error))
        return {cStateError, error};
    // Noted only once uid.dat is written: encode then asks for an ID that the caller was able to
    // read.
    slot.LastGetId = slot.Card->ID;
    FState->SetSlot(encoder, slot);
    return {};
}

TEncoderSim::TResult TEncoderSim::Encode(const TToolCommand &ACommand)
{
    // Unknown names and an empty encoder are settled first and move no card; only the checks in
    // CheckEncode cost the card its place.
    const QString encoder = FConfig->FindEncoder(ACommand.Value(QLatin1Char('e')));
    if (encoder.isEmpty())
        return {cUnknownEncoder, QStringLiteral("Encoder \"%1\" nicht gefunden").arg(ACommand.Value(QLatin1Char('e')))};
    const TSimPrinter *printer = FConfig->FindPrinter(ACommand.Value(QLatin1Char('p')));
    if (!printer)
        return {cUnknownPrinter, QStringLiteral("Drucker \"%1\" nicht gefunden").arg(ACommand.Value(QLatin1Char('p')))};
    const TSimSlot slot = FState->Slot(encoder);
    if (!slot.Card)
        return {cNoCard, QStringLiteral("Keine Karte im Encoder")};

    // From here on the card leaves the encoder: encoded onto the output stack, else onto the reject stack.
    QString keyData;
    const TResult check = CheckEncode(ACommand, slot, keyData);
    if (check.Code != cOk) {
        FState->Eject(encoder, false);
        return check;
    }
    // The delay follows the checks, so a refusal answers without the encoding time.
    Wait(FConfig->EncodeDelayMs(), ACommand.TimeoutMs());
    // The key data is recorded in full, the two keys only as MaskedKey leaves them.
    FState->Record({{QStringLiteral("Time"), LocalTimeText()},
                    {QStringLiteral("Printer"), printer->Name},
                    {QStringLiteral("Encoder"), encoder},
                    {QStringLiteral("CardID"), slot.Card->ID},
                    {QStringLiteral("CardType"), TSimCard::TypeName(slot.Card->Type)},
                    {QStringLiteral("ExtUserID"), ExtUserIdOf(keyData)},
                    {QStringLiteral("KeyData"), keyData},
                    {QStringLiteral("KeyA"), MaskedKey(ACommand.Value(QLatin1Char('a')))},
                    {QStringLiteral("KeyB"), MaskedKey(ACommand.Value(QLatin1Char('b')))}});
    FState->Eject(encoder, true);
    return {cOk, QStringLiteral("Karte kodiert")};
}

TEncoderSim::TResult TEncoderSim::CheckEncode(const TToolCommand &ACommand, const TSimSlot &ASlot,
                                              QString &AKeyData) const
{
    // The order of the checks decides which code is reported when several things are wrong: a
    // wrong card comes before a missing key A, and that before the key data. The slot must hold a
    // card.
    const QString given = ACommand.Value(QLatin1Char('u')).trimmed();
    // Needs its own test: an empty -u would equal an empty LastGetId and pass the comparison
    // below.
    if (ASlot.LastGetId.isEmpty())
        return {cWrongCard, QStringLiteral("Falsche Karte: von der Karte im Encoder wurde keine ID gelesen")};
    if (given.compare(ASlot.LastGetId, Qt::CaseInsensitive) != 0)
        return {cWrongCard,
                QStringLiteral("Falsche Karte: im Encoder liegt %1, angegeben ist \"%2\"").arg(ASlot.LastGetId, given)};
    if (ACommand.Value(QLatin1Char('a')).trimmed().isEmpty())
        return {cNoKeyA, QStringLiteral("Kein Schlüssel A")};

    // A missing file and one with nothing but whitespace end alike, in cNoKeyData.
    AKeyData = FFiles.ReadText(TToolFiles::cCode).value_or(QString()).trimmed();
    if (AKeyData.isEmpty())
        return {cNoKeyData, QStringLiteral("Keine Schlüsseldaten: code.dat fehlt oder ist leer")};
    // A missing tag gives -1, so the signs are tested before the positions are compared: with
    // Mifare at 40 and DESFire at -1, the smaller number alone would pick DESFire.
    const qsizetype mifare = AKeyData.indexOf(cMifareTag);
    const qsizetype desfire = AKeyData.indexOf(cDesfireTag);
    if (mifare < 0 && desfire < 0)
        return {cWrongTechnology, QStringLiteral("Schlüsseldaten unbekannter Art (weder Mifare noch DESFire)")};
    // When both occur, the one that comes first is what the data is about.
    const TSimCardType dataType =
        desfire >= 0 && (mifare < 0 || desfire < mifare) ? TSimCardType::Desfire : TSimCardType::Mifare;
    if (dataType != ASlot.Card->Type)
        return {cWrongTechnology, QStringLiteral("Schlüsseldaten für %1, die Karte im Encoder ist eine %2-Karte")
                                      .arg(TSimCard::TypeName(dataType), TSimCard::TypeName(ASlot.Card->Type))};
    return {};
}

int TEncoderSim::Finish(const TResult &AResult)
{
    QString error;
    // Without error.dat the caller finds no answer, so a success turns into cStateError; a failure
    // keeps its own code, which says more.
    if (!FFiles.WriteError(AResult.Code, AResult.Message, error)) {
        FErr << "Badgora_CLI.exe: " << error << Qt::endl;
        return AResult.Code == cOk ? cStateError : AResult.Code;
    }
    if (AResult.Code != cOk)
        FErr << "Badgora_CLI.exe: " << AResult.Code << ": " << AResult.Message << Qt::endl;
    else if (!AResult.Message.isEmpty())
        FOut << AResult.Message << Qt::endl;
    return AResult.Code;
}

int TEncoderSim::SimReset(const QStringList &AArgs)
{
    int cards = TEncoderSimState::cDefaultCards;
    int desfireEvery = TEncoderSimState::cDefaultDesfireEvery;
    // Options come in pairs of name and value. A name at the end, as in "--cards" alone, gets an
    // empty value, which ParseCount rejects; a repeated option takes its last value.
    for (qsizetype i = 0; i < AArgs.size(); i += 2) {
        const QString value = AArgs.value(i + 1);
        const bool ok = (AArgs.at(i) == QLatin1String("--cards") && ParseCount(value, cards)) ||
                        (AArgs.at(i) == QLatin1String("--desfire-every") && ParseCount(value, desfireEvery));
        if (!ok) {
            FErr << "sim-reset: bad option \"" << AArgs.at(i) << ' ' << value << '"' << Qt::endl;
            return Usage(2);
        }
    }
    QLockFile lock(QDir(FcStateFolder).filePath(QStringLiteral("state.lock")));
    QString error;
    if (!LockState(lock)) {
        FErr << "sim-reset: the state folder is locked by another run" << Qt::endl;
        return 1;
    }
    // The configuration is loaded only to create a missing config.json and to stop at an
    // unreadable one before the state is replaced. The old state is not read, so a reset also
    // works when that is damaged.
    if (!TEncoderSimConfig::Load(FcStateFolder, error) ||
        !TEncoderSimState::Fresh(cards, desfireEvery).Save(FcStateFolder, error)) {
        FErr << "sim-reset: " << error << Qt::endl;
        return 1;
    }
    // Done last and still under the lock, so a reset that failed leaves the pending faults alone.
    TSimFaults::Clear(FcStateFolder);
    FOut << "hopper: " << cards << " cards" << Qt::endl;
    return 0;
}

int TEncoderSim::SimLoad(const QStringList &AArgs)
{
    // value() yields empty strings for missing arguments, so both conversions can run before the
    // number of arguments is checked.
    const QString id = TSimCard::NormalizedId(AArgs.value(0));
    const auto type = TSimCard::ParseType(AArgs.value(1));
    if (AArgs.size() != 2 || id.isEmpty() || !type) {
        FErr << "sim-load: expected CARDID (4 to 10 bytes as hex digits) and TYPE (0/mifare or 1/desfire)" << Qt::endl;
        return Usage(2);
    }
    QLockFile lock(QDir(FcStateFolder).filePath(QStringLiteral("state.lock")));
    QString error;
    if (!LockState(lock)) {
        FErr << "sim-load: the state folder is locked by another run" << Qt::endl;
        return 1;
    }
    if (!LoadState(error)) {
        FErr << "sim-load: " << error << Qt::endl;
        return 1;
    }
    // Load, change and save happen under one lock; a feed running at the same time could otherwise
    // write back a hopper without this card.
    FState->PutOnHopper({id, *type});
    if (!FState->Save(FcStateFolder, error)) {
        FErr << "sim-load: " << error << Qt::endl;
        return 1;
    }
    return 0;
}

int TEncoderSim::SimStatus()
{
    // Locked although it changes no state: it must not read while another run saves, and LoadState
    // may write a missing config.json.
    QLockFile lock(QDir(FcStateFolder).filePath(QStringLiteral("state.lock")));
    QString error;
    if (!LockState(lock)) {
        FErr << "sim-status: the state folder is locked by another run" << Qt::endl;
        return 1;
    }
    if (!LoadState(error)) {
        FErr << "sim-status: " << error << Qt::endl;
        return 1;
    }
    FOut << QString::fromUtf8(QJsonDocument(FState->Records()).toJson(QJsonDocument::Indented));
    FOut.flush();
    return 0;
}

int TEncoderSim::Usage(int AExitCode)
{
    // Help that was asked for goes to standard output, help after a mistake to the error stream.
    // The code is handed back so that callers can return it directly.
    QTextStream &out = AExitCode == 0 ? FOut : FErr;
    out << "Badgora_CLI.exe: virtual card printer with encoder\n"
           "  listencoders\n"
           "  feed -p PRINTER\n"
           "  getid -e ENCODER [-t SECONDS]\n"
           "  encode -e ENCODER -p PRINTER -u CARDID -a KEYA [-b KEYB] [-t SECONDS]\n"
           "  sim-reset [--cards N] [--desfire-every K]\n"
           "  sim-load CARDID TYPE\n"
           "  sim-status\n"
           "Program folder: BADGORA_HOME or the folder of this file; state: BADGORA_ENCODER_SIM_STATE or "
           "Data/encoder-sim; faults: BADGORA_ENCODER_SIM_FAULT or the file \"fault\" of the state folder."
        << Qt::endl;
    return AExitCode;
}

bool TEncoderSim::LoadState(QString &AError)
{
    // The command methods use FConfig and FState without testing them, so they may run only after
    // this returned true.
    FConfig = TEncoderSimConfig::Load(FcStateFolder, AError);
    if (!FConfig)
        return false;
    FState = TEncoderSimState::Load(FcStateFolder, AError);
    return FState.has_value();
}

void TEncoderSim::Wait(int ADelayMs, int ATimeoutMs)
{
    // A negative timeout means no limit. A delay of 5000 with a timeout of 2000 waits 2000, and
    // the command then carries on as usual.
    const int delay = ATimeoutMs >= 0 ? qMin(ADelayMs, ATimeoutMs) : ADelayMs;
    if (delay > 0)
        QThread::msleep(ulong(delay));
}

void TEncoderSim::Hang()
{
    // Like a tool stuck on the device: no answer, whatever -t says, until it is killed.
    for (;;)
        QThread::sleep(60);
}

int TEncoderSim::WriteBrokenFiles(bool AGetId, bool ADamaged)
{
    // Damaged: a first line that is no result code and no message; for getid an ID no card has.
    // Empty: files of no bytes, as a tool leaves them that dies right after creating them.
    const QByteArray result = ADamaged ? QByteArray("\x01#\x7f Fehl\xff\r\n") : QByteArray();
    // A \x escape takes in every hex digit after it: without the blank before "Fehl" above, F and
    // e would become part of the escape.
    const QByteArray uid = ADamaged ? QByteArray("ZZ-\x01\x7f?\r\n1\r\n") : QByteArray();
    // Written directly instead of through Finish, which would put a well-formed error.dat in
    // place. Only a getid has a uid.dat to break.
    QList<QPair<QString, QByteArray>> files{{TToolFiles::cError, result}};
    if (AGetId)
        files.append({TToolFiles::cUid, uid});
    for (const auto &file : files) {
        QFile out(FFiles.Path(file.first));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file.second) != file.second.size()) {
            FErr << "Badgora_CLI.exe: " << out.fileName() << ": " << out.errorString() << Qt::endl;
            return cStateError;
        }
    }
    // An empty answer comes with exit code 0, so only the files themselves show that something
    // went wrong.
    return ADamaged ? 1 : 0;
}

void TEncoderSim::Crash()
{
#ifdef Q_OS_UNIX
    // An abnormal end without a core dump, which would only slow the tests down.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#endif
    // abort does not flush the C streams, so text still buffered there would be lost.
    std::fflush(nullptr);
    std::abort();
}
