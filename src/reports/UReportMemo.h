#pragma once

#include "reports/IReportContext.h"

#include <QRectF>
#include <QString>

class QPainter;
class TReportObject;

// Replaces every [expression] of a memo text by its value as printed text (see ReportValueToText). Brackets
// inside quoted texts and nested brackets belong to their expression; an opening bracket without its closing
// one stays as it is. Throws EBadgoraError naming the expression that failed.
QString ExpandReportMemo(const QString &AText, const IReportContext &AContext);

// Paints the memo's text (already expanded) into ARect: font, colour, alignment, gaps, wrapping, rotation.
// Fill and frame are the caller's.
void PaintMemoView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AText);
