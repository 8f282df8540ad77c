/*
 * Encrypts configuration values into prefixed Base64 text and decrypts them again. ProtectSecret
 * encodes the text to bytes and gives them to DPAPI on Windows, elsewhere to AES-256-GCM under a
 * key of the user's own; RevealSecret chooses the way back by the prefix. UserKey looks for that
 * key in the process cache, then in the key file, then in the keychain when that is built in, and
 * makes a new one only for ProtectSecret. The cache gKey is shared by all threads and is touched
 * only under gKeyMutex.
 */
#include "foundation/USecretStore.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UCodePage.h"
#include "foundation/ULog.h"
#include "foundation/USettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QThread>

#ifdef Q_OS_WIN
#include <windows.h>
#include <dpapi.h>
#else
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>
#endif

#ifdef BADGORA_HAVE_KEYCHAIN
#include <QEventLoop>
#include <qt6keychain/keychain.h>
#endif

namespace {

// The prefixes are part of the stored format: a value that starts with neither is read as the
// older scrambled form, so changing one cuts off the values already written.
const QString cAesPrefix = QStringLiteral("BGAES1:");
const QString cDpapiPrefix = QStringLiteral("BGDPAPI1:");
// 32 bytes are the 256 bits that AES-256 takes; a key of another length, from file or keychain, is
// rejected.
constexpr int cKeyBytes = 32;
constexpr int cNonceBytes = 12;
constexpr int cTagBytes = 16;
// Counted in bytes after the conversion to the code page.
constexpr int cMaxSecretBytes = 255;
// Ties every cipher text to its use here.
const QByteArray cAad = QByteArrayLiteral("Badgora CONFIG.INI");
// Service and key name together find the keychain entry; under other names the existing key would
// not be found.
const QString cKeychainService = QStringLiteral("Badgora");
const QString cKeychainKey = QStringLiteral("CONFIG.INI secret key");

// Held for the whole of UserKey, so two threads cannot each make a key.
QMutex gKeyMutex;
QByteArray gKey; // empty until loaded or made

// Windows protects secrets with DPAPI alone; the user's key and AES-GCM serve the other systems.
#ifndef Q_OS_WIN
QString KeyFileProblem(const QString &APath, const QString &AWhat)
{
    // Both texts go into one arg() call, so a "%2" within the path is not taken for a placeholder.
    return QStringLiteral("Der Schlüssel für geschützte Einstellungen (%1) %2.").arg(QDir::toNativeSeparators(APath), AWhat);
}

// Reads the key file: it must be this user's own, a plain file and readable by nobody else.
bool ReadKeyFile(const QString &APath, QByteArray &AKey, QString &AError)
{
    const QFileInfo info(APath);
    // isFile() follows links, so a link to a plain file would pass without the separate
    // isSymLink() test.
    if (info.isSymLink() || !info.isFile() || info.ownerId() != ::getuid()) {
        AError = KeyFileProblem(APath, QStringLiteral("gehört nicht diesem Benutzer oder ist keine Datei"));
        return false;
    }
    if (info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)) {
        // Opened up by someone: close it again before it is used.
        if (!QFile::setPermissions(APath, QFile::ReadOwner | QFile::WriteOwner)) {
            AError = KeyFileProblem(APath, QStringLiteral("ist für andere lesbar und kann nicht geschützt werden"));
            return false;
        }
        WriteDailyLog(QStringLiteral("Schlüsseldatei war für andere lesbar und wurde geschützt: ") + APath);
    }
    QFile file(APath);
    if (!file.open(QIODevice::ReadOnly)) {
        AError = KeyFileProblem(APath, QStringLiteral("kann nicht gelesen werden: ") + file.errorString());
        return false;
    }
    // trimmed() drops the line break that CreateKeyFile appends. fromBase64 skips invalid
    // characters without an error, so the length test below is what detects a damaged file: 44
    // characters must give 32 bytes.
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    if (key.size() != cKeyBytes) {
        AError = KeyFileProblem(APath, QStringLiteral("ist beschädigt"));
        return false;
    }
    // Assigned only after every test has passed, which lets UserKey hand in gKey itself: a failure
    // leaves the cache empty.
    AKey = key;
    return true;
}

