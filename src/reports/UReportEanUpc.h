#pragma once

#include <QChar>
#include <QList>
#include <QRectF>
#include <QString>

// EAN and UPC symbols with their digits as written. The template designer draws a code whose last digit is not
// its check digit as it is, unless CalcCheckSum asks for the right one; libzint refuses such a code, so these
// few symbols are encoded here.

enum class TEanUpcKind { Ean8, Ean13, UpcA, UpcE };

struct TEanUpcModules {
    QString Modules;     // one character per module from the left: '1' dark, '0' light
    QList<int> Elements; // per module the guard or digit it belongs to, numbered from the left
};

// The GS1 check digit of EAN, UPC-A and ITF-14: weights 3 and 1 from the right.
QChar Gs1CheckDigit(const QString &ADigits);

// The check digit of a UPC-E code: that of the UPC-A number its number system and six digits stand for.
QChar UpcECheckDigit(const QString &ASystemAndSix);

// The modules of the symbol carrying ADigits as written, the last one taken as check digit: 8 digits for EAN-8,
// 13 for EAN-13, 12 for UPC-A, and for UPC-E the number system 0 or 1, six digits and the check digit. False
// with AError for other data.
bool EncodeEanUpc(TEanUpcKind AKind, const QString &ADigits, TEanUpcModules &AModules, QString &AError);

// Dark areas (in modules) of AModules laid out as AReference, libzint's symbol of the same kind with the right
// check digit: each guard and digit keeps its top and height there (guard bars reach below the digits), and an
// add-on right of the main symbol stays as it is.
QList<QRectF> EanUpcDarkAreas(const TEanUpcModules &AModules, const QList<QRectF> &AReference);
