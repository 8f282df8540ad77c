#pragma once

#include <QStringList>

class QCommandLineParser;

// "encoders": the encoders the encoding tool offers. "encode": a card fed, read and encoded for one person.
int CmdEncoders(const QStringList &AValues, const QCommandLineParser &AOptions);
int CmdEncode(const QStringList &AValues, const QCommandLineParser &AOptions);
