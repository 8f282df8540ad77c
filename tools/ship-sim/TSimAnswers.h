#pragma once

#include "TSimUser.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

// How answers are written. Classic: as this simulator always wrote them (ISO-8859-1 on the wire, every
// list of a user, empty elements as start and end tag). Real: as SALTO servers write them (UTF-8, lists
// only when asked for, ExtPartitionID, "no expiry" as 2000-01-01 with UserExpiration.Enabled 0, end dates
// at T24:00:00, ROM codes of 14 upper-case hex digits, empty elements as <Title/>).
enum class TSimStyle { Classic, Real };

// What a user list answer is written like and which of the user's lists it carries.
struct TSimListShape {
    TSimStyle Style = TSimStyle::Classic;
    bool bDoors = true;
    bool bZones = true;
    bool bGroups = true;
};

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

    static QString UserList(const TSimUser *AFirst, qsizetype ACount, bool AEof, const TSimListShape &AShape = {});
    static QString Empty(const QString &ARequestName);
    static QString MifareKeyData(const QString &AExtUserID, const QList<TBlock> &ABlocks);
    static QString DesfireKeyData(const QString &AExtUserID, const QString &AHex);
    static QString Rows(const QString &AEntity, const QList<TRow> &ARows, bool AEof);
    static QString Exception(const QString &ARequestName, int ACode, const QString &AMessage);

    static void AppendUser(QString &AOut, const TSimUser &AUser, const TSimListShape &AShape = {});
    // The text with &, < and > as entities.
    static void AppendEscaped(QString &AOut, QStringView AText);
};
