#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

class QSslCertificate;

// SHIP over HTTPS, as SALTO Space offers it beside the plain TCP port: each request is an HTTP/1.1 POST
// of the bare document (no STP frame) with the shared key in "Salto-SHIP-Key"; the answer is the body.

enum class TShipTransport { Tcp, Https };
// How the server's certificate is checked: by the system's trusted authorities, or against the
// SHA-256 fingerprint of the server certificate the site handed out (a self-signed one, typically).
enum class TShipCertCheck { System, Pinned };

struct TShipHttpsSettings {
    QString cPath = QStringLiteral("/");
    QString cKey; // the plain key: goes into the request header, never into a log
    TShipCertCheck CertCheck = TShipCertCheck::System;
    QString cCertFingerprint; // SHA-256 of the pinned server certificate, hex, with or without colons
};

inline constexpr QByteArrayView cShipContentType = "application/vnd.saltosystems.ship.v1+xml";

// "AB:12:...": the SHA-256 fingerprint of a certificate as the dialog shows it and CONFIG.INI holds it.
QString CertificateFingerprint(const QSslCertificate &ACertificate);
// Compares two fingerprints whatever their letter case, colons or blanks.
bool SameFingerprint(const QString &A, const QString &B);
// The fingerprint of the first certificate in a PEM or DER file. False with a German message when the
// file cannot be read or holds no certificate.
bool CertificateFileFingerprint(const QString &AFileName, QString &AFingerprint, QString &AError);

// The document of a framed SHIP request ("STP/00/<n>/" + document + CR LF): what an HTTPS request carries.
QByteArray ShipDocumentOfFrame(const QByteArray &AFramed);
// The request's bytes: head and body. The key goes in only when there is one.
QByteArray ShipHttpsRequest(const QString &AHost, quint16 APort, const TShipHttpsSettings &ASettings,
                            const QByteArray &ADocument);

// Reads an HTTP/1.1 response as its bytes come: the status line and head, then the body by
// Content-Length, in chunks, or up to the end of the connection when the head names neither.
class THttpResponseReader {
public:
    enum class TState { Reading, Complete, Invalid, TooLarge };
    static constexpr qsizetype cMaxHeadBytes = 64 * 1024;

    explicit THttpResponseReader(qsizetype AMaxBodyBytes) : FiMaxBodyBytes(AMaxBodyBytes) {}
    TState Append(QByteArrayView ABytes);
    // The connection ended: a body that runs to the end of the connection is complete now.
    TState Closed();
    TState State() const { return FState; }
    int Status() const { return FiStatus; }
    QString Reason() const { return FReason; }
    const QByteArray &Body() const { return FBody; }

private:
    TState Parse();
    bool ParseHead(qsizetype AHeadEnd);
    TState ParseChunks();

    qsizetype FiMaxBodyBytes;
    QByteArray FBuffer; // bytes not yet taken into head or body
    bool bHead = false;
    bool bChunked = false;
    bool bToClose = false;
    qint64 FiLength = -1;
    int FiStatus = 0;
    QString FReason;
    QHash<QByteArray, QByteArray> FHeaders;
    QByteArray FBody;
    TState FState = TState::Reading;
};
