#pragma once

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

class TKorvelDB;

// A query on one of the two connections: SQL text, named parameters (":name"), fields by name or
// position. A statement that fails because the connection was lost is run once more on a
// reopened connection.
class TKorvelQuery {
public:
    explicit TKorvelQuery(TKorvelDB &ADB);

    QString SQL;

    // Binds ":AName"; a QByteArray travels as a binary large object.
    void SetParam(const QString &AName, const QVariant &AValue);
    void ClearParams() { FParams.clear(); }

    // Empty text: nothing. Otherwise replaces the SQL text and opens; throws EBadgoraError on an error.
    void OpenSQL(const QString &sSQL);
    // Opens with the current SQL text; throws EBadgoraError on an error.
    void Open();
    // Closes and clears the SQL text (the parameters stay until ClearParams).
    void Close();
    // Close, SQL text := sSQL, execute; true on success, false with the operator's message in AError.
    bool ExecSQL(const QString &sSQL, QString &AError);
    // Executes the current SQL text; throws EBadgoraError on an error.
    void Execute();

    bool IsOpen() const { return FbOpen; }
    bool Eof() const { return !FbOpen || !FbOnRow; }
    void Next();

    int GetIntValue(const QString &sFieldName) const { return FBN(sFieldName).toInt(); }
    QString GetStrValue(const QString &sFieldName) const { return FBN(sFieldName).toString(); }
    double GetFloatValue(const QString &sFieldName) const { return FBN(sFieldName).toDouble(); }
    QVariant GetVarValue(const QString &sFieldName) const { return FBN(sFieldName); }
    int GetFirstFieldAsInt() const { return Field(0).toInt(); }
    QString GetFirstFieldAsStr() const { return Field(0).toString(); }
    double GetFirstFieldAsFloat() const { return Field(0).toDouble(); }
    QVariant GetFirstFieldAsVar() const { return Field(0); }
    // The named field of the current row; throws EBadgoraError when there is no such field.
    QVariant FBN(const QString &AField) const;
    QVariant Field(int AIndex) const;

private:
    bool Run(bool AForResult);

    TKorvelDB &FDB;
    QSqlQuery FQuery;
    QList<QPair<QString, QVariant>> FParams;
    bool FbOpen = false;
    bool FbOnRow = false;
    QString FcLastError; // why the last run failed, as Open and Execute throw it
};