// Writes a new key file without ever replacing one: when another process made one meanwhile, that
// one is read and used.
bool CreateKeyFile(const QString &APath, const QByteArray &AKey, QByteArray &AUsedKey, QString &AError)
{
    const QString folder = QFileInfo(APath).absolutePath();
    if (!QDir().mkpath(folder)) {
        AError = KeyFileProblem(APath, QStringLiteral("kann nicht angelegt werden: der Ordner fehlt"));
        return false;
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The process id keeps two programs that start together from writing to the same temporary
    // file.
    const QString temp = APath + QStringLiteral(".%1.new").arg(QCoreApplication::applicationPid());
    QFile file(temp);
    // The permissions are narrowed while the file is still empty, before any byte of the key is in
    // it.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        AError = KeyFileProblem(APath, QStringLiteral("kann nicht angelegt werden: ") + file.errorString());
        file.remove();
        return false;
    }
    const QByteArray text = AKey.toBase64() + '\n';
    // The flush brings write errors such as a full disk to light before the rename, so a partly
    // written key does not get the final name.
    const bool written = file.write(text) == text.size() && file.flush();
    file.close();
    if (!written) {
        AError = KeyFileProblem(APath, QStringLiteral("kann nicht geschrieben werden"));
        QFile::remove(temp);
        return false;
    }
    // rename() of QFile never replaces an existing file.
    if (!QFile::rename(temp, APath)) {
        // The key made here is dropped and the one on disk is used, so both processes encrypt
        // under the same key. AUsedKey can therefore differ from AKey, and callers must go on with
        // AUsedKey.
        QFile::remove(temp);
        return ReadKeyFile(APath, AUsedKey, AError);
    }
    AUsedKey = AKey;
    return true;
}

#ifdef BADGORA_HAVE_KEYCHAIN
bool KeychainUsable()
{
    // The secret service is reached over the session bus; without one there is nothing to ask, and a
    // job needs an event loop of the application's thread.
    if (qEnvironmentVariable("BADGORA_SECRET_STORE") == QStringLiteral("file"))
        return false;
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

void RunJob(QKeychain::Job &AJob)
{
    // The jobs live on the callers' stack and are still asked for their result after the loop, so
    // they must not delete themselves.
    AJob.setAutoDelete(false);
    QEventLoop loop;
    // Connected before start(), so the end of the job cannot be missed. User input is held back
    // while the loop runs, which keeps the operator from starting something else in the middle of
    // it.
    QObject::connect(&AJob, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    AJob.start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The key from the secret service: true with AKey when there is one; false when there is none yet
// (AAvailable true) or the service cannot be used (AAvailable false).
bool ReadKeychainKey(QByteArray &AKey, bool &AAvailable)
{
    QKeychain::ReadPasswordJob job(cKeychainService);
    job.setKey(cKeychainKey);
    RunJob(job);
    // A missing entry still shows that the service answers, so UserKey may store a new key there;
    // other errors lead it to the key file instead.
    AAvailable = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
    if (job.error() != QKeychain::NoError)
        return false;
    const QByteArray key = QByteArray::fromBase64(job.binaryData().isEmpty() ? job.textData().toLatin1()
                                                                           : job.binaryData());
    // An entry of the wrong length counts as no key, with AAvailable still true.
    if (key.size() != cKeyBytes)
        return false;
    AKey = key;
    return true;
}

bool WriteKeychainKey(const QByteArray &AKey)
{
    QKeychain::WritePasswordJob job(cKeychainService);
    job.setKey(cKeychainKey);
    // Stored as Base64 because raw key bytes would not survive as text; ReadKeychainKey decodes
    // it.
    job.setTextData(QString::fromLatin1(AKey.toBase64()));
    RunJob(job);
    return job.error() == QKeychain::NoError;
}
#endif

// The user's key, loaded once per process; made when ACreate and there is none yet.
bool UserKey(bool ACreate, QByteArray &AKey, QString &AError)
{
    QMutexLocker lock(&gKeyMutex);
    if (!gKey.isEmpty()) {
        AKey = gKey;
        return true;
    }
    const QString path = UserSecretKeyPath();
    // exists() follows links and reports false for a dangling one; the second test sends that case
    // to ReadKeyFile, which refuses it. Once a file is there, a failure to read it ends the
    // search: a newly made key could not open the values already stored.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (!ReadKeyFile(path, gKey, AError))
            return false;
        AKey = gKey;
        return true;
    }
#ifdef BADGORA_HAVE_KEYCHAIN
    // Stays false when the keychain cannot be used, so a new key then goes to the file.
    bool keychainAvailable = false;
    if (KeychainUsable()) {
        if (ReadKeychainKey(gKey, keychainAvailable)) {
            AKey = gKey;
            return true;
        }
    }
#endif
    // Reading stops here, since a fresh key could not decrypt anything.
    if (!ACreate) {
        AError = QStringLiteral("Für diesen Benutzer gibt es keinen Schlüssel für geschützte Einstellungen (%1).")
                     .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QByteArray key(cKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), cKeyBytes) != 1)
        throw EBadgoraError(QStringLiteral("Es konnte kein zufälliger Schlüssel erzeugt werden."));
#ifdef BADGORA_HAVE_KEYCHAIN
    // When the keychain does not take the key, the same key goes to the file below.
    if (keychainAvailable && WriteKeychainKey(key)) {
        gKey = key;
        AKey = gKey;
        return true;
    }
#endif
    // gKey receives the key that ended up on disk, perhaps another process's; for that reason AKey
    // is copied from gKey and not from key.
    if (!CreateKeyFile(path, key, gKey, AError))
        return false;
    AKey = gKey;
    return true;
}
#endif

QByteArray SecretBytes(const QString &APlain)
{
    // The cut comes after the encoding: of 300 characters the first 255 bytes are kept. Characters
    // outside the code page have become "?" by then and come back as such.
    return ToAnsi(APlain).left(cMaxSecretBytes);
}

#ifndef Q_OS_WIN
// The result holds nonce, cipher text and tag in that order, and AesReveal relies on it. Ten plain
// bytes give 12 + 10 + 16 = 38 bytes, which are 52 Base64 characters, 59 with the prefix.
QString AesProtect(const QByteArray &AKey, const QByteArray &APlain)
{
    // Drawn anew for each value, because GCM loses its protection when a nonce repeats under one
    // key. The same text therefore gives a different result each time.
    QByteArray nonce(cNonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), cNonceBytes) != 1)
        throw EBadgoraError(QStringLiteral("Es konnte keine Zufallszahl erzeugt werden."));
    QByteArray out = nonce;
    out.resize(cNonceBytes + APlain.size() + cTagBytes);
    // Taken after resize(), which may move the buffer.
    auto *cipherText = reinterpret_cast<unsigned char *>(out.data() + cNonceBytes);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    // The order is fixed: cipher, nonce length, key and nonce, additional data (null output),
    // text, and the tag last, since it exists only after the final step. The first failure stops
    // the chain, a null context included.
    const bool ok =
        ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, cNonceBytes, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(AKey.constData()),
                           reinterpret_cast<const unsigned char *>(nonce.constData())) == 1 &&
        EVP_EncryptUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char *>(cAad.constData()),
                          int(cAad.size())) == 1 &&
        EVP_EncryptUpdate(ctx, cipherText, &length, reinterpret_cast<const unsigned char *>(APlain.constData()),
                          int(APlain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, cipherText + length, &finalLength) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, cTagBytes, cipherText + APlain.size()) == 1;
    // Freed before the result is tested, so the exception leaks nothing; freeing a null context
    // does nothing.
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw EBadgoraError(QStringLiteral("Eine Einstellung konnte nicht verschlüsselt werden."));
    return cAesPrefix + QString::fromLatin1(out.toBase64());
}

