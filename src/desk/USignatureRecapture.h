#pragma once

#include <QString>

// Whether the person's signature is to be captured: always when none is stored, else when the operator
// answers "Yes" to "Es wurde schon eine Unterschrift erfasst. Neu Erfassen?". Reads the signature database
// oDB2; statement errors throw EBadgoraError.
bool SignatureCaptureWanted(const QString &AExtUserID);
