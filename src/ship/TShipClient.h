#pragma once

#include "ship/UShipHttps.h"
#include "ship/xmlSaltoDBUserList.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <memory>

class QSslSocket;
class QTcpSocket;
class TShipAnswerReader;
class TShipParams;
namespace pugi {
class xml_document;
}

// The SHIP client on the wire: every operation sends one request document and reads one answer, over TCP in
// an STP frame or, with [SHIP] Transport=https, as an HTTPS POST. The users it reads are handed to the caller
// one by one; the desk's TShip puts them into the person table. Failures: false, or for the routines that
// return a text a non-empty AError, which always holds a German message then.
class TShipClient {
public:
    // The longest wait for further bytes of an answer.
    static constexpr int cReadWaitMs = 6000;
    // The longest a connection attempt may take, as long as a wait for bytes: a host that does not
    // answer (switched off, packets dropped by a firewall) would otherwise hold the desk for minutes.
    static constexpr int cConnectWaitMs = cReadWaitMs;
    static constexpr int cDefaultPort = 7700;
    // Users per page of the user list.
    static constexpr int cPageSize = 75;
    // The largest answer read: far above any real one (a page of 75 users is about 180 KB), so a broken or
    // hostile server cannot fill the memory with an answer that never ends.
    static constexpr qsizetype cMaxAnswerBytes = qsizetype(256) * 1024 * 1024;
    // The longest a whole exchange may take once connected, sending and reading together: far above any
    // real answer (a page comes in milliseconds), so a server that trickles bytes without ever ending its
    // answer cannot hold the desk for ever.
    static constexpr int cAnswerDeadlineMs = 5 * 60 * 1000;

    // Receives each user of an answer, read in full; a user that cannot be read fails the operation instead.
    using TUserSink = std::function<void(const TSaltoUserFields &AUser)>;

    TShipClient();
    virtual ~TShipClient();
    TShipClient(const TShipClient &) = delete;
    TShipClient &operator=(const TShipClient &) = delete;

    QString cHost() const { return FcHost; }
    void SetcHost(const QString &AValue) { FcHost = AValue; }
    QString cPort() const { return FcPort; }
    void SetcPort(const QString &AValue) { FcPort = AValue; }
    bool bActive() const { return FbActive; }
    TShipTransport Transport() const { return FTransport; }
    const TShipHttpsSettings &HttpsSettings() const { return FHttps; }
    void SetTransport(TShipTransport ATransport, const TShipHttpsSettings &AHttps = {});
    // Reads the transport, path, key and certificate check from CONFIG.INI again (the settings dialog's
    // connection test, after it stored them). A value that cannot be used fails every exchange with its
    // message until it is mended: a mistyped transport must never fall back to sending in clear.
    void LoadTransport();
    // Lowers the answer limit, so tests need not send hundreds of megabytes.
    void SetMaxAnswerBytes(qsizetype ABytes) { FiMaxAnswerBytes = ABytes; }
    // Shortens the time an exchange may take, so tests need not wait minutes.
    void SetAnswerDeadlineMs(int AMs) { FiAnswerDeadlineMs = AMs; }
    QString GetBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError);
    QString GetDesfireBinaryData(const QString &AExtUserID, const QString &ACardId, QString &AError);
    // Up to 100 rows of the SALTO table ADataset (Dataset.GetRows), the answer as sent. Only tests and the
    // fuzz target call this today; kept as part of the SHIP interface.
    QString GetDataset(QString &AError, const QString &ADataset);
    QString GetInfo(QString &AError);
    // The user AExtUserID ("SaltoDBUserList.Read" for one user); ASink gets them when SALTO knows them.
    bool GetUser(QString &AError, const QString &AExtUserID, const TUserSink &ASink);
    // Every user from AStartExtUserID on (all when empty), page by page; a user a page starts from that the
    // previous page ended with is handed over once.
    bool GetUserList(QString &AError, const QString &AStartExtUserID, const TUserSink &ASink);
    bool GetUserKeyStatusAndRomCode(QString &AError, const QString &AExtUserID, int &AKeyStatus, QString &ARomCode);
    bool Load();
    bool Save();
    bool SetUserCancelKey(QString &AError, const QString &AExtUserID);

