/*
 * Hands each event to QApplication; an exception leaving it is displayed while still current, and
 * the event counts as unhandled.
 */
#include "app/TBadgoraApplication.h"

#include "ui/UErrorDisplay.h"

TBadgoraApplication::TBadgoraApplication(int &AArgc, char **AArgv) : QApplication(AArgc, AArgv) {}

bool TBadgoraApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        ShowCurrentException();
        return false;
    }
}
