#pragma once

#include <QStringList>

class QCommandLineParser;

// "config get|set|set-key ABSCHNITT SCHLÜSSEL [WERT]": one value of CONFIG.INI read or written.
int CmdConfigGet(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdConfigSet(const QStringList &AValues, const QCommandLineParser &AOptions);
// Card keys and the SHIP key are kept in the stored form the settings dialog writes, never as plain text.
int CmdConfigSetKey(const QStringList &AValues, const QCommandLineParser &AOptions);
