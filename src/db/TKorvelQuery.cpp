#include "db/TKorvelQuery.h"

#include "db/TKorvelDB.h"
#include "foundation/EBadgoraError.h"

#include <QSqlError>
#include <QSqlRecord>

TKorvelQuery::TKorvelQuery(TKorvelDB &ADB) : FDB(ADB) {}

void TKorvelQuery::SetParam(const QString &AName, const QVariant &AValue)
{
    const QString name = AName.startsWith(QLatin1Char(':')) ? AName : QLatin1Char(':') + AName;
    for (auto &param : FParams) {
        if (param.first == name) {
            param.second = AValue;
            return;
        }
    }
    FParams.append({name, AValue});
}

bool TKorvelQuery::Run(bool AForResult)
{
    FbOpen = false;
    FbOnRow = false;
    FcLastError.clear();
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlDatabase db = FDB.GetDBConnection();
        FQuery = QSqlQuery(db);
        FQuery.setForwardOnly(true);
        QList<QPair<QString, QVariant>> bound;
        for (const auto &param : std::as_const(FParams)) {
            if (SQL.contains(param.first))
                bound.append(param);
        }
        bool ok = false;
        if (bound.isEmpty()) {
            // Without parameters the text runs as it is: some engines cannot prepare DDL.
            ok = FQuery.exec(SQL);
        } else if (FQuery.prepare(SQL)) {
            for (const auto &param : std::as_const(bound))
                FQuery.bindValue(param.first, param.second,
                                 param.second.typeId() == QMetaType::QByteArray ? QSql::In | QSql::Binary : QSql::In);
            ok = FQuery.exec();
        }
        if (ok) {
            FbOpen = AForResult && FQuery.isSelect();
            FbOnRow = FbOpen && FQuery.next();
            return true;
        }
        FcLastError = FQuery.lastError().text().trimmed();
        if (FcLastError.isEmpty())
            FcLastError = QStringLiteral("Die Anweisung konnte nicht ausgeführt werden.");
        // A lost connection is reopened and the statement tried once more. SQLSTATE class 08 is a
        // connection exception, 57P an operator intervention (the server ended the session).
        const QString state = FQuery.lastError().nativeErrorCode();
        const bool lost = FQuery.lastError().type() == QSqlError::ConnectionError || !db.isOpen() ||
                          state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P"));
        if (attempt > 0 || !lost || !FDB.Reopen())
            break;
    }
    return false;
}

void TKorvelQuery::OpenSQL(const QString &sSQL)
{
    if (sSQL.isEmpty())
        return;
    SQL = sSQL;
    Open();
}

void TKorvelQuery::Open()
{
    if (!Run(true))
        throw EBadgoraError(FcLastError);
}

void TKorvelQuery::Close()
{
    FQuery.finish();
    FQuery = QSqlQuery();
    FbOpen = false;
    FbOnRow = false;
    SQL.clear();
}

bool TKorvelQuery::ExecSQL(const QString &sSQL)
{
    try {
        Close();
        SQL = sSQL;
        return Run(false);
    } catch (...) {
        return false;
    }
}

void TKorvelQuery::Execute()
{
    if (!Run(false))
        throw EBadgoraError(FcLastError);
}

void TKorvelQuery::Next()
{
    if (FbOnRow)
        FbOnRow = FQuery.next();
}

QVariant TKorvelQuery::FBN(const QString &AField) const
{
    const int index = FQuery.record().indexOf(AField);
    if (index < 0)
        throw EBadgoraError(QStringLiteral("Feld '%1' nicht gefunden").arg(AField));
    return FbOnRow ? FQuery.value(index) : QVariant();
}

QVariant TKorvelQuery::Field(int AIndex) const
{
    if (AIndex < 0 || AIndex >= FQuery.record().count())
        throw EBadgoraError(QStringLiteral("Feld %1 nicht gefunden").arg(AIndex));
    return FbOnRow ? FQuery.value(AIndex) : QVariant();
}
