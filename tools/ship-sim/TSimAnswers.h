#pragma once

#include "TSimUser.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

// Writes answer documents (RequestResponse, no declaration, no whitespace between elements) by
// appending to one pre-reserved string: a page of 75 users costs no DOM.
class TSimAnswers {
public:
    struct TBlock {
        int iSector = 0;
        int iBlock = 0;
        QString Hex; // 32 hexadecimal digits
    };
    using TRow = QList<QPair<QString, QString>>; // element name, text

    static QString UserList(const TSimUser *AFirst, qsizetype ACount, bool AEof);
    static QString Empty(const QString &ARequestName);
    static QString MifareKeyData(const QString &AExtUserID, const QList<TBlock> &ABlocks);
    static QString DesfireKeyData(const QString &AExtUserID, const QString &AHex);
    static QString Rows(const QString &AEntity, const QList<TRow> &ARows, bool AEof);
    static QString Exception(const QString &ARequestName, int ACode, const QString &AMessage);

    static void AppendUser(QString &AOut, const TSimUser &AUser);
    // The text with &, < and > as entities.
    static void AppendEscaped(QString &AOut, QStringView AText);
};
