#pragma once

#include <QByteArray>
#include <QString>

// Card keys and database passwords at rest. CONFIG.INI often lies in a folder that many can read, so a
// secret is stored protected for the current user:
// - Windows: the system's data protection for the user (DPAPI), stored as "BGDPAPI1:" + Base64.
// - elsewhere: AES-256-GCM with a random key of the user's own, stored as "BGAES1:" + Base64 of
//   nonce (12 bytes), cipher text and tag (16 bytes). The key lives in the desktop's secret service
//   when one is running (QtKeychain) and otherwise in "<user configuration folder>/badgora/secret.key",
//   readable by its owner only. An existing key file is always used first, so a desk that once had
//   no secret service keeps reading its values when one appears.
// The protected text holds the secret's Windows-1252 bytes, cut to 255 like the older scrambled form.
// BADGORA_SECRET_STORE=file skips the secret service (tests, sessions without a desktop).

// True when AStored is in one of the protected forms.
bool IsProtectedSecret(const QString &AStored);

// The protected form of APlain; an empty secret stays empty. Throws EBadgoraError when no key can be
// had for this user (a message that names the key file or the secret service).
QString ProtectSecret(const QString &APlain);

// The plain secret of AStored. A value in a protected form is decrypted; any other value is taken as
// the older scrambled form and unscrambled. False with a German message (that never holds the secret)
// when a protected value cannot be read by this user: another user's, damaged, or the key is gone.
bool RevealSecret(const QString &AStored, QString &APlain, QString &AError);

// Forgets the key held in memory, so that the next use loads it again (tests that move the user's
// configuration folder).
void ForgetUserSecretKey();

// Where the key file of this user lies (also when it does not exist yet).
QString UserSecretKeyPath();
