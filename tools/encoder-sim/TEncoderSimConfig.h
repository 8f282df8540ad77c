#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A virtual card printer and the encoder built into it.
struct TSimPrinter {
    QString Name;
    QString Encoder;
};

// config.json of the state folder: the printers with their encoders and the simulated device times.
class TEncoderSimConfig {
public:
    static constexpr int cDefaultReadDelayMs = 20;
    static constexpr int cDefaultEncodeDelayMs = 100;

    // Two printers, "Virtueller Kartendrucker 1" with "Virtueller Encoder 1" and the same with 2.
    static TEncoderSimConfig Default();
    // Reads AFolder's config.json; writes the default there first when it is missing, so that
    // there is always a file to edit.
    static std::optional<TEncoderSimConfig> Load(const QString &AFolder, QString &AError);
    static std::optional<TEncoderSimConfig> FromJson(const QByteArray &AJson, QString &AError);
    QByteArray ToJson() const;

    const QList<TSimPrinter> &Printers() const { return FPrinters; }
    // Every encoder name once, in the order of the printers.
    QStringList Encoders() const;
    // Names compare without regard to case, as printer names do on Windows; nullptr / empty when unknown.
    const TSimPrinter *FindPrinter(const QString &AName) const;
    QString FindEncoder(const QString &AName) const;

    int ReadDelayMs() const { return FiReadDelayMs; }
    int EncodeDelayMs() const { return FiEncodeDelayMs; }

private:
    QList<TSimPrinter> FPrinters;
    int FiReadDelayMs = cDefaultReadDelayMs;
    int FiEncodeDelayMs = cDefaultEncodeDelayMs;
};
