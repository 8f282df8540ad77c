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
// The memo's text as printed: its expressions (between its ExpressionDelimiters, "[" and "]" unless it names
// others) replaced by their values in the memo's display format; HideZeros prints a zero as nothing, and
// AllowExpressions="False" prints the text as written. Throws EBadgoraError as above.
QString ExpandReportMemo(const TReportObject &AMemo, const IReportContext &AContext);

// The area the memo takes with AText: ARect, or with AutoWidth as wide as its longest line plus the gaps,
// kept at the side its horizontal alignment holds to. Fill and frame are painted there.
QRectF ReportMemoRect(const TReportObject &AView, const QRectF &ARect, const QString &AText);

// Paints the memo's text (already expanded) into ARect: font, colour, alignment, gaps, wrapping, rotation.
// With AllowHTMLTags (or AllowHTML) the tags <b> <i> <u> <s> <sub> <sup> <font color="…"> and <br> format the text; LineSpacing
// and CharSpacing add pixels between lines and characters; Underlines rule a line under every text line down
// to the bottom. Fill and frame are the caller's.
void PaintMemoView(QPainter &APainter, const TReportObject &AView, const QRectF &ARect, const QString &AText);
