#pragma once

#include "TSimUsers.h"

#include <QPair>
#include <QSet>
#include <QString>

#include <pugixml.hpp>

// Where a user list page starts when StartingFromExtUserID names a user: with that user
// (Inclusive) or after it (Exclusive).
enum class TSimPaging { Inclusive, Exclusive };

struct TSimSettings {
    TSimPaging Paging = TSimPaging::Inclusive;
    QSet<QPair<int, int>> MifareOmit; // sector, block pairs left out of Mifare key data
    QString StatePath;                // key changes are kept here when set
};

// One answered request: the answer document and what the request log shows of it.
struct TSimReply {
    QString Document;
    QString RequestName;
    QString Detail; // the main parameter and the outcome
};

// Answers SHIP requests like a SALTO server: one answer document per request document.
class TSaltoSimulator {
public:
    static constexpr int cDemoUserCount = 250;

    // SALTO-like exception codes of the answers.
    static constexpr int cMalformedRequest = 1;
    static constexpr int cInvalidParameter = 2;
    static constexpr int cUnknownUser = 3;
    static constexpr int cUnknownRequest = 502;

    // The demo set: cDemoUserCount generated users.
    TSaltoSimulator();
    explicit TSaltoSimulator(TSimUsers AUsers, TSimSettings ASettings = {});
    virtual ~TSaltoSimulator() = default;

    // Loads the state file when there is one; a missing file is a fresh start.
    bool RestoreState(QString &AError);

    // The answer document (RequestResponse) for one request document; unknown requests and
    // malformed documents get an Exception answer.
    QString Answer(const QString &ARequestDocument) { return Reply(ARequestDocument).Document; }
    virtual TSimReply Reply(const QString &ARequestDocument);

    const TSimUsers &Users() const { return FUsers; }
    const TSimSettings &Settings() const { return FSettings; }

    // The name of the request in a document, empty when it cannot be read.
    static QString RequestNameOf(const QString &ARequestDocument);
    // "9:1,12:0": sector:block pairs separated by commas.
    static bool ParseMifareOmit(const QString &AText, QSet<QPair<int, int>> &AOmit, QString &AError);

protected:
    virtual QString AnswerGetInfo();

private:
    void ReadUserList(pugi::xml_node AParams, TSimReply &AReply) const;
    void CancelKey(pugi::xml_node AParams, TSimReply &AReply);
    void GetKeyBinaryData(pugi::xml_node AParams, TSimReply &AReply);
    void GetRows(pugi::xml_node AParams, TSimReply &AReply) const;
    static void Fail(TSimReply &AReply, int ACode, const QString &AMessage);
    // Writes the state file after a change; a failure shows in the request log.
    void KeepState(TSimReply &AReply);

    TSimUsers FUsers;
    TSimSettings FSettings;
};