bool AesReveal(const QByteArray &AKey, const QByteArray &AData, QByteArray &APlain)
{
    // Shorter data would make textSize negative. Exactly 28 bytes pass and stand for an empty
    // text.
    if (AData.size() < cNonceBytes + cTagBytes)
        return false;
    const qsizetype textSize = AData.size() - cNonceBytes - cTagBytes;
    const auto *nonce = reinterpret_cast<const unsigned char *>(AData.constData());
    const auto *cipherText = nonce + cNonceBytes;
    // A copy, because the OpenSSL call below wants a pointer that is not const.
    QByteArray tag = AData.right(cTagBytes);
    QByteArray plain(textSize, '\0');
    auto *out = reinterpret_cast<unsigned char *>(plain.data());
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    int finalLength = 0;
    // The tag must be set before the final step, which compares it. A wrong key, changed data or a
    // different cAad fails there, so the decrypted bytes are handed out only after this chain.
    const bool ok =
        ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, cNonceBytes, nullptr) == 1 &&
        EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(AKey.constData()), nonce) == 1 &&
        EVP_DecryptUpdate(ctx, nullptr, &length, reinterpret_cast<const unsigned char *>(cAad.constData()),
                          int(cAad.size())) == 1 &&
        EVP_DecryptUpdate(ctx, out, &length, cipherText, int(textSize)) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, cTagBytes, tag.data()) == 1 &&
        EVP_DecryptFinal_ex(ctx, out + length, &finalLength) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return false;
    APlain = plain;
    return true;
}
#else
QString DpapiProtect(const QByteArray &APlain)
{
    // DATA_BLOB has no const pointer, hence the cast; the input is only read.
    DATA_BLOB in{DWORD(APlain.size()), reinterpret_cast<BYTE *>(const_cast<char *>(APlain.constData()))};
    DATA_BLOB out{0, nullptr};
    // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than open a window.
    if (!CryptProtectData(&in, L"Badgora", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw EBadgoraError(QStringLiteral("Eine Einstellung konnte nicht mit dem Windows-Datenschutz geschützt werden."));
    const QByteArray bytes(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // Windows allocates the output buffer and the caller must release it with LocalFree.
    LocalFree(out.pbData);
    return cDpapiPrefix + QString::fromLatin1(bytes.toBase64());
}

bool DpapiReveal(const QByteArray &AData, QByteArray &APlain)
{
    DATA_BLOB in{DWORD(AData.size()), reinterpret_cast<BYTE *>(const_cast<char *>(AData.constData()))};
    DATA_BLOB out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return false;
    APlain = QByteArray(reinterpret_cast<const char *>(out.pbData), int(out.cbData));
    // Overwrites the plain text in the Windows buffer before that memory goes back; the compiler
    // may not drop this call as it may a plain memset.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return true;
}
#endif

} // namespace

bool IsProtectedSecret(const QString &AStored)
{
    // Both prefixes count on every platform, so a value from the other kind of system gets a clear
    // error instead of being unscrambled into nonsense.
    return AStored.startsWith(cAesPrefix) || AStored.startsWith(cDpapiPrefix);
}

QString UserSecretKeyPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/badgora/secret.key");
}

void ForgetUserSecretKey()
{
    // Only the cached copy goes; the key file and keychain entry stay, and the next UserKey call
    // searches again.
    QMutexLocker lock(&gKeyMutex);
    gKey.fill('\0');
    gKey.clear();
}

QString ProtectSecret(const QString &APlain)
{
    const QByteArray plain = SecretBytes(APlain);
    // Leaves before a key is looked for, so saving an empty value does not create one.
    if (plain.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    return DpapiProtect(plain);
#else
    QByteArray key;
    QString error;
    if (!UserKey(true, key, error))
        throw EBadgoraError(error + QStringLiteral(" Der Wert wurde nicht gespeichert."));
    return AesProtect(key, plain);
#endif
}

bool RevealSecret(const QString &AStored, QString &APlain, QString &AError)
{
    APlain.clear();
    AError.clear();
    // Must come before the prefix is cut off, because the code below takes every value without the
    // DPAPI prefix for AES.
    if (!IsProtectedSecret(AStored)) {
        APlain = ScrambleText(AStored); // the older, scrambled form
        return true;
    }
    const bool dpapi = AStored.startsWith(cDpapiPrefix);
    // Skips 9 characters for DPAPI or 7 for AES; damaged Base64 is not noticed here but when the
    // decryption fails.
    const QByteArray data =
        QByteArray::fromBase64(AStored.mid(dpapi ? cDpapiPrefix.size() : cAesPrefix.size()).toLatin1());
    const QString unreadable = QStringLiteral("Ein geschützter Wert in CONFIG.INI kann von diesem Benutzer nicht "
                                              "gelesen werden (für einen anderen Benutzer geschützt oder beschädigt). "
                                              "Bitte in den Einstellungen neu eingeben.");
    QByteArray plain;
    if (dpapi) {
#ifdef Q_OS_WIN
        if (!DpapiReveal(data, plain)) {
            AError = unreadable;
            return false;
        }
#else
        AError = QStringLiteral("Ein geschützter Wert in CONFIG.INI wurde unter Windows gespeichert und kann hier nicht "
                                "gelesen werden. Bitte in den Einstellungen neu eingeben.");
        return false;
#endif
    } else {
#ifdef Q_OS_WIN
        AError = unreadable + QLatin1Char(' ') +
                 QStringLiteral("Unter Windows werden Einstellungen mit dem Windows-Datenschutz geschützt.");
        return false;
#else
        QByteArray key;
        // The false keeps UserKey from making a key, and its own reason is appended to the general
        // message.
        if (!UserKey(false, key, AError)) {
            AError = unreadable + QLatin1Char(' ') + AError;
            return false;
        }
        if (!AesReveal(key, data, plain)) {
            AError = unreadable;
            return false;
        }
#endif
    }
    APlain = FromAnsi(plain);
    // Wipes the decoded bytes once the text is made from them; APlain still holds the secret and
    // is the caller's to look after.
    plain.fill('\0');
    return true;
}
