/*
 * Runs the person search and the photo fetch as SQL taken from the connection's dialect. The
 * overloads without a database argument check that oDB exists, is in use and connects, then pass
 * on to those that take a connection. A fetched photo becomes a file in the data folder and only
 * its bare name is returned; the file stays until DeletePhotoFiles removes it or a later fetch of
 * the same format replaces it.
 */
#include "db/USaltoSearch.h"

#include "db/TdtmDB.h"
#include "foundation/EBadgoraError.h"
#include "foundation/UFolders.h"
#include "foundation/UOperatorDialogs.h"

#include <QFile>
#include <QSaveFile>

bool SearchSaltoDb(const QString &AText, QStringList &AList, QString &AError)
{
    AError.clear();
    // Too short a text counts as success before the database is looked at, so "ab" gives true and
    // leaves AList as it was.
    if (AText.size() < 3)
        return true;
    if (!oDB || !TdtmDB::UseDB()) {
        AError = QStringLiteral("Die Suche über die SALTO-Datenbank ([DB] UsingSaltoDBForSearch) ist eingeschaltet, "
                                "die SALTO-Datenbank selbst ([DB] UsingSaltoDB) aber nicht.");
        return false;
    }
    if (!oDB->ConnectDB()) {
        AError = QStringLiteral("Die SALTO-Datenbank für die Suche ist nicht erreichbar: ") + oDB->LastError();
        return false;
    }
    SearchSaltoDb(*oDB, AText, AList);
    return true;
}

void SearchSaltoDb(TKorvelDB &ADB, const QString &AText, QStringList &AList)
{
    if (AText.size() < 3)
        return;
    const TSqlDialect *dialect = &ADB.RequireDialect();
    const QString pattern = QLatin1Char('%') + AText + QLatin1Char('%');
    TKorvelQuery query(ADB);
    // The statement has one placeholder per searched column, so the same pattern, "%mei%" for
    // "mei", is bound seven times.
    for (int i = 1; i <= 7; ++i)
        query.SetParam(QStringLiteral("p%1").arg(i), pattern);
    query.OpenSQL(dialect->cSearchUsers);
    for (; !query.Eof(); query.Next())
        AList.append(query.GetFirstFieldAsStr());
}

QString FetchPhoto(const QString &AExtUserID)
{
    // Unlike the search, a database that is off or unreachable gives no message here; the card
    // gets the default picture.
    if (!oDB || !TdtmDB::UseDB() || !oDB->ConnectDB())
        return cDefaultPhoto;
    return FetchPhoto(*oDB, AExtUserID);
}

QString FetchPhoto(TKorvelDB &ADB, const QString &AExtUserID)
{
    const TSqlDialect *dialect = &ADB.RequireDialect();
    TKorvelQuery query(ADB);
    query.SetParam(QStringLiteral("id"), AExtUserID);
    query.OpenSQL(dialect->cFetchPhoto);
    if (query.Eof())
        return cDefaultPhoto;
    const QByteArray picture = query.GetFirstFieldAsVar().toByteArray();
    const QString name = picture.contains("PNG") ? QStringLiteral("id.png") : QStringLiteral("id.jpg");
    // QSaveFile replaces the target only on commit, so a failed write leaves an earlier photo file
    // untouched.
    QSaveFile file(DataFolder() + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size() || !file.commit())
        throw EBadgoraError(QStringLiteral("Das Foto kann nicht in %1 gespeichert werden: %2")
                                .arg(file.fileName(), file.errorString()));
    return name;
}

void DeletePhotoFiles()
{
    for (const QString &name : {QStringLiteral("id.jpg"), QStringLiteral("id.png")}) {
        const QString path = DataFolder() + name;
        // One name is usually absent, since a fetch writes only one of the two, so a missing file
        // is no error.
        if (QFile::exists(path) && !QFile::remove(path))
            ShowError(QStringLiteral("Datei (") + path + QStringLiteral(") konnte nicht gelöscht werden.\r") +
                      QStringLiteral("Bitte Berechtigungen prüfen!"));
    }
}
