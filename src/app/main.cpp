#include "app/UServices.h"
#include "foundation/EBadgoraError.h"
#include "foundation/ULog.h"
#include "foundation/UOperatorDialogs.h"
#include "foundation/UServiceRegistry.h"
#include "ui/UQtDialogs.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("QUILLdoor Badgora"));
    QApplication::setApplicationName(QStringLiteral("QUILLdoor Badgora"));
    InitEncoderLogging(QApplication::arguments());
    InstallQtDialogs(app);
    RegisterServices();

    try {
        // Until the main window exists, the program checks the SHIP connection and reports.
        QString error;
        const QString result = TServiceRegistry::Instance().Ship()->GetInfo(error);
        if (error.isEmpty())
            ShowInfo(QStringLiteral("Erfolgreich: \r") + result);
        else
            ShowError(QStringLiteral("Fehler: ") + error);
    } catch (const EBadgoraError &e) {
        ShowError(e.Message());
        return 1;
    }
    return 0;
}
