// Runs inside a session of its own with a secret service (see CMakeLists.txt): the user's key for
// protected settings goes there instead of into a key file.
#include "foundation/USecretStore.h"

#include <QFileInfo>
#include <QTest>

class TestSecretKeychain : public QObject {
    Q_OBJECT

private slots:
    void keyLivesInTheSecretService();
};

void TestSecretKeychain::keyLivesInTheSecretService()
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        QFAIL("no session bus: this test runs through dbus-run-session with a secret service");
    ForgetUserSecretKey();
    const QString stored = ProtectSecret(QStringLiteral("A0A1A2A3A4A5"));
    QVERIFY(IsProtectedSecret(stored));
    QVERIFY2(!QFileInfo::exists(UserSecretKeyPath()), qPrintable(UserSecretKeyPath()));

    // A fresh start finds the key in the secret service again.
    ForgetUserSecretKey();
    QString plain;
    QString error;
    QVERIFY2(RevealSecret(stored, plain, error), qPrintable(error));
    QCOMPARE(plain, QStringLiteral("A0A1A2A3A4A5"));
    QVERIFY(!QFileInfo::exists(UserSecretKeyPath()));

    // Without the secret service (a session without a desktop) that value cannot be read, and a new
    // one gets a key file of its own.
    qputenv("BADGORA_SECRET_STORE", "file");
    ForgetUserSecretKey();
    QVERIFY(!RevealSecret(stored, plain, error));
    QVERIFY(plain.isEmpty());
    const QString other = ProtectSecret(QStringLiteral("B0B1B2B3B4B5"));
    QVERIFY(QFileInfo::exists(UserSecretKeyPath()));
    ForgetUserSecretKey();
    QVERIFY2(RevealSecret(other, plain, error), qPrintable(error));
    QCOMPARE(plain, QStringLiteral("B0B1B2B3B4B5"));
}

QTEST_GUILESS_MAIN(TestSecretKeychain)
#include "tst_secret_keychain.moc"
