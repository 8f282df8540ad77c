#pragma once

#include <QByteArray>
#include <QString>

// A throwaway self-signed certificate for "localhost" and 127.0.0.1 with its private key in ADir: ACertPath
// and AKeyPath are PEM files there. Made by the openssl program; where there is none (a Windows test run),
// BADGORA_TEST_CERTS names a folder of pairs made beforehand, AName.crt and AName.key, which are copied.
// False with AError when neither works.
bool MakeTestCertificate(const QString &ADir, const QString &AName, QString &ACertPath, QString &AKeyPath,
                         QString &AError);

// Why no TLS server of Qt can run here, for a QSKIP; empty where one can. Under Wine, PFXImportCertStore
// cannot read the PKCS#12 bundle that Qt's Schannel backend makes of a certificate and its key.
QByteArray NoTlsServerReason();
