/*
 * Reads and writes signature rows, found by the person's cExtUserId. Saving first looks up the
 * row's id and then chooses between insert and update, so a repeated save reuses the row it finds.
 */
#include "db/USignatureStore.h"

#include "db/TdtmDB.h"
#include "foundation/EBadgoraError.h"

bool SignatureExists(const QString &AExtUserID)
{
    // Throws rather than returning false, which would read as "no signature yet".
    if (!oDB2)
        throw EBadgoraError(QStringLiteral("Die Unterschriften-Datenbank ist nicht verbunden."));
    return SignatureExists(*oDB2, AExtUserID);
}

bool SignatureExists(TKorvelDB &ADB, const QString &AExtUserID)
{
    TKorvelQuery query(ADB);
    query.SetParam(QStringLiteral("id"), AExtUserID);
    query.OpenSQL(QStringLiteral("select count(*) from BadgoraSignature where cExtUserId = :id"));
    return !query.Eof() && query.GetFirstFieldAsInt() > 0;
}

void SaveSignatureRow(TKorvelDB &ADB, const QString &AExtUserID, const QByteArray &APicture, const QByteArray &AData,
                      const QString &AText)
{
    // 0 stands for "no row": the identity columns of all three dialects start at 1.
    int id = 0;
    {
        TKorvelQuery lookup(ADB);
        lookup.SetParam(QStringLiteral("id"), AExtUserID);
        lookup.OpenSQL(QStringLiteral("select id from BadgoraSignature where cExtUserId = :id"));
        id = lookup.Eof() ? 0 : lookup.GetFirstFieldAsInt();
    }
    const TSqlDialect *dialect = &ADB.RequireDialect();

    TKorvelQuery save(ADB);
    if (id < 1) {
        // dZeitpunkt is left out, so the column's default supplies the server's time. A default
        // does not act on updates, which is why the other branch sets the column itself.
        save.SQL = QStringLiteral("insert into BadgoraSignature (cExtUserId, Picture, Data, cSigText) "
                                  "values (:ext, :picture, :data, :text)");
        save.SetParam(QStringLiteral("ext"), AExtUserID);
    } else {
        // The server time is an SQL expression and has to be part of the statement; bound as a
        // parameter it would arrive as plain text.
        save.SQL = QStringLiteral("update BadgoraSignature set dZeitpunkt = ") + dialect->cServerTime +
                   QStringLiteral(", Picture = :picture, Data = :data, cSigText = :text where id = :rowid");
        save.SetParam(QStringLiteral("rowid"), id);
    }
    save.SetParam(QStringLiteral("picture"), APicture);
    save.SetParam(QStringLiteral("data"), AData);
    save.SetParam(QStringLiteral("text"), AText);
    save.Execute();
    save.Close();
}

bool LoadSignatureRow(TKorvelDB &ADB, const QString &AExtUserID, TSignatureRow &ARow)
{
    TKorvelQuery query(ADB);
    query.SetParam(QStringLiteral("id"), AExtUserID);
    query.OpenSQL(QStringLiteral("select * from BadgoraSignature where cExtUserId = :id"));
    // ARow is left untouched when there is no row.
    if (query.Eof())
        return false;
    const QVariant time = query.GetVarValue(QStringLiteral("dZeitpunkt"));
    ARow.dZeitpunkt = time.toDateTime();
    // The embedded engine keeps the time as text with a blank between date and time.
    if (!ARow.dZeitpunkt.isValid())
        ARow.dZeitpunkt = QDateTime::fromString(time.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ARow.Picture = query.GetVarValue(QStringLiteral("Picture")).toByteArray();
    ARow.cSigText = query.GetStrValue(QStringLiteral("cSigText"));
    return true;
}
