#pragma once

#include <QString>

// A throwaway self-signed certificate for "localhost" and 127.0.0.1 with its private key, made by the
// openssl program in ADir: ACertPath and AKeyPath are PEM files there. False with AError when openssl
// cannot be run or fails.
bool MakeTestCertificate(const QString &ADir, const QString &AName, QString &ACertPath, QString &AKeyPath,
                         QString &AError);
