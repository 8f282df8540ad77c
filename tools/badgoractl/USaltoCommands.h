#pragma once

#include <QStringList>

class QCommandLineParser;

// The commands that ask SALTO: its server over SHIP and its database; db-check connects the signature database too.
int CmdShipInfo(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdUsers(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdUser(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdKeyStatus(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdCancelKey(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdKeyData(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdSearch(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdPhoto(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdDbCheck(const QStringList &AValues, const QCommandLineParser &AOptions);
