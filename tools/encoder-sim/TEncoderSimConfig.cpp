/*
 * Reads, checks and writes the simulator's config.json and looks up printers and encoders in it.
 * Load creates the default file when there is none, otherwise it passes the text to FromJson,
 * which returns a complete configuration or nothing plus an error text. The lookups go through the
 * printers in file order, ignoring case and blanks around the name, and answer with the spelling
 * of the configuration, so that callers can use an encoder's name as a key.
 */
#include "TEncoderSimConfig.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

const QString cFileName = QStringLiteral("config.json");

// An absent key counts as success and leaves AValue at its default; a key set to null is not
// absent and is refused.
bool ReadDelay(const QJsonObject &AObject, const QString &AKey, int &AValue, QString &AError)
{
    const QJsonValue value = AObject.value(AKey);
    if (value.isUndefined())
        return true;
    // The range is checked on the double, before the conversion: one day is 86,400,000 ms, which
    // fits into an int.
    if (!value.isDouble() || value.toDouble() < 0 || value.toDouble() > 24.0 * 3600 * 1000) {
        AError = QStringLiteral("\"%1\" must be a number of milliseconds").arg(AKey);
        return false;
    }
    AValue = value.toInt();
    return true;
}

} // namespace

TEncoderSimConfig TEncoderSimConfig::Default()
{
    TEncoderSimConfig config;
    for (int i = 1; i <= 2; ++i)
        config.FPrinters.append(
            {QStringLiteral("Virtueller Kartendrucker %1").arg(i), QStringLiteral("Virtueller Encoder %1").arg(i)});
    return config;
}

std::optional<TEncoderSimConfig> TEncoderSimConfig::Load(const QString &AFolder, QString &AError)
{
    const QString path = QDir(AFolder).filePath(cFileName);
    QFile file(path);
    // The folder itself must exist already, since QSaveFile does not create it.
    if (!file.exists()) {
        const TEncoderSimConfig config = Default();
        QSaveFile out(path);
        // QSaveFile writes to a temporary file and puts it in place at commit, so an interrupted
        // run leaves no half-written config.json that would stop later runs.
        if (!out.open(QIODevice::WriteOnly) || out.write(config.ToJson()) < 0 || !out.commit()) {
            AError = QStringLiteral("%1: %2").arg(path, out.errorString());
            return std::nullopt;
        }
        return config;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        AError = QStringLiteral("%1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // FromJson knows no file name, so the path is put in front of its text here.
    auto config = FromJson(file.readAll(), AError);
    if (!config)
        AError = QStringLiteral("%1: %2").arg(path, AError);
    return config;
}

std::optional<TEncoderSimConfig> TEncoderSimConfig::FromJson(const QByteArray &AJson, QString &AError)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(AJson, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        AError = QStringLiteral("not a JSON object (%1)").arg(parseError.errorString());
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    TEncoderSimConfig config;
    // A missing "Printers" or one that is no array turns into an empty array and is caught by the
    // isEmpty test after the loop. Likewise an entry that is no object has empty names and fails
    // as incomplete.
    const QJsonArray printers = root.value(QStringLiteral("Printers")).toArray();
    for (const QJsonValue &value : printers) {
        const QJsonObject object = value.toObject();
        const TSimPrinter printer{object.value(QStringLiteral("Name")).toString().trimmed(),
                                  object.value(QStringLiteral("Encoder")).toString().trimmed()};
        if (printer.Name.isEmpty() || printer.Encoder.isEmpty()) {
            AError = QStringLiteral("every printer needs a \"Name\" and an \"Encoder\"");
            return std::nullopt;
        }
        if (config.FindPrinter(printer.Name)) {
            AError = QStringLiteral("printer \"%1\" occurs more than once").arg(printer.Name);
            return std::nullopt;
        }
        config.FPrinters.append(printer);
    }
    if (config.FPrinters.isEmpty()) {
        AError = QStringLiteral("\"Printers\" must list at least one printer");
        return std::nullopt;
    }
    // The first bad delay stops the check, so AError keeps the text about that one.
    if (!ReadDelay(root, QStringLiteral("ReadDelayMs"), config.FiReadDelayMs, AError) ||
        !ReadDelay(root, QStringLiteral("EncodeDelayMs"), config.FiEncodeDelayMs, AError))
        return std::nullopt;
    return config;
}

QByteArray TEncoderSimConfig::ToJson() const
{
    QJsonArray printers;
    for (const TSimPrinter &printer : FPrinters)
        printers.append(
            QJsonObject{{QStringLiteral("Name"), printer.Name}, {QStringLiteral("Encoder"), printer.Encoder}});
    // Both delays are written even at their defaults, so the created file shows every setting that
    // can be edited.
    const QJsonObject root{{QStringLiteral("Printers"), printers},
                           {QStringLiteral("ReadDelayMs"), FiReadDelayMs},
                           {QStringLiteral("EncodeDelayMs"), FiEncodeDelayMs}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QStringList TEncoderSimConfig::Encoders() const
{
    QStringList encoders;
    for (const TSimPrinter &printer : FPrinters) {
        // Printers may share an encoder, and the first spelling wins: "Enc A" and "enc a" give one
        // entry, "Enc A".
        if (!encoders.contains(printer.Encoder, Qt::CaseInsensitive))
            encoders.append(printer.Encoder);
    }
    return encoders;
}

// The pointer leads into FPrinters, so it is valid only while this configuration exists and its
// list is unchanged.
const TSimPrinter *TEncoderSimConfig::FindPrinter(const QString &AName) const
{
    const QString name = AName.trimmed();
    for (const TSimPrinter &printer : FPrinters) {
        if (printer.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &printer;
    }
    // "*" stands for every other printer name: an installed desk chooses one of the system's printers,
    // which the stand-in cannot know beforehand. An empty name never matches.
    if (name.isEmpty())
        return nullptr;
    // Reached only when no printer has the name itself. The result is the "*" entry, so its Name
    // reads "*" and not the name asked for.
    for (const TSimPrinter &printer : FPrinters) {
        if (printer.Name == QLatin1String("*"))
            return &printer;
    }
    return nullptr;
}

QString TEncoderSimConfig::FindEncoder(const QString &AName) const
{
    // Encoders() holds one spelling for each encoder, so every way of writing the case leads to
    // the same text. Here "*" has no special meaning.
    for (const QString &encoder : Encoders()) {
        if (encoder.compare(AName.trimmed(), Qt::CaseInsensitive) == 0)
            return encoder;
    }
    return QString();
}
