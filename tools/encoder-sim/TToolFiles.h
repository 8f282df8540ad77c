#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The working files shared with Badgora in the program folder's "Data" folder. They are written
// with CR LF line ends: plain bytes when the text is ASCII, else UTF-8 with byte-order mark (the
// program reads a BOM file as UTF-8 and any other as Windows-1252).
class TToolFiles {
public:
    static const QString cEncoders; // encoders.dat
    static const QString cUid;      // uid.dat
    static const QString cCode;     // code.dat
    static const QString cError;    // error.dat

    // AProgramFolder + "Data"; created when missing.
    explicit TToolFiles(const QString &AProgramFolder);

    QString Path(const QString &AName) const;
    // Each line followed by CR LF, replacing the file as a whole.
    bool WriteLines(const QString &AName, const QStringList &ALines, QString &AError) const;
    // error.dat: the code, and the message when there is one.
    bool WriteError(int ACode, const QString &AMessage, QString &AError) const;
    void Remove(const QString &AName) const;
    // The text of a file without its BOM; nullopt when the file cannot be read.
    std::optional<QString> ReadText(const QString &AName) const;

    static QByteArray Encode(const QStringList &ALines);
    // UTF-8 after a BOM, else Latin-1 (Windows-1252 except 0x80 to 0x9F, which key data does not use).
    static QString Decode(const QByteArray &ABytes);

private:
    QString FcFolder;
};
