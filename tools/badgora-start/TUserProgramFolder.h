#pragma once

#include <QProcessEnvironment>
#include <QString>

// The writable program folder of one user for a read-only installation (Windows: Program Files). Badgora
// keeps CONFIG.INI, Data/ and Log/ in its program folder; each start brings in what the installation
// ships and the folder still lacks, and leaves what is there as the operator left it:
//   reports_benutzer/   the report templates (the operator edits them)
//   Data/default.jpg    the card photo of a person without one
//   Handbuch.pdf, Dokumentation.pdf, Badgora_CLI.exe
//                       copies, since the programs look for them in the program folder and Windows
//                       users cannot make links; a copy still as it was copied is replaced when the
//                       installation brings another version, one the operator replaced stays (a site
//                       with a card printer puts the printer's own encoder tool there)
// On the first start (no CONFIG.INI yet) the shipped card template becomes the default, and the encoder
// stand-in, while it is the tool in use, gets a stack of 200 cards.
class TUserProgramFolder {
public:
    // AInstallDir holds the programs and the shipped files; AHome is the user's program folder.
    TUserProgramFolder(const QString &AInstallDir, const QString &AHome);

    // BADGORA_HOME when set, else %LOCALAPPDATA%\Badgora; false with a message when neither is known.
    static bool HomeFromEnvironment(QString &AHome, QString &AMessage);

    // Creates and fills the folder; it also becomes BADGORA_HOME of this process, through which CONFIG.INI
    // is written. False with a message when a file cannot be brought in.
    bool Fill(QString &AMessage);

    // The environment of the programs started for the user: BADGORA_HOME, and the installation folder
    // first in PATH, so that the encoder tool copied into the user's folder finds its libraries.
    QProcessEnvironment Environment() const;

    // The record of the copies that follow the installation (file name, SHA-256 of what was copied).
    inline static const QString cCopiesFile = QStringLiteral("Data/Installationskopien.ini");

private:
    bool CopyMissing(const QString &AFrom, const QString &ATo, QString &AMessage) const;
    bool CopyFollowing(const QString &AName, QString &AMessage) const;
    bool SetDefaultCardTemplate(QString &AMessage) const;
    bool SeedEncoderStandIn(QString &AMessage) const;

    QString FInstallDir;
    QString FHome;
};
