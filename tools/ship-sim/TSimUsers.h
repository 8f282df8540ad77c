#pragma once

#include "TSimUser.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <optional>
#include <vector>

// The users of the simulated SALTO database, sorted by ExtUserID (plain text order), with the key
// changes made since the start so that they can be kept in a state file.
class TSimUsers {
public:
    TSimUsers() = default;
    // Sorts the users; fails on a repeated ExtUserID.
    static std::optional<TSimUsers> FromList(std::vector<TSimUser> AUsers, QString &AError);
    // The users file: a JSON array of user objects (see TSimUserJson).
    static std::optional<TSimUsers> FromJson(const QByteArray &AJson, QString &AError);
    static std::optional<TSimUsers> FromFile(const QString &APath, QString &AError);
    QByteArray ToJson() const;
    bool WriteFile(const QString &APath, QString &AError) const;

    qsizetype Count() const { return qsizetype(FUsers.size()); }
    const TSimUser &At(qsizetype AIndex) const { return FUsers[std::size_t(AIndex)]; }
    const std::vector<TSimUser> &All() const { return FUsers; }
    // Index of the first user whose ExtUserID is not less than (LowerBound) or greater than
    // (UpperBound) AExtUserID; Count() when there is none.
    qsizetype LowerBound(const QString &AExtUserID) const;
    qsizetype UpperBound(const QString &AExtUserID) const;
    const TSimUser *Find(const QString &AExtUserID) const;

    // Key changes; false when the user does not exist.
    bool CancelKey(const QString &AExtUserID);
    bool SetKey(const QString &AExtUserID, const QString &ARomCode);

    // The key elements of every changed user, and their restoration over the same users. Entries
    // for users that do not exist are skipped.
    QByteArray StateJson() const;
    bool ApplyState(const QByteArray &AJson, QString &AError);

private:
    explicit TSimUsers(std::vector<TSimUser> AUsers) : FUsers(std::move(AUsers)) {}
    TSimUser *FindMutable(const QString &AExtUserID);

    std::vector<TSimUser> FUsers;
    QSet<QString> FChanged;
};
