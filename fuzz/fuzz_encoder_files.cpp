// The files the encoder tool leaves in Data/ (uid.dat, error.dat, encoders.dat) and that the encoding
// job reads back: any content gives an outcome, and a result is a success only for code 0.
#include "FuzzFiles.h"

#include "encoder/UEncoderFiles.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *AData, size_t ASize)
{
    const QString path = FuzzFiles::Write(QStringLiteral("tool.dat"), AData, ASize);

    QStringList lines;
    if (!ReadToolFile(path, lines))
        FuzzFiles::Broken("tool file not readable");
    for (const QString &line : lines)
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            FuzzFiles::Broken("line with a line break", line.left(40));

    const TToolResult result = EvaluateResultFile(path);
    // No line is no success; otherwise code 0 and nothing else is.
    if (result.bSuccess != (!lines.isEmpty() && result.iCode == 0))
        FuzzFiles::Broken("success without code 0", QString::number(result.iCode));
    if (!result.bSuccess && lines.isEmpty() && result.cMessage.isEmpty())
        FuzzFiles::Broken("failure without a message");

    QString cardId;
    int cardType = -1;
    bool hasType = false;
    if (ReadUidFile(path, cardId, cardType, hasType)) {
        const QString forShip = CardIdForShip(cardId, hasType ? cardType : 0);
        if (cardId.size() <= 14 && forShip.size() != 14)
            FuzzFiles::Broken("card ID for SALTO not 14 characters", forShip);
    }
    return 0;
}
