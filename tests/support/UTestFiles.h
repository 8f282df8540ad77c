#pragma once

#include <QByteArray>
#include <QString>

// The whole content of a file; empty when it cannot be read.
QByteArray FileBytes(const QString &APath);

// Writes a file's whole content, making the folders it lacks; a file that cannot be written fails the
// running test.
void WriteFileBytes(const QString &APath, const QByteArray &ABytes);
