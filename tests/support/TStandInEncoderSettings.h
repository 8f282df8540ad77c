#pragma once

#include "foundation/USettings.h"

// Section Badgora as a desk with the encoder tool stand-in has it: encoding on, its first virtual encoder
// and card printer, the demo keys, no wait after a card; and the shipped card template as the default.
inline void WriteStandInEncoderSettings()
{
    const QString badgora = QStringLiteral("Badgora");
    WriteConfigIni(badgora, QStringLiteral("EncoderActive"), QStringLiteral("1"));
    WriteConfigIni(badgora, QStringLiteral("KeyA"), StoredKeyOf(QStringLiteral("A0A1A2A3A4A5")));
    WriteConfigIni(badgora, QStringLiteral("KeyB"), StoredKeyOf(QStringLiteral("B0B1B2B3B4B5")));
    WriteConfigIni(badgora, QStringLiteral("Timeout"), QStringLiteral("5"));
    WriteConfigIni(badgora, QStringLiteral("TimerPrint"), QStringLiteral("0"));
    WriteConfigIni(badgora, QStringLiteral("Encoder"), QStringLiteral("Virtueller Encoder 1"));
    WriteConfigIni(badgora, QStringLiteral("Printer"), QStringLiteral("Virtueller Kartendrucker 1"));
    WriteConfigIni(QStringLiteral("REPORTE"), QStringLiteral("DEFAULT_REPORT_Auswertungen"), QStringLiteral("Ausweis.fr3"));
}
