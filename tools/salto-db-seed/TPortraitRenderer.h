#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Placeholder portraits for the stand-in of the SALTO database: recognisable at a glance (initials,
// ExtUserID, a colour of their own) and the same on every run.
class TPortraitRenderer {
public:
    static constexpr int cWidth = 300;
    static constexpr int cHeight = 400;
    static constexpr int cJpegQuality = 85;
    static constexpr int cPngQuality = 80; // Qt's scale: 80 is zlib level 1

    static QImage Portrait(const QString &AFirstName, const QString &ALastName, const QString &AExtUserID);
    // The neutral picture shown for a person without a photo (resources/default.jpg).
    static QImage NoPhoto();
    // AFormat "JPG" or "PNG"; empty on failure.
    static QByteArray Encode(const QImage &AImage, const char *AFormat);
};