protected:
    // The exchange on the wire: connects, sends the request's bytes and hands what comes back to AReader
    // until the answer is complete. False with AError set (and, once connected, logged and the
    // connection closed) when it does not get there. The fuzz targets put their bytes in its place.
    virtual bool Exchange(const QByteArray &ARequest, TShipAnswerReader &AReader, QString &AError);
    // Ends an exchange that failed while sending or reading: message to the log, connection closed.
    bool FailExchange(const QString &AMessage, QString &AError);
    // Sends ARequest now on a connection of its own, over TCP, without waiting for the answer: the next
    // Exchange of the same bytes reads the answer from there instead of connecting again, and any other
    // exchange closes it unread. Only a request that changes nothing at the server may go out early: it may
    // never be read. The fuzz targets, which have no connection, turn it off.
    virtual void PrepareExchange(const QByteArray &ARequest);
    // Exchange over HTTPS: the request's document posted, the response's body handed to AReader.
    bool ExchangeHttps(const QByteArray &ARequest, TShipAnswerReader &AReader, QString &AError);

private:
    bool CheckSettings(QString &AError) const;
    QString BuildRequest(const QString &ARequestName, const TShipParams *AParams) const;
    bool SendRequest(const QString &ARequest, QString &AAnswer, int &AErrorCode, QString &AError);
    // SendRequest with the answer's bytes as they came, for answers that go on as bytes.
    bool SendRequestBytes(const QString &ARequest, QByteArray &AAnswer, int &AErrorCode, QString &AError);
    bool ReadShipError(const QString &AAnswer, int &AErrorCode, QString &AError);
    void CloseConnection();
    // Closes the connection of a prepared request that was not read.
    void DropPreparedExchange();
    // Connects ASocket to the host and port; false (and the socket aborted) when that fails.
    bool ConnectTcp(QTcpSocket &ASocket) const;
    // The bytes of a user list answer and of its TEMP copy, in which the document is parsed; they must
    // outlive the document. Kept from page to page, their memory is reused.
    struct TAnswerBuffers {
        QByteArray Answer;
        QByteArray Copy;
        QFile CopyFile; // the copy's file, open while pages follow one another
    };
    // The request "SaltoDBUserList.Read" for AMaxCount users from AStartExtUserID on.
    QString UserListRequest(int AMaxCount, const QString &AStartExtUserID) const;
    // Sends "SaltoDBUserList.Read" and loads the answer (xmlUser.xml): FetchUserList and LoadUserList.
    // False with AError set when the exchange fails or the answer cannot be read.
    bool ReadUserList(QString &AError, int AMaxCount, const QString &AStartExtUserID, TAnswerBuffers &ABuffers,
                      pugi::xml_document &ADoc);
    // The exchange alone: the answer's bytes in ABuffers.Answer.
    bool FetchUserList(QString &AError, int AMaxCount, const QString &AStartExtUserID, TAnswerBuffers &ABuffers);
    // The TEMP copy of the fetched answer and its document.
    bool LoadUserList(QString &AError, TAnswerBuffers &ABuffers, pugi::xml_document &ADoc);

    QString FcHost;
    QString FcPort;
    bool FbActive = false;
    std::unique_ptr<QTcpSocket> FTcpClient;
    std::unique_ptr<QSslSocket> FSslClient;
    // A request sent ahead (PrepareExchange): its connection and its bytes, empty when there is none;
    // FbPreparedUnconnected when no connection came about for it.
    std::unique_ptr<QTcpSocket> FPreparedClient;
    QByteArray FPreparedRequest;
    bool FbPreparedUnconnected = false;
    TShipTransport FTransport = TShipTransport::Tcp;
    TShipHttpsSettings FHttps;
    QString FTransportError; // why the stored transport settings cannot be used; empty when they can
    qsizetype FiMaxAnswerBytes = cMaxAnswerBytes;
    int FiAnswerDeadlineMs = cAnswerDeadlineMs;
};
