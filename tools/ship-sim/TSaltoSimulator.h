#pragma once

#include "TSimAnswers.h"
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
    TSimStyle Style = TSimStyle::Classic;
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

    // Exception codes of the classic answers.
    static constexpr int cMalformedRequest = 1;
    static constexpr int cInvalidParameter = 2;
    static constexpr int cUnknownUser = 3;
    static constexpr int cUnknownRequest = 502;
    // The codes real SALTO servers give for the same faults.
    static constexpr int cRealMalformedRequest = 500;
    static constexpr int cRealInvalidParameter = 12;
    static constexpr int cRealUnknownUser = 200;
    static constexpr int cRealUnknownRequest = 502;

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

    // The classic code ACode as the style writes it.
    static int CodeFor(int ACode, TSimStyle AStyle);
    // True for the root elements requests come in: RequestResponse, as Badgora sends, and RequestCall.
    static bool IsRequestRoot(std::string_view AName);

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
    // ACode is the classic code; the answer carries it as the style writes it.
    void Fail(TSimReply &AReply, int ACode, const QString &AMessage) const;
    // Writes the state file after a change; a failure shows in the request log.
    void KeepState(TSimReply &AReply);

    TSimUsers FUsers;
    TSimSettings FSettings;
};
