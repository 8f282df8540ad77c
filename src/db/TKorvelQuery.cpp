#include "db/TKorvelQuery.h"

#include "db/TKorvelDB.h"
#include "foundation/EBadgoraError.h"

#include <QSqlError>
#include <QSqlRecord>

namespace {

// What the operator reads when a statement fails: the kind of failure in German, the driver's own text after it.
QString OperatorMessage(const QString &ADatabase, const QSqlError &AError, bool ALost, const QString &ADetail)
{
    const QString state = AError.nativeErrorCode();
    // PostgreSQL 42P01, SQLite's text, SQL Server 208 / SQLSTATE 42S02.
    const bool missingTable = state == QStringLiteral("42P01") || state.contains(QStringLiteral("42S02")) ||
                              state == QStringLiteral("208") ||
                              AError.databaseText().contains(QStringLiteral("no such table"), Qt::CaseInsensitive);
    QString text;
    if (ALost)
        text = QStringLiteral("Die Verbindung zur Datenbank \"%1\" ist unterbrochen und konnte nicht wiederhergestellt "
                              "werden. Bitte Netzwerk und Datenbankserver prüfen und den Vorgang wiederholen.");
    else if (missingTable)
        text = QStringLiteral("In der Datenbank \"%1\" fehlt eine Tabelle: Die Datenbank ist unvollständig oder nicht "
                              "die richtige. Bitte die Einstellungen der Datenbank prüfen.");
    else
        text = QStringLiteral("Die Datenbank \"%1\" hat die Anweisung abgelehnt.");
    return text.arg(ADatabase) + QStringLiteral("\n(") + ADetail + QLatin1Char(')');
}

} // namespace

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
        // The embedded engine has no connection to lose (a closed one aside), yet its driver reports
        // every failed step (a constraint, a locked file) as a connection error.
        const QString state = FQuery.lastError().nativeErrorCode();
        const bool embedded = db.driverName() == QStringLiteral("QSQLITE");
        const bool lost = (FQuery.lastError().type() == QSqlError::ConnectionError && !embedded) || !db.isOpen() ||
                          state.startsWith(QStringLiteral("08")) || state.startsWith(QStringLiteral("57P"));
        if (attempt > 0 || !lost || !FDB.Reopen()) {
            FcLastError = OperatorMessage(FDB.Params().cDatabase, FQuery.lastError(), lost, FcLastError);
            break;
        }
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

bool TKorvelQuery::ExecSQL(const QString &sSQL, QString &AError)
{
    AError.clear();
    Close();
    SQL = sSQL;
    if (Run(false))
        return true;
    AError = FcLastError;
    return false;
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
