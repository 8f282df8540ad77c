#pragma once

#include "reports/IReportContext.h"

#include <QString>
#include <QVariant>
#include <memory>

// One expression of a template (the text between square brackets), parsed once and evaluated against the
// variables and the current data row as often as needed. Errors of any kind throw EBadgoraError with a
// German message that names the expression.
//
// Operands: variables (bare names or <Name>), the system variables Date, Time, Page, Page#, TotalPages,
// TotalPages#, Line, Line# (the last six from the report being printed), fields (<Personen."cVorname"> or
// Personen."cVorname"), texts in single quotes ('' for a quote) and character codes (#13#10), whole, hex ($1F)
// and decimal numbers, True/False, lists [a, b], function calls and the aggregates SUM, MIN, MAX, AVG, COUNT.
// Operators, loosest first: or xor; and; not; = <> < > <= >=; + -; * / div mod; unary minus.
// A display format may follow after a blank: "<expression> #<N|D|T|B><format>" (the value is then the text).
class TReportExpression {
public:
    explicit TReportExpression(const QString &AText);
    ~TReportExpression();
    TReportExpression(const TReportExpression &) = delete;
    TReportExpression &operator=(const TReportExpression &) = delete;

    const QString &Text() const { return FcText; }
    QVariant Evaluate(const IReportContext &AContext) const;

    // For an expression that compares a data field for equality with one other operand (<Personen."cExtUserID">
    // = <ID>, either side first): the field's data set and name and the other operand's value in AContext.
    // False for any other form and when the other operand cannot be evaluated.
    bool FieldEquality(const IReportContext &AContext, QString &ADataset, QString &AField, QVariant &AOther) const;

    // Parses and evaluates in one step.
    static QVariant Evaluate(const QString &AText, const IReportContext &AContext);

    struct TNode;

private:
    [[noreturn]] void Fail(const QString &AReason) const;

    QString FcText;
    std::unique_ptr<TNode> FoRoot;
    QChar FcFormatKind; // display format after " #", null without one
    QString FcFormat;
    QChar FcDecimalSeparator; // chosen by a number display format, null for the German one
};
