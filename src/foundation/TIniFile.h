#pragma once

#include <QString>

// A profile file in Windows-1252, read and written one value at a time: every call opens and
// closes the file. Section and key names are compared without regard to letter case.
class TIniFile {
public:
    static constexpr qsizetype cMaxValueLength = 2047;

    explicit TIniFile(const QString &APath) : FcPath(APath) {}

    const QString &Path() const { return FcPath; }

    // The value of the key, cut to 2047 characters; ADefault when the file, the section or the key is missing.
    // A key that is present with an empty value gives the empty text. One pair of matching quotes
    // (double or single) around the whole value is dropped, as the Windows profile reader does.
    QString ReadString(const QString &ASection, const QString &AKey, const QString &ADefault) const;

    // Creates file, section and key as needed and keeps every other line as it was. The file is
    // replaced atomically, so a crash never leaves half a file behind. Throws EBadgoraError
    // "In <path> kann nicht geschrieben werden" when the file cannot be written, and refuses a
    // value with a line break or NUL, which a line of the file cannot hold.
    void WriteString(const QString &ASection, const QString &AKey, const QString &AValue) const;

private:
    QString FcPath;
};
