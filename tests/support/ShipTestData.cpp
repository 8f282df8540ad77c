/*
 * Builds SALTO answers for tests from the inside out: user elements are joined into a list, the
 * list is wrapped in a response document, and a length header goes in front. Synthetic answers
 * carry the ISO-8859-1 declaration, while recorded ones bring their own from a fixture file; both
 * end in the same framing function, so the byte count is computed in one place. A separate helper
 * reads back the current day's log.
 */
#include "ShipTestData.h"

#include "foundation/UCodePage.h"
#include "foundation/UFolders.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

QByteArray Framed(const QByteArray &ADocument)
{
    // The declaration is 43 bytes and counts towards the length, so "<a/>" is framed as
    // "STP/00/47/" followed by declaration and document.
    return FramedBytes(cShipDeclarationBytes + ADocument);
}

QByteArray UserXml(const QByteArray &AExtUserID, const QList<QPair<QByteArray, QByteArray>> &AOverrides,
                   const QList<QByteArray> &AOmit)
{
    QList<QPair<QByteArray, QByteArray>> elements = {
        {"ExtUserID", AExtUserID},
        {"Title", ""},
        {"FirstName", "Vorname " + AExtUserID},
        {"LastName", "Nachname"},
        {"Office", "0"},
        {"AuditOpenings", "0"},
        {"UseADA", "0"},
        {"UseAntipassback", "0"},
        {"CalendarID", "1"},
        {"UseLockCalendar", "0"},
        {"GPF1", ""},
        {"GPF2", ""},
        {"GPF3", ""},
        {"GPF4", ""},
        {"GPF5", ""},
        {"AutoKeyEdit.ROMCode", "0"},
        {"CurrentROMCode", ""},
        {"UserActivation", "2024-01-01T00:00:00"},
        {"UserExpiration.Enabled", "1"},
        {"UserExpiration", "2030-12-31T23:59:59"},
        {"KeyExpirationDifferentFromUserExpiration", "0"},
        {"KeyRevalidation.UpdatePeriod", "0"},
        {"KeyRevalidation.UnitOfUpdatePeriod", "0"},
        {"CurrentKeyExists", "0"},
        {"CurrentKeyPeriod", "<StartDate>2024-01-01T00:00:00</StartDate><EndDate>2030-12-31T23:59:59</EndDate>"},
        {"CurrentKeyStatus", "0"},
        {"PINEnabled", "0"},
        {"PINCode", ""},
        {"WiegandCode", ""},
        {"IsBanned", "0"},
        {"KeyIsCancellableThroughBlacklist", "1"},
        {"LockdownEnabled", "0"},
        {"OverrideLockdown", "0"},
        {"OverridePrivacy", "0"},
        {"LocationFunctionTimezoneTableID", "0"},
        {"PhoneNumber", ""},
        {"MobileAppType", "0"},
        {"AuthorizationCodeList", ""},
        {"SaltoDB.AccessPermissionList.User_Door", ""},
        {"SaltoDB.AccessPermissionList.User_Zone", ""},
        {"SaltoDB.MembershipList.User_Group", ""}};
    // An override whose name is not in the list above is ignored without notice, so a misspelt
    // name leaves the default standing. When a name is given twice, the later text wins.
    for (const auto &override : AOverrides) {
        for (auto &element : elements) {
            if (element.first == override.first)
                element.second = override.second;
        }
    }
    QByteArray xml = "<SaltoDBUser>";
    for (const auto &element : elements) {
        // Omission is checked last, so an element that is both overridden and omitted stays out.
        if (AOmit.contains(element.first))
            continue;
        // Texts go in unescaped. CurrentKeyPeriod relies on this for its child elements, and a
        // caller must escape "&" or "<" itself.
        xml += '<' + element.first + '>' + element.second + "</" + element.first + '>';
    }
    return xml + "</SaltoDBUser>";
}

QByteArray UserListAnswer(const QByteArray &AUsers)
{
    return Framed("<RequestResponse><RequestName>SaltoDBUserList.Read</RequestName><Params><SaltoDBUserList>" + AUsers +
                  "</SaltoDBUserList><EOF>0</EOF></Params></RequestResponse>");
}

QByteArray UserListAnswer(const QList<QByteArray> &AExtUserIDs)
{
    QByteArray users;
    for (const QByteArray &id : AExtUserIDs)
        users += UserXml(id);
    return UserListAnswer(users);
}

QByteArray FramedBytes(const QByteArray &ADeclarationAndDocument)
{
    return "STP/00/" + QByteArray::number(ADeclarationAndDocument.size()) + '/' + ADeclarationAndDocument;
}

QByteArray RealAnswer(const QString &AFixture)
{
    QFile file(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/data/") + AFixture);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Fixture %s cannot be read", qPrintable(file.fileName()));
    // Trimming drops a final newline in the fixture before the bytes are counted.
    return FramedBytes(file.readAll().trimmed());
}

QString TodaysLog()
{
    // The daily log is written in the code page of the Windows desk there, in UTF-8 elsewhere.
    QFile file(LogFolder() + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
               QStringLiteral("KorvelLog.log"));
    // A log that cannot be opened and an empty one both give an empty string.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
#ifdef Q_OS_WIN
    return FromAnsi(file.readAll());
#else
    return QString::fromUtf8(file.readAll());
#endif
}
