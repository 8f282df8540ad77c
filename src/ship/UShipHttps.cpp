/*
 * Supplies what SHIP over HTTPS needs around the connection itself: certificate fingerprints, the
 * request's bytes and a reader for the response. ShipDocumentOfFrame strips the TCP frame, and
 * ShipHttpsRequest puts an HTTP head before the bare document. On the way back, each Append adds
 * bytes to FBuffer and runs Parse, which takes the head once and then the body in one of three
 * ways: by chunks, by a known length or up to the end of the connection. Only the last needs
 * Closed to finish it. Once FState has left Reading it stays as it is.
 */
#include "ship/UShipHttps.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSslCertificate>
#include <QUrl>

QString CertificateFingerprint(const QSslCertificate &ACertificate)
{
    // The 32 digest bytes give 64 digits and 31 colons.
    return QString::fromLatin1(ACertificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

namespace {

QString BareFingerprint(const QString &AText)
{
    // Keeps letters and digits only, in upper case: "ab:12 cd" becomes "AB12CD".
    QString bare;
    for (const QChar c : AText) {
        if (c.isLetterOrNumber())
            bare += c.toUpper();
    }
    return bare;
}

} // namespace

bool SameFingerprint(const QString &A, const QString &B)
{
    const QString bare = BareFingerprint(A);
    // Two empty fingerprints do not match, so an unset one never counts as equal.
    return !bare.isEmpty() && bare == BareFingerprint(B);
}

bool CertificateFileFingerprint(const QString &AFileName, QString &AFingerprint, QString &AError)
{
    AFingerprint.clear();
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly)) {
        AError = QStringLiteral("Die Zertifikatsdatei \"%1\" kann nicht gelesen werden: %2").arg(AFileName, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // PEM is tried first; only when that finds nothing are the same bytes read as DER.
    QList<QSslCertificate> certificates = QSslCertificate::fromData(bytes, QSsl::Pem);
    if (certificates.isEmpty())
        certificates = QSslCertificate::fromData(bytes, QSsl::Der);
    if (certificates.isEmpty() || certificates.first().isNull()) {
        AError = QStringLiteral("Die Datei \"%1\" enthält kein Zertifikat (PEM oder DER).").arg(AFileName);
        return false;
    }
    AFingerprint = CertificateFingerprint(certificates.first());
    return true;
}

QByteArray ShipDocumentOfFrame(const QByteArray &AFramed)
{
    QByteArray document = AFramed;
    if (document.startsWith("STP/")) {
        // "STP/00/<n>/": the document begins after the third slash.
        qsizetype at = -1;
        // For "STP/00/57/" at goes 3, 6, 9, and ten characters are removed. With fewer than three
        // slashes the input comes back untouched, line ends included.
        for (int i = 0; i < 3; ++i) {
            at = document.indexOf('/', at + 1);
            if (at < 0)
                return AFramed;
        }
        document.remove(0, at + 1);
    }
    // The frame's CR LF would otherwise count into Content-Length.
    while (document.endsWith('\n') || document.endsWith('\r'))
        document.chop(1);
    return document;
}

QByteArray ShipHttpsRequest(const QString &AHost, quint16 APort, const TShipHttpsSettings &ASettings,
                            const QByteArray &ADocument)
{
    QString path = ASettings.cPath.trimmed();
    if (!path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    // toAce gives an international name its ASCII form, or nothing when it cannot; the name then
    // goes in as Latin-1.
    QByteArray host = QUrl::toAce(AHost);
    if (host.isEmpty())
        host = AHost.toLatin1();
    // Without brackets the address's own colons would run into the one before the port: "::1" with
    // 443 gives "[::1]:443".
    if (AHost.contains(QLatin1Char(':')))
        host = '[' + AHost.toLatin1() + ']'; // an IPv6 address
    QByteArray head = "POST " + QUrl::toPercentEncoding(path, "/?=&;:@!$'()*+,~") + " HTTP/1.1\r\n";
    head += "Host: " + host + ':' + QByteArray::number(APort) + "\r\n";
    head += "Content-Type: " + cShipContentType.toByteArray() + "\r\n";
    head += "Accept: " + cShipContentType.toByteArray() + "\r\n";
    if (!ASettings.cKey.isEmpty())
        head += "Salto-SHIP-Key: " + ASettings.cKey.toUtf8() + "\r\n";
    head += "Content-Length: " + QByteArray::number(ADocument.size()) + "\r\n";
    // One exchange per connection, as on TCP: the next request connects anew.
    head += "Connection: close\r\n\r\n";
    return head + ADocument;
}

THttpResponseReader::TState THttpResponseReader::Append(QByteArrayView ABytes)
{
    if (FState != TState::Reading)
        return FState;
    FBuffer.append(ABytes.data(), ABytes.size());
    FState = Parse();
    return FState;
}

THttpResponseReader::TState THttpResponseReader::Closed()
{
    // An unfinished head, or a counted or chunked body cut short, leaves Reading in place: after
    // Closed, that tells the caller the response ended early.
    if (FState == TState::Reading && bHead && bToClose) {
        FBody += FBuffer;
        FBuffer.clear();
        FState = FBody.size() > FiMaxBodyBytes ? TState::TooLarge : TState::Complete;
    }
    return FState;
}

bool THttpResponseReader::ParseHead(qsizetype AHeadEnd)
{
    const QList<QByteArray> lines = FBuffer.left(AHeadEnd).split('\n');
    const QByteArray status = lines.first().trimmed();
    // "HTTP/1.1 200 OK"
    if (!status.startsWith("HTTP/1.") || status.size() < 12 || status.at(8) != ' ')
        return false;
    bool ok = false;
    // The code stands at 9 to 11, after the blank at 8; the reason starts at 12.
    FiStatus = status.mid(9, 3).toInt(&ok);
    if (!ok || FiStatus < 100)
        return false;
    FReason = QString::fromLatin1(status.mid(12).trimmed());
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines.at(i).indexOf(':');
        // Lower-case names make the lookups below independent of the sender's spelling. trimmed
        // also takes the CR that the split at LF leaves, and a repeated name keeps its last value.
        if (colon > 0)
            FHeaders.insert(lines.at(i).left(colon).trimmed().toLower(), lines.at(i).mid(colon + 1).trimmed());
    }
    FBuffer.remove(0, AHeadEnd + 4);
    bChunked = FHeaders.value("transfer-encoding").toLower().contains("chunked");
    if (!bChunked && FHeaders.contains("content-length")) {
        FiLength = FHeaders.value("content-length").toLongLong(&ok);
        if (!ok || FiLength < 0)
            return false;
    }
    // Chunks win over a Content-Length; with neither, FiLength is still -1 and the body runs to
    // the close.
    bToClose = !bChunked && FiLength < 0;
    bHead = true;
    return true;
}

THttpResponseReader::TState THttpResponseReader::ParseChunks()
{
    // Each finished chunk leaves the buffer, so a later call resumes at a size line. For "5", CR
    // LF, "Hello", CR LF, lineEnd is 1: ten bytes are needed, and five are taken from offset 3.
    for (;;) {
        const qsizetype lineEnd = FBuffer.indexOf("\r\n");
        if (lineEnd < 0)
            return FBuffer.size() > cMaxHeadBytes ? TState::Invalid : TState::Reading;
        QByteArray sizeText = FBuffer.left(lineEnd);
        const qsizetype extension = sizeText.indexOf(';');
        if (extension >= 0)
            sizeText.truncate(extension);
        bool ok = false;
        const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return TState::Invalid;
        // The search starts at the size line's own CR LF, which without trailers is the first half
        // of the CR LF CR LF.
        if (size == 0) {
            // The last chunk, then trailers up to an empty line.
            return FBuffer.indexOf("\r\n\r\n", lineEnd) >= 0 ? TState::Complete : TState::Reading;
        }
        // Tested before the data is awaited, so an oversized chunk ends the reading at its size
        // line.
        if (FBody.size() + size > FiMaxBodyBytes)
            return TState::TooLarge;
        if (FBuffer.size() < lineEnd + 2 + size + 2)
            return TState::Reading;
        FBody.append(FBuffer.constData() + lineEnd + 2, size);
        FBuffer.remove(0, lineEnd + 2 + size + 2);
    }
}

THttpResponseReader::TState THttpResponseReader::Parse()
{
    if (!bHead) {
        const qsizetype headEnd = FBuffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return FBuffer.size() > cMaxHeadBytes ? TState::Invalid : TState::Reading;
        if (!ParseHead(headEnd))
            return TState::Invalid;
    }
    if (bChunked)
        return ParseChunks();
    // The body gathers in FBuffer; Body stays empty until Closed moves it.
    if (bToClose) {
        return FBuffer.size() > FiMaxBodyBytes ? TState::TooLarge : TState::Reading;
    }
    if (FiLength > FiMaxBodyBytes)
        return TState::TooLarge;
    if (FBuffer.size() < FiLength)
        return TState::Reading;
    // Bytes beyond the length are dropped; a length of 0 completes at once with an empty body.
    FBody = FBuffer.left(FiLength);
    FBuffer.clear();
    return TState::Complete;
}
