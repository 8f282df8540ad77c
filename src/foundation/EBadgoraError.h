#pragma once

#include <QString>
#include <stdexcept>

// How a failure travels, everywhere in the system:
//
// - A failure that belongs to the ordinary course (no connection, an unreadable answer or file, a value
//   that does not fit) is a result: the routine returns false, an empty std::optional or a small result
//   type, and then always sets a non-empty German message the operator can act on. Success leaves no
//   message. An operator's cancel is no failure; a routine that can be cancelled says in its header how it
//   tells a cancel (for example false with an empty message).
// - Routines that keep an established signature (the SHIP client's IShip, the database connection's
//   ConnectDB and LastError) follow the same rule in their own shape; their header says how a failure is
//   told, and every caller tests it that way.
// - A failure after which the current action cannot go on throws EBadgoraError. It ends only in the UI's
//   guarded action runner (RunGuarded in ui/UErrorDisplay, with the application's start and event loop
//   guards) and in the command line's main.
// - Any other catch either turns the exception into a result at a named boundary (its comment says so),
//   or cleans up and throws again, at most adding where the failure happened. No catch is empty, and
//   none only returns.
//
// The one exception type of the system: an unexpected failure that ends the current action
// and reaches the application's general error display with its German message.
class EBadgoraError : public std::runtime_error {
public:
    explicit EBadgoraError(const QString &AMessage);
    const QString &Message() const { return FcMessage; }

private:
    QString FcMessage;
};
