#pragma once

#include <QStringList>
#include <QTextStream>

#include <memory>

class IShip;

// What the commands of badgoractl share: the two output streams, options and the SHIP client.
QTextStream &Out();
QTextStream &Err();

// Takes "--name value" out of AArgs; false when the option is there without a value.
bool TakeOption(QStringList &AArgs, const QString &AName, QString &AValue, bool &AFound);
// The shared SHIP client with --host/--port taken out of AArgs; null after a usage error.
std::shared_ptr<IShip> ShipFor(QStringList &AArgs);
// Prints the command's call on standard error; exit code 2.
int Usage(const char *AText);
