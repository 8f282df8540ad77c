/*
 * Provides a certificate and key pair for TLS tests, either copied from a prepared folder or made
 * by openssl. The folder named in the environment goes first: if copying from it fails, openssl is
 * not tried. Both ways write to the same two paths, which are handed back through the reference
 * arguments.
 */
#include "TTestCertificate.h"

#include "UWine.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

bool CopyMadeCertificate(const QString &AFolder, const QString &AName, const QString &ACertPath,
                         const QString &AKeyPath, QString &AError)
{
    const QDir folder(AFolder);
    for (const auto &[from, to] : {std::pair{folder.filePath(AName + QStringLiteral(".crt")), ACertPath},
                                   std::pair{folder.filePath(AName + QStringLiteral(".key")), AKeyPath}}) {
        // QFile::copy does not overwrite, so a pair from an earlier run has to go first. The
        // certificate is copied before the key; if the key fails, the new certificate stays
        // behind.
        QFile::remove(to);
        if (!QFile::copy(from, to)) {
            AError = QStringLiteral("BADGORA_TEST_CERTS: %1 cannot be copied to %2").arg(from, to);
            return false;
        }
    }
    return true;
}

} // namespace

bool MakeTestCertificate(const QString &ADir, const QString &AName, QString &ACertPath, QString &AKeyPath,
                         QString &AError)
{
    // Set before anything is made, so the paths are filled in even when the function returns
    // false.
    ACertPath = QDir(ADir).filePath(AName + QStringLiteral(".crt"));
    AKeyPath = QDir(ADir).filePath(AName + QStringLiteral(".key"));
    const QString made = qEnvironmentVariable("BADGORA_TEST_CERTS");
    if (!made.isEmpty())
        return CopyMadeCertificate(made, AName, ACertPath, AKeyPath, AError);
#ifdef Q_OS_WIN
    // Qt's TLS backend on Windows (Schannel) serves only with an RSA or DSA key; an RSA key of useful size
    // may take a second.
    const QStringList key{QStringLiteral("rsa:2048")};
#else
    // An EC key is made in milliseconds.
    const QStringList key{QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                          QStringLiteral("ec_paramgen_curve:prime256v1")};
#endif
    QProcess openssl;
    // Without -nodes openssl would ask for a passphrase to encrypt the key. The subjectAltName
    // entries let a client match the host by name or by address.
    openssl.start(QStringLiteral("openssl"),
                  QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey")} + key +
                      QStringList{QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"),
                                  QStringLiteral("-subj"), QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                                  QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                                  QStringLiteral("-keyout"), AKeyPath, QStringLiteral("-out"), ACertPath});
    // A program that cannot be started also ends up here, as waitForFinished then returns false;
    // errorString names that cause, while standard error explains a failed run.
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        AError = QStringLiteral("openssl: ") + openssl.errorString() + QLatin1Char(' ') +
                 QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

QByteArray NoTlsServerReason()
{
    if (RunningUnderWine())
        return QByteArrayLiteral("Wine's PFXImportCertStore (GnuTLS) cannot read the PKCS#12 bundle Qt's Schannel "
                                 "backend makes of the certificate and key, so no TLS server runs under Wine");
    return {};
}
