#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

class TKorvelDB;

// One person's stored signature.
struct TSignatureRow {
    QDateTime dZeitpunkt;
    QByteArray Picture;
    QString cSigText;
};

// The signature table BadgoraSignature in the signature database (oDB2 unless given). Every value
// travels as a bound parameter; statement errors throw EBadgoraError.

// True when the person has at least one row.
bool SignatureExists(const QString &AExtUserID);
bool SignatureExists(TKorvelDB &ADB, const QString &AExtUserID);
// Inserts the person's row, or replaces picture, ISO data and text of the existing one and sets its
// time to the server's.
void SaveSignatureRow(TKorvelDB &ADB, const QString &AExtUserID, const QByteArray &APicture, const QByteArray &AData,
                      const QString &AText);
// The person's first row; false when there is none.
bool LoadSignatureRow(TKorvelDB &ADB, const QString &AExtUserID, TSignatureRow &ARow);
