#pragma once

#include <QStringList>
#include <QTextStream>

#include <memory>

class IShip;
class QCommandLineParser;
class TReportRenderer;

// What the commands of badgoractl share: the two output streams, the SHIP client and the answer to a wrong call.
QTextStream &Out();
QTextStream &Err();

// A command's answer to arguments it cannot use: the command line prints the command's call and ends with 2.
constexpr int cWrongCall = -1;

// The shared SHIP client, with --host and --port when the command line gives them.
std::shared_ptr<IShip> ShipFor(const QCommandLineParser &AOptions);
// Prints the call on standard error; exit code 2.
int Usage(const QString &ACall);
// Page 1 at 300 dpi as the PNG file AFileName, its path on standard output; false after the message.
bool WriteFirstPage(TReportRenderer &ARenderer, const QString &AFileName);
