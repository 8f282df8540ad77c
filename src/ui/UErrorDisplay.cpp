/*
 * Rethrows the exception being handled to sort it by type, so the single catch-all in RunGuarded
 * serves each kind of error.
 */
#include "ui/UErrorDisplay.h"

#include "foundation/EBadgoraError.h"
#include "foundation/UOperatorDialogs.h"

#include <exception>

void ShowCurrentException()
{
    try {
        // With no exception being handled, this would call std::terminate.
        throw;
    } catch (const EBadgoraError &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("Unbekannter Fehler."));
    }
}

void RunGuarded(const std::function<void()> &AAction)
{
    try {
        AAction();
    } catch (...) {
        ShowCurrentException();
    }
}
