#pragma once

#include "TSaltoSimulator.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSsl>

#include <memory>

class QTcpServer;
class QTcpSocket;
class QTextStream;

// How the simulator misbehaves, for tests of the client's failure paths.
enum class TSimFault {
    None,
    Silent,     // reads the request and never answers
    CloseEarly, // sends half of the answer, then closes
    Garbage,    // sends bytes that are no answer at all, then closes
    Slow,       // sends the answer in small pieces with a pause between them
    Trickle,    // sends one byte of the answer per pause, for ever, never its end tag
    Flood       // sends the start of an answer, then filler as fast as the client takes it, for ever
};

struct TSimOptions {
    QHostAddress Bind = QHostAddress::LocalHost;
    quint16 iPort = 0;
    TSimFault Fault = TSimFault::None;
    int iSlowPauseMs = 200; // pause between the pieces of a slow answer, and between the bytes of a trickle
    int iSlowChunk = 16;    // bytes per piece of a slow answer
    // SHIP over HTTPS instead of TCP: every request a POST of the bare document, the answer the body of
    // the reply. The certificate and its private key are PEM files.
    bool bHttps = false;
    QString CertFile;
    QString KeyFile;
    // When set, a request without this key in "Salto-SHIP-Key" gets 401.
    QString ShipKey;
};

// Cuts the HTTP requests out of the bytes a client sends over HTTPS: the head up to its empty line, then
// as many bytes as Content-Length says.
class THttpRequestReader {
public:
    enum class TResult { NeedMore, Request, Invalid };
    struct TRequest {
        QByteArray Method;
        QHash<QByteArray, QByteArray> Headers; // names in lower case
        QByteArray Body;
    };
    static constexpr qsizetype cMaxHeadBytes = 64 * 1024;

    void Append(QByteArrayView ABytes) { FBuffer.append(ABytes.data(), ABytes.size()); }
    TResult Next(TRequest &ARequest);

private:
    QByteArray FBuffer;
};

// Cuts the requests out of the bytes a client sends: "STP/00/<n>/" (or "STP/01/<n>/", which some clients
// send) and n bytes each; line ends between two frames are skipped, and so is a missing one.
class TShipFrameReader {
public:
    enum class TResult { NeedMore, Request, Invalid };
    // The largest request taken: far above any real one (a few hundred bytes), so a header that claims
    // gigabytes is refused instead of being waited for.
    static constexpr qsizetype cMaxRequestBytes = qsizetype(16) * 1024 * 1024;

    void Append(QByteArrayView ABytes) { FBuffer.append(ABytes.data(), ABytes.size()); }
    // Request: the next request's n bytes are in ARequest and gone from the reader. NeedMore: its bytes
    // are still coming. Invalid: the bytes cannot be a frame; the reader is empty then.
    TResult Next(QByteArray &ARequest);
    void Clear() { FBuffer.clear(); }
    qsizetype Buffered() const { return FBuffer.size(); }

private:
    QByteArray FBuffer;
};

// A SHIP server on TCP: reads the frame "STP/00/<n>/" and n bytes of request, answers with a framed
// document in the simulator's style, and serves every open connection at once (one request after another,
// on one thread). A connection may carry one request or many.
class TShipSimServer : public QObject {
    Q_OBJECT
public:
    explicit TShipSimServer(const TSimOptions &AOptions, std::unique_ptr<TSaltoSimulator> ASimulator = {},
                            QObject *AParent = nullptr);
    ~TShipSimServer() override;

    bool Listen(QString &AError);
    quint16 Port() const;
    // One line per request goes here; none when null.
    void SetLog(QTextStream *ALog) { FLog = ALog; }
    int RequestCount() const { return FiRequests; }

    // "STP/00/" + n + "/" + declaration + document: classic as ISO-8859-1 bytes with n in characters,
    // real as UTF-8 bytes with n in bytes.
    static QByteArray FramedAnswer(const QString &ADocument, TSimStyle AStyle = TSimStyle::Classic);
    // The request document of a frame's bytes, read in the encoding its declaration names (UTF-8 or
    // ISO-8859-1; ISO-8859-1 without a declaration), without the declaration.
    static QString RequestText(const QByteArray &ARequest);
    // The answer's declaration and document as bytes, without a frame: what an HTTPS reply carries.
    static QByteArray AnswerBytes(const QString &ADocument, TSimStyle AStyle);
    static constexpr QByteArrayView cShipContentType = "application/vnd.saltosystems.ship.v1+xml";
    // Whether Qt's TLS backend ABackend can serve with a private key of this kind; false with AError when not.
    static bool BackendServesKey(const QString &ABackend, QSsl::KeyAlgorithm AAlgorithm, QString &AError);

signals:
    void RequestServed(const QString &ARequestName);

private:
    void OnNewConnection();
    void OnReadyRead(QTcpSocket *ASocket);
    void OnHttpsReadyRead(QTcpSocket *ASocket);
    void HandleHttpsRequest(QTcpSocket *ASocket, const THttpRequestReader::TRequest &ARequest);
    void HandleRequest(QTcpSocket *ASocket, const QByteArray &ARequest);
    void SendSlowly(QPointer<QTcpSocket> ASocket, QByteArray AData);
    void Trickle(QTcpSocket *ASocket, const QByteArray &AAnswer);
    void Flood(QTcpSocket *ASocket, const QByteArray &AAnswer);
    void LogLine(const QString &AText);

    TSimOptions FOptions;
    std::unique_ptr<TSaltoSimulator> FSimulator;
    QTcpServer *FServer = nullptr;
    QHash<QTcpSocket *, TShipFrameReader> FFrames; // the bytes of every open connection not yet taken as requests
    QHash<QTcpSocket *, THttpRequestReader> FHttpRequests; // the same over HTTPS
    QTextStream *FLog = nullptr;
    int FiRequests = 0;
};
