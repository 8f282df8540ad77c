#include "TTestCertificate.h"

#include <QDir>
#include <QProcess>

bool MakeTestCertificate(const QString &ADir, const QString &AName, QString &ACertPath, QString &AKeyPath,
                         QString &AError)
{
    ACertPath = QDir(ADir).filePath(AName + QStringLiteral(".crt"));
    AKeyPath = QDir(ADir).filePath(AName + QStringLiteral(".key"));
    QProcess openssl;
    // An EC key is made in milliseconds, an RSA key of useful size may take a second.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
                   QStringLiteral("-keyout"), AKeyPath, QStringLiteral("-out"), ACertPath});
    if (!openssl.waitForFinished(60000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        AError = QStringLiteral("openssl: ") + openssl.errorString() + QLatin1Char(' ') +
                 QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}
