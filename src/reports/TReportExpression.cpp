/*
 * Turns the text of a template expression into a tree once and evaluates that tree against a
 * report context as often as needed. The constructor first splits off a trailing display format,
 * then TParser builds the nodes by recursive descent; Evaluate walks them with Eval and applies
 * the format to the result. Variables, fields and aggregates come from the context, other calls
 * from the report function table. Inside, failures travel as TReason; the public methods turn them
 * into an EBadgoraError that quotes the whole expression. Nesting and tree height are limited
 * while parsing, so the later recursion has a known depth.
 */
#include "reports/TReportExpression.h"

#include "foundation/EBadgoraError.h"
#include "reports/UReportFunctions.h"
#include "reports/UReportValues.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// One struct serves all kinds, and eKind decides which members count: vValue for a literal, cName
// for the rest except a list, cField for a field only, Children for operators, calls and lists. A
// node owns its children, so freeing the root frees the whole tree.
struct TReportExpression::TNode {
    enum TKind { Literal, Variable, Field, Unary, Binary, Call, List };
    TKind eKind = Literal;
    QVariant vValue;
    QString cName;  // variable, function, operator or dataset
    QString cField; // field of a dataset
    std::vector<std::unique_ptr<TNode>> Children;
    QStringList ArgTexts; // a call's arguments as written; aggregates hand them to the report
    int iHeight = 1;      // levels of the tree from this node down; evaluation recurses that deep
};

using TNode = TReportExpression::TNode;

namespace {

// Parsing, evaluating and freeing an expression recurse once per level. A template's expressions are
// a handful of levels deep; the limits keep a damaged or hostile template from exhausting the stack.
constexpr int cMaxNesting = 200; // brackets, function calls, "not" and signs inside one another
// A separate limit is needed because operator chains are parsed in a loop: they add height to the
// tree without adding to the nesting count.
constexpr int cMaxHeight = 500;  // levels of the parsed tree, e.g. a chain of 500 "+"

std::unique_ptr<TNode> MakeNode(TNode::TKind AKind, const QString &AName = QString())
{
    auto node = std::make_unique<TNode>();
    node->eKind = AKind;
    node->cName = AName;
    return node;
}

// A reason for a failure of the expression; the expression wraps it into the full message.
struct TReason {
    QString cText;
};

// An operator of a precedence level: a symbol, or a word such as "div" that ignores letter case.
struct TBinaryOperator {
    QString cText;
    bool bWord = false;
};

// Both words stand on one level, so they group from the left: "a xor b or c" is "(a xor b) or c".
const QList<TBinaryOperator> COrOperators{{QStringLiteral("or"), true}, {QStringLiteral("xor"), true}};
const QList<TBinaryOperator> CAndOperators{{QStringLiteral("and"), true}};
const QList<TBinaryOperator> CAdditiveOperators{{QStringLiteral("+"), false}, {QStringLiteral("-"), false}};
const QList<TBinaryOperator> CMultiplicativeOperators{{QStringLiteral("*"), false},
                                                      {QStringLiteral("/"), false},
                                                      {QStringLiteral("div"), true},
                                                      {QStringLiteral("mod"), true}};

bool IsNameStart(QChar AChar)
{
    return AChar.isLetter() || AChar == QLatin1Char('_');
}

bool IsNamePart(QChar AChar)
{
    return AChar.isLetterOrNumber() || AChar == QLatin1Char('_');
}

// Recursive descent over the text; the scanner runs on demand because "<" starts a reference where an
// operand is expected and is a comparison elsewhere.
class TParser {
public:
    explicit TParser(const QString &AText) : FcText(AText) {}

    std::unique_ptr<TNode> Parse()
    {
        // ParseOr stops at the first thing it cannot use. Whatever then remains is an error: "1 2"
        // fails at position 3.
        auto node = ParseOr();
        SkipBlanks();
        if (FiPos < FcText.size())
            Fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(FcText.at(FiPos)));
        return node;
    }

private:
    [[noreturn]] void Fail(const QString &AReason) const
    {
        // Positions are shown counted from 1. They tell where the parser stopped, which can lie
        // behind the actual mistake.
        throw TReason{QStringLiteral("Syntaxfehler an Stelle %1: %2").arg(FiPos + 1).arg(AReason)};
    }

    // One level of the recursive descent, for as long as the guard lives.
    class TLevel {
    public:
        explicit TLevel(TParser &AParser) : FParser(AParser)
        {
            // When Fail throws here the object was never completed, so its destructor does not run
            // and the count stays raised. That has no effect, because the exception ends this
            // parse.
            if (++FParser.FiNesting > cMaxNesting)
                FParser.Fail(QStringLiteral("zu tief geschachtelt (mehr als %1 Ebenen)").arg(cMaxNesting));
        }
        ~TLevel() { --FParser.FiNesting; }
        TLevel(const TLevel &) = delete;
        TLevel &operator=(const TLevel &) = delete;

    private:
        TParser &FParser;
    };

    // A node over its children: fails when the tree grows too high to evaluate.
    std::unique_ptr<TNode> Grown(std::unique_ptr<TNode> ANode) const
    {
        // The children must be attached before this call. A leaf has height 1, so "a + b" has 2; a
        // chain of plain operands with 499 "+" reaches 500 and passes, and one more "+" is
        // refused.
        for (const auto &child : ANode->Children)
            ANode->iHeight = std::max(ANode->iHeight, child->iHeight + 1);
        if (ANode->iHeight > cMaxHeight)
            Fail(QStringLiteral("zu viele Operatoren hintereinander (mehr als %1 Ebenen)").arg(cMaxHeight));
        return ANode;
    }

    void SkipBlanks()
    {
        while (FiPos < FcText.size() && FcText.at(FiPos).isSpace())
            ++FiPos;
    }

    // Moves past blanks as a side effect. ParsePrimary relies on this: after a false result FiPos
    // stands on a character that is not blank.
    bool AtEnd()
    {
        SkipBlanks();
        return FiPos >= FcText.size();
    }

    // Accepts a symbol operator; a longer operator sharing the start ("<=" for "<") does not match.
    bool Symbol(const QString &AOp)
    {
        SkipBlanks();
        if (!QStringView(FcText).mid(FiPos).startsWith(AOp))
            return false;
        for (const QString &longer : {QStringLiteral("<="), QStringLiteral("<>"), QStringLiteral(">=")})
            if (longer.size() > AOp.size() && longer.startsWith(AOp) &&
                QStringView(FcText).mid(FiPos).startsWith(longer))
                return false;
        FiPos += AOp.size();
        return true;
    }

    // Accepts a word operator (and, or, not, div, mod) ignoring letter case.
    bool Word(const QString &AWord)
    {
        SkipBlanks();
        const qsizetype end = FiPos + AWord.size();
        if (end > FcText.size() || QStringView(FcText).mid(FiPos, AWord.size()).compare(AWord, Qt::CaseInsensitive))
            return false;
        // The word must end here: without this test "order" would be read as "or" followed by
        // "der". On a mismatch FiPos stays in front of the word.
        if (end < FcText.size() && IsNamePart(FcText.at(end)))
            return false;
        FiPos = end;
        return true;
    }

    void Expect(const QString &AOp)
    {
        if (!Symbol(AOp)) {
            if (AtEnd())
                Fail(QStringLiteral("'%1' erwartet, aber Ende erreicht").arg(AOp));
            Fail(QStringLiteral("'%1' erwartet").arg(AOp));
        }
    }

    std::unique_ptr<TNode> Binary(const QString &AOp, std::unique_ptr<TNode> ALeft, std::unique_ptr<TNode> ARight) const
    {
        auto node = MakeNode(TNode::Binary, AOp);
        node->Children.push_back(std::move(ALeft));
        node->Children.push_back(std::move(ARight));
        return Grown(std::move(node));
    }

    std::unique_ptr<TNode> Unary(const QString &AOp, std::unique_ptr<TNode> AChild) const
    {
        auto node = MakeNode(TNode::Unary, AOp);
        node->Children.push_back(std::move(AChild));
        return Grown(std::move(node));
    }

    // The parse methods form a ladder, each taking its operands from the next: or and xor bind
    // weakest, then and, not, comparison, plus and minus, multiplication and division, and signs.
    // Unlike in Pascal, "and" binds weaker than a comparison, so "a = 1 and b = 2" needs no
    // parentheses.
    std::unique_ptr<TNode> ParseOr() { return ParseLeftToRight(&TParser::ParseAnd, COrOperators); }

    std::unique_ptr<TNode> ParseAnd() { return ParseLeftToRight(&TParser::ParseNot, CAndOperators); }

    std::unique_ptr<TNode> ParseNot()
    {
        // "not" stands above the comparison in the tree: "not a = b" means "not (a = b)". It calls
        // itself so that "not not a" works, and the guard counts each of these calls.
        if (Word(QStringLiteral("not"))) {
            const TLevel level(*this);
            return Unary(QStringLiteral("not"), ParseNot());
        }
        return ParseComparison();
    }

    std::unique_ptr<TNode> ParseComparison()
    {
        auto left = ParseAdditive();
        // At most one comparison is taken, because the loop returns after the first match. In "a <
        // b < c" the second "<" is left over, and Parse reports it as an unexpected character.
        for (const QString &op : {QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("<>"), QStringLiteral("="),
                                  QStringLiteral("<"), QStringLiteral(">")})
            if (Symbol(op))
                return Binary(op, std::move(left), ParseAdditive());
        return left;
    }

    std::unique_ptr<TNode> ParseAdditive()
    {
        return ParseLeftToRight(&TParser::ParseMultiplicative, CAdditiveOperators);
    }

    std::unique_ptr<TNode> ParseMultiplicative()
    {
        return ParseLeftToRight(&TParser::ParseUnary, CMultiplicativeOperators);
    }

    // One precedence level of binary operators that group from left to right ("a - b - c" is "(a - b) - c"),
    // over the operands the next higher level parses.
    std::unique_ptr<TNode> ParseLeftToRight(std::unique_ptr<TNode> (TParser::*AOperand)(),
                                            const QList<TBinaryOperator> &AOperators)
    {
        auto left = (this->*AOperand)();
        // A loop and not a recursion, so a long chain costs no stack while parsing. Each round
        // makes the tree so far the left child of the new node: "10 - 4 - 3" becomes "(10 - 4) -
        // 3" and gives 3.
        for (;;) {
            // The test itself consumes the operator: Word and Symbol move FiPos behind it when
            // they match. find_if stops at the first match, so exactly one operator is taken in
            // each round.
            const auto op = std::find_if(AOperators.begin(), AOperators.end(), [this](const TBinaryOperator &AOp) {
                return AOp.bWord ? Word(AOp.cText) : Symbol(AOp.cText);
            });
            if (op == AOperators.end())
                return left;
            left = Binary(op->cText, std::move(left), (this->*AOperand)());
        }
    }

    std::unique_ptr<TNode> ParseUnary()
    {
        // A sign binds tighter than "*" and may also follow an operator: "2 * -3" is read as 2
        // times the negated 3.
        if (Symbol(QStringLiteral("-"))) {
            const TLevel level(*this);
            return Unary(QStringLiteral("-"), ParseUnary());
        }
        // A plus sign leaves no node behind, so its operand is not checked for being a number.
        if (Symbol(QStringLiteral("+"))) {
            const TLevel level(*this);
            return ParseUnary();
        }
        return ParsePrimary();
    }

    QString QuotedText(QChar AQuote)
    {
        // FiPos stands on the opening quote; a doubled quote inside stands for one.
        QString text;
        ++FiPos;
        for (;;) {
            if (FiPos >= FcText.size())
                Fail(QStringLiteral("nicht abgeschlossene Zeichenkette"));
            // FiPos already stands behind c when c is examined. In 'a''b' the second quote is
            // followed by another, so one quote is added and both are passed; the last quote has
            // none behind it and ends the text.
            const QChar c = FcText.at(FiPos++);
            if (c != AQuote) {
                text += c;
            } else if (FiPos < FcText.size() && FcText.at(FiPos) == AQuote) {
                text += c;
                ++FiPos;
            } else {
                return text;
            }
        }
    }

    static bool IsHexDigit(QChar AChar)
    {
        return AChar.isDigit() || (AChar.toLower() >= QLatin1Char('a') && AChar.toLower() <= QLatin1Char('f'));
    }

    // Quoted texts and character codes (#13, #$0A) written next to each other form one text, as in Pascal.
    QString TextLiteral()
    {
        // Parts join only when nothing lies between them: 'a'#13'b' gives three characters. A
        // blank ends the literal.
        QString text;
        for (;;) {
            if (FiPos < FcText.size() && FcText.at(FiPos) == QLatin1Char('\'')) {
                text += QuotedText(QLatin1Char('\''));
                continue;
            }
            if (FiPos + 1 >= FcText.size() || FcText.at(FiPos) != QLatin1Char('#'))
                return text;
            const bool hex = FcText.at(FiPos + 1) == QLatin1Char('$');
            const qsizetype start = FiPos + (hex ? 2 : 1);
            qsizetype end = start;
            while (end < FcText.size() && (hex ? IsHexDigit(FcText.at(end)) : FcText.at(end).isDigit()))
                ++end;
            // A "#" without digits is not consumed. FiPos stays on it, and the caller goes on from
            // there.
            if (end == start)
                return text;
            bool ok = false;
            const uint code = FcText.mid(start, end - start).toUInt(&ok, hex ? 16 : 10);
            FiPos = end;
            // Each code yields one UTF-16 unit, so #65535 is the highest accepted and #65536
            // fails. Codes too large for toUInt are caught by ok.
            if (!ok || code > 0xFFFF)
                Fail(QStringLiteral("ungültiger Zeichencode %1").arg(FcText.mid(start, end - start)));
            text += QChar(char16_t(code));
        }
    }

    QString Name()
    {
        SkipBlanks();
        const qsizetype start = FiPos;
        while (FiPos < FcText.size() && IsNamePart(FcText.at(FiPos)))
            ++FiPos;
        // The engine's system variables Page#, TotalPages# and Line# end in '#'.
        if (FiPos > start && FiPos < FcText.size() && FcText.at(FiPos) == QLatin1Char('#'))
            ++FiPos;
        return FcText.mid(start, FiPos - start);
    }

    // <Name> or <Dataset."Field">; the dataset name may contain blanks as in the engine's data pipes.
    std::unique_ptr<TNode> Reference()
    {
        const qsizetype start = FiPos;
        const qsizetype dot = FcText.indexOf(QStringLiteral(".\""), start);
        const qsizetype close = FcText.indexOf(QLatin1Char('>'), start);
        if (close < 0)
            Fail(QStringLiteral("'>' erwartet"));
        // The dot counts only when it comes before the first ">". In <A> + <B."C"> the first
        // reference finds the dot of the second one, but behind its own ">", and so stays the
        // variable A.
        if (dot >= 0 && dot < close) {
            auto node = MakeNode(TNode::Field, FcText.mid(start, dot - start).trimmed());
            // Steps over the dot onto the opening quote, where QuotedText expects to start. Since
            // the quoted part is read as a whole, a field name may itself contain ">".
            FiPos = dot + 1;
            node->cField = QuotedText(QLatin1Char('"'));
            Expect(QStringLiteral(">"));
            return node;
        }
        const QString name = FcText.mid(start, close - start).trimmed();
        if (name.isEmpty())
            Fail(QStringLiteral("Name erwartet"));
        FiPos = close + 1;
        return MakeNode(TNode::Variable, name);
    }

    std::unique_ptr<TNode> ParsePrimary()
    {
        if (AtEnd())
            Fail(QStringLiteral("unerwartetes Ende"));
        const QChar c = FcText.at(FiPos);
        if (c == QLatin1Char('(')) {
            ++FiPos;
            // Parentheses create no node: the shape of the tree keeps the grouping. The guard is
            // still needed, because each opening bracket runs through the whole ladder again.
            const TLevel level(*this);
            auto node = ParseOr();
            Expect(QStringLiteral(")"));
            return node;
        }
        if (c == QLatin1Char('<')) {
            ++FiPos;
            return Reference();
        }
        if (c == QLatin1Char('\'') || (c == QLatin1Char('#') && FiPos + 1 < FcText.size() &&
                                       (FcText.at(FiPos + 1).isDigit() || FcText.at(FiPos + 1) == QLatin1Char('$')))) {
            auto node = MakeNode(TNode::Literal);
            node->vValue = TextLiteral();
            return node;
        }
        if (c == QLatin1Char('[')) {
            // A list as in Format('%s %d', [a, b]).
            ++FiPos;
            auto node = MakeNode(TNode::List);
            const TLevel level(*this);
            if (!Symbol(QStringLiteral("]"))) {
                do
                    node->Children.push_back(ParseOr());
                while (Symbol(QStringLiteral(",")));
                Expect(QStringLiteral("]"));
            }
            // An empty list "[]" is allowed; it keeps height 1.
            return Grown(std::move(node));
        }
        if (c == QLatin1Char('$') && FiPos + 1 < FcText.size() && IsHexDigit(FcText.at(FiPos + 1))) {
            const qsizetype start = ++FiPos;
            while (FiPos < FcText.size() && IsHexDigit(FcText.at(FiPos)))
                ++FiPos;
            bool ok = false;
            auto node = MakeNode(TNode::Literal);
            // Hexadecimal numbers are signed 64-bit values: $FF is 255, and anything above
            // $7FFFFFFFFFFFFFFF is refused and does not turn negative.
            node->vValue = FcText.mid(start, FiPos - start).toLongLong(&ok, 16);
            if (!ok)
                Fail(QStringLiteral("ungültige Zahl $%1").arg(FcText.mid(start, FiPos - start)));
            return node;
        }
        if (c.isDigit())
            return Number();
        if (!IsNameStart(c))
            Fail(QStringLiteral("unerwartetes Zeichen '%1'").arg(c));
        const QString name = Name();
        // Tested before calls and variables, so a variable named True can be reached only as
        // <True>.
        if (!name.compare(QStringLiteral("True"), Qt::CaseInsensitive) ||
            !name.compare(QStringLiteral("False"), Qt::CaseInsensitive)) {
            auto node = MakeNode(TNode::Literal);
            node->vValue = !name.compare(QStringLiteral("True"), Qt::CaseInsensitive);
            return node;
        }
        SkipBlanks();
        // The short form without angle brackets. The name was read by Name(), which stops at a
        // blank, so a data set with blanks in its name needs the <...> form.
        if (FiPos + 1 < FcText.size() && FcText.at(FiPos) == QLatin1Char('.') &&
            FcText.at(FiPos + 1) == QLatin1Char('"')) {
            auto node = MakeNode(TNode::Field, name);
            ++FiPos;
            node->cField = QuotedText(QLatin1Char('"'));
            return node;
        }
        if (Symbol(QStringLiteral("("))) {
            auto node = MakeNode(TNode::Call, name);
            const TLevel level(*this);
            if (!Symbol(QStringLiteral(")"))) {
                do {
                    SkipBlanks();
                    // The argument's source text is cut out from here to where ParseOr stops.
                    // SUM(<D."Betrag"> * 2, Band1) stores <D."Betrag"> * 2 and Band1. Looking for
                    // a further operator has already moved FiPos over trailing blanks, hence the
                    // trimming.
                    const qsizetype from = FiPos;
                    node->Children.push_back(ParseOr());
                    node->ArgTexts.append(FcText.mid(from, FiPos - from).trimmed());
                } while (Symbol(QStringLiteral(",")));
                Expect(QStringLiteral(")"));
            }
            return Grown(std::move(node));
        }
        // Whether the name is known is decided only at evaluation, so an expression with an
        // unknown variable still parses.
        return MakeNode(TNode::Variable, name);
    }

    std::unique_ptr<TNode> Number()
    {
        const qsizetype start = FiPos;
        while (FiPos < FcText.size() && FcText.at(FiPos).isDigit())
            ++FiPos;
        bool decimal = false;
        // The point belongs to the number only when a digit follows it; in "1." it is left unread.
        if (FiPos + 1 < FcText.size() && FcText.at(FiPos) == QLatin1Char('.') && FcText.at(FiPos + 1).isDigit()) {
            decimal = true;
            ++FiPos;
            while (FiPos < FcText.size() && FcText.at(FiPos).isDigit())
                ++FiPos;
        }
        // An exponent: 1E5, 2.5e-3.
        if (FiPos < FcText.size() && FcText.at(FiPos).toLower() == QLatin1Char('e')) {
            qsizetype end = FiPos + 1;
            if (end < FcText.size() && (FcText.at(end) == QLatin1Char('+') || FcText.at(end) == QLatin1Char('-')))
                ++end;
            // Without a digit behind the "e" or its sign nothing is consumed, so FiPos stays on
            // the "e".
            if (end < FcText.size() && FcText.at(end).isDigit()) {
                decimal = true;
                FiPos = end;
                while (FiPos < FcText.size() && FcText.at(FiPos).isDigit())
                    ++FiPos;
            }
        }
        const QString text = FcText.mid(start, FiPos - start);
        auto node = MakeNode(TNode::Literal);
        bool ok = false;
        // The kind chosen here matters later: plain digits become a 64-bit whole number, which div
        // and mod need, while a point or an exponent makes a decimal, so 1E5 is decimal too. Plain
        // digits beyond the 64-bit range are an error and are not turned into a decimal.
        if (decimal)
            node->vValue = text.toDouble(&ok);
        else
            node->vValue = text.toLongLong(&ok);
        if (!ok)
            Fail(QStringLiteral("ungültige Zahl %1").arg(text));
        return node;
    }

    // Only a reference: the text must outlive the parser. The nodes hold their own copies of names
    // and values, so the tree does not depend on it.
    const QString &FcText;
    qsizetype FiPos = 0;
    int FiNesting = 0; // levels of the descent now open
};

[[noreturn]] void Mismatch(const QString &AOp, const QVariant &ALeft, const QVariant &ARight)
{
    throw TReason{QStringLiteral("Operator %1 passt nicht zu %2 und %3")
                      .arg(AOp, ReportValueForMessage(ALeft), ReportValueForMessage(ARight))};
}

// Null counts as false and a number as true unless it is 0. A text must read True or False in any
// letter case, or be blank, which is false; a text such as 'ja' throws.
bool ToBool(const QVariant &AValue)
{
    if (AValue.isNull())
        return false;
    if (AValue.metaType().id() == QMetaType::Bool)
        return AValue.toBool();
    double number = 0;
    if (ReportIsNumber(AValue) && ReportToNumber(AValue, number))
        return number != 0;
    if (ReportIsText(AValue)) {
        const QString text = AValue.toString().trimmed();
        if (!text.compare(QStringLiteral("True"), Qt::CaseInsensitive))
            return true;
        if (!text.compare(QStringLiteral("False"), Qt::CaseInsensitive) || text.isEmpty())
            return false;
    }
    throw TReason{QStringLiteral("%1 ist kein Wahrheitswert").arg(ReportValueForMessage(AValue))};
}

// Null takes the kind of the other side, so that an empty field compares equal to '' and adds as 0.
QVariant NullAs(const QVariant &AValue, const QVariant &AOther)
{
    if (!AValue.isNull())
        return AValue;
    // Two nulls both become '', so they compare equal, and adding them gives an empty text.
    if (ReportIsText(AOther) || AOther.isNull())
        return QString();
    return qint64(0);
}

// Returns -1, 0 or 1 for less, equal or greater. Callers replace nulls first with NullAs.
int Compare(const QVariant &ALeft, const QVariant &ARight, const QString &AOp)
{
    double left = 0;
    double right = 0;
    const bool leftText = ReportIsText(ALeft);
    const bool rightText = ReportIsText(ARight);
    if (leftText && rightText) {
        // Two texts compare by character code, with letter case: 'Z' comes before 'a', and '10'
        // before '9' although both look like numbers.
        const int c = ALeft.toString().compare(ARight.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A date against a text compares as points in time, and a text that is no date throws. Two
    // dates, or a date and a number, go on to the comparison as numbers below.
    if (leftText != rightText && (ReportIsDate(ALeft) || ReportIsDate(ARight))) {
        QDateTime l;
        QDateTime r;
        if (!ReportToDateTime(ALeft, l) || !ReportToDateTime(ARight, r))
            Mismatch(AOp, ALeft, ARight);
        return l < r ? -1 : (r < l ? 1 : 0);
    }
    if (!ReportToNumber(ALeft, left) || !ReportToNumber(ARight, right)) {
        // A text that is no number compares as text with the printed form of the other side.
        const int c = ReportValueToText(ALeft).compare(ReportValueToText(ARight));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return left < right ? -1 : (left > right ? 1 : 0);
}

QVariant Arithmetic(const QString &AOp, const QVariant &ALeft, const QVariant &ARight)
{
    // Both lines look at the original operands, so the replacement of one side does not influence
    // the other. NullAs(5, null) stays 5, and the null beside it becomes 0.
    const QVariant left = NullAs(ALeft, ARight);
    const QVariant right = NullAs(ARight, ALeft);
    // Tested before everything else, so one text operand is enough to make "+" join: '1' + 2 gives
    // '12', not 3.
    if (AOp == QLatin1String("+") && (ReportIsText(left) || ReportIsText(right)))
        return QString(ReportValueToText(left) + ReportValueToText(right));
    // Numbers added to a date count as days: 1.5 becomes 129600000 milliseconds, which is 36
    // hours. A date minus a date gives the days between them, and a date plus a date is refused.
    if ((AOp == QLatin1String("+") || AOp == QLatin1String("-")) && ReportIsDate(left)) {
        QDateTime date;
        ReportToDateTime(left, date);
        if (ReportIsDate(right)) {
            if (AOp == QLatin1String("+"))
                Mismatch(AOp, ALeft, ARight);
            QDateTime other;
            ReportToDateTime(right, other);
            return ReportDaysFromDateTime(date) - ReportDaysFromDateTime(other);
        }
        double days = 0;
        if (!ReportToNumber(right, days))
            Mismatch(AOp, ALeft, ARight);
        // Far beyond any date (about 285,000 years) is cut there; the date is then out of range as well.
        const double cMaxMSecs = 9.0e15;
        // The limit also keeps the product inside the range that llround can return as a 64-bit
        // number.
        const double msecs = std::clamp(std::isfinite(days) ? days * 86400000.0 : cMaxMSecs, -cMaxMSecs, cMaxMSecs);
        const qint64 whole = std::llround(AOp == QLatin1String("+") ? msecs : -msecs);
        return ReportAddMSecs(date, whole);
    }
    // Swaps "5 + date" into "date + 5". This recurses once at most, because the date is then on
    // the left and the branch above returns or throws. "5 - date" is not swapped.
    if (AOp == QLatin1String("+") && ReportIsDate(right))
        return Arithmetic(AOp, right, left);
    // "/" is left out so that it always divides as decimals: 7 / 2 is 3.5, while 7 div 2 is 3 and
    // 7 mod 2 is 1.
    if (ReportIsInteger(left) && ReportIsInteger(right) && AOp != QLatin1String("/")) {
        const qint64 l = left.toLongLong();
        const qint64 r = right.toLongLong();
        // A whole number that leaves the 64-bit range goes on as a decimal number, as a variant would.
        qint64 result = 0;
        // The builtins return true on overflow and avoid the undefined behaviour of a signed
        // overflow. 9223372036854775807 + 1 thus continues as a decimal of about 9.22E18.
        if (AOp == QLatin1String("+"))
            return __builtin_add_overflow(l, r, &result) ? QVariant(double(l) + double(r)) : QVariant(result);
        if (AOp == QLatin1String("-"))
            return __builtin_sub_overflow(l, r, &result) ? QVariant(double(l) - double(r)) : QVariant(result);
        if (AOp == QLatin1String("*"))
            return __builtin_mul_overflow(l, r, &result) ? QVariant(double(l) * double(r)) : QVariant(result);
        // Plus, minus and times have returned by now, so only div and mod get here, and both need
        // a divisor other than 0.
        if (r == 0)
            throw TReason{QStringLiteral("Division durch Null")};
        // For the smallest number both "/" and "%" by -1 overflow in C++, so neither is carried
        // out for this divisor; the remainder is 0 in any case.
        if (r == -1) // the one quotient beyond the range: the smallest number divided by -1
            return AOp == QLatin1String("div")
                       ? (l == std::numeric_limits<qint64>::min() ? QVariant(-double(l)) : QVariant(-l))
                       : QVariant(qint64(0));
        // Both round toward zero as C++ does: -7 div 2 is -3 and -7 mod 2 is -1.
        return AOp == QLatin1String("div") ? l / r : l % r;
    }
    double l = 0;
    double r = 0;
    if (!ReportToNumber(left, l) || !ReportToNumber(right, r))
        Mismatch(AOp, ALeft, ARight);
    if (AOp == QLatin1String("+"))
        return l + r;
    if (AOp == QLatin1String("-"))
        return l - r;
    if (AOp == QLatin1String("*"))
        return l * r;
    // Also catches div and mod with a decimal operand: 5.5 div 0 reports the division by zero,
    // while 5.5 div 2 ends in the mismatch below.
    if (r == 0)
        throw TReason{QStringLiteral("Division durch Null")};
    if (AOp == QLatin1String("/"))
        return l / r;
    Mismatch(AOp, ALeft, ARight);
}

// Declared ahead because Eval calls Aggregate, which in turn evaluates its flags with Eval.
QVariant Eval(const TNode &ANode, const IReportContext &AContext);

// The engine's system variables that only the report being printed knows, in their usual spelling.
QString SystemVariableName(const QString &AName)
{
    static const QStringList names{QStringLiteral("Page"),        QStringLiteral("Page#"), QStringLiteral("TotalPages"),
                                   QStringLiteral("TotalPages#"), QStringLiteral("Line"),  QStringLiteral("Line#")};
    // Returns the listed spelling and not the one given, so the context is asked for Page# even
    // when the template says page#.
    for (const QString &name : names)
        if (!name.compare(AName, Qt::CaseInsensitive))
            return name;
    return QString();
}

bool IsAggregate(const QString &AName)
{
    for (const char *name : {"SUM", "MIN", "MAX", "AVG", "COUNT"})
        if (!AName.compare(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

// SUM(expression[, band[, flags]]), likewise MIN, MAX, AVG, and COUNT(band[, flags]): the report computes
// them over the band's rows from the expression as written.
QVariant Aggregate(const TNode &ANode, const IReportContext &AContext)
{
    const QString function = ANode.cName.toUpper();
    const bool count = function == QLatin1String("COUNT");
    // COUNT takes no expression, so its band comes first: COUNT(Band1, 1) has the band at 0 and
    // the flags at 1, SUM(x, Band1, 1) has them at 1 and 2. This gives the limits of two and three
    // arguments.
    const int bandIndex = count ? 0 : 1;
    const int arguments = int(ANode.Children.size());
    if (arguments < 1 || arguments > bandIndex + 2)
        throw TReason{QStringLiteral("%1 erwartet 1 bis %2 Argument(e), erhalten %3")
                          .arg(ANode.cName)
                          .arg(bandIndex + 2)
                          .arg(arguments)};
    QString band;
    if (arguments > bandIndex) {
        // The band is a name and is not evaluated: Band1 without quotes was parsed as a variable,
        // and its name is taken as it stands. A quoted text works as well.
        const TNode &node = *ANode.Children.at(bandIndex);
        if (node.eKind == TNode::Variable)
            band = node.cName;
        else if (node.eKind == TNode::Literal && ReportIsText(node.vValue))
            band = node.vValue.toString();
        else
            throw TReason{QStringLiteral("%1: Name eines Datenbands erwartet, nicht %2")
                              .arg(ANode.cName, ANode.ArgTexts.at(bandIndex))};
    }
    qint64 flags = 0;
    if (arguments > bandIndex + 1) {
        const QVariant value = Eval(*ANode.Children.at(bandIndex + 1), AContext);
        // The upper limit keeps the conversion to int in the call below free of loss.
        if (!ReportToInteger(value, flags) || flags < 0 || flags > std::numeric_limits<int>::max())
            throw TReason{
                QStringLiteral("%1: %2 ist keine gültige Option").arg(ANode.cName, ReportValueForMessage(value))};
    }
    QVariant value;
    QString error;
    // The first argument is handed over as text because its value here would be that of a single
    // row. A message from the context takes precedence over the general one below.
    if (AContext.Aggregate(function, count ? QString() : ANode.ArgTexts.at(0), band, int(flags), value, error))
        return value;
    if (!error.isEmpty())
        throw TReason{error};
    throw TReason{band.isEmpty()
                      ? QStringLiteral("%1 kann hier nicht berechnet werden").arg(ANode.cName)
                      : QStringLiteral("%1 über %2 kann hier nicht berechnet werden").arg(ANode.cName, band)};
}

QVariant Eval(const TNode &ANode, const IReportContext &AContext)
{
    switch (ANode.eKind) {
    case TNode::Literal: return ANode.vValue;
    case TNode::Variable: {
        QVariant value;
        // The order decides who wins: a variable of the context hides a system variable, and both
        // hide a function of the same name. A variable named Date therefore replaces today's date.
        if (AContext.Variable(ANode.cName, value))
            return value;
        const QString system = SystemVariableName(ANode.cName);
        if (!system.isEmpty() && AContext.SystemVariable(system, value))
            return value;
        int minArgs = 0;
        int maxArgs = 0;
        // Date, Time and Now are written without parentheses in templates. Page and the other system variables
        // are unknown outside a report being printed: an expression test or the designer has no page.
        if (FindReportFunction(ANode.cName, minArgs, maxArgs) && minArgs == 0)
            return CallReportFunction(ANode.cName, {});
        throw TReason{QStringLiteral("unbekannte Variable %1").arg(ANode.cName)};
    }
    case TNode::Field: {
        QVariant value;
        if (!AContext.Field(ANode.cName, ANode.cField, value))
            throw TReason{QStringLiteral("unbekanntes Feld %1.\"%2\"").arg(ANode.cName, ANode.cField)};
        return value;
    }
    case TNode::Unary: {
        const QVariant value = Eval(*ANode.Children.front(), AContext);
        if (ANode.cName == QLatin1String("not"))
            return !ToBool(value);
        if (ReportIsInteger(value)) {
            const qint64 number = value.toLongLong();
            // Whole numbers stay whole, so a negated one still works with div. The smallest one
            // has no positive counterpart in 64 bits and becomes a decimal.
            return number == std::numeric_limits<qint64>::min() ? QVariant(-double(number)) : QVariant(-number);
        }
        double number = 0;
        if (!ReportIsNumber(value) || !ReportToNumber(value, number))
            throw TReason{QStringLiteral("%1 ist keine Zahl").arg(ReportValueForMessage(value))};
        return -number;
    }
    case TNode::Binary: {
        const QString &op = ANode.cName;
        // The left side is evaluated for every operator, the right side of "and" and "or" only
        // when it still matters. "n <> 0 and 10 div n = 1" is therefore false for n = 0 and does
        // not fail.
        const QVariant left = Eval(*ANode.Children.at(0), AContext);
        if (op == QLatin1String("and"))
            return ToBool(left) && ToBool(Eval(*ANode.Children.at(1), AContext));
        if (op == QLatin1String("or"))
            return ToBool(left) || ToBool(Eval(*ANode.Children.at(1), AContext));
        if (op == QLatin1String("xor"))
            return ToBool(left) != ToBool(Eval(*ANode.Children.at(1), AContext));
        const QVariant right = Eval(*ANode.Children.at(1), AContext);
        if (op == QLatin1String("=") || op == QLatin1String("<>") || op == QLatin1String("<") ||
            op == QLatin1String(">") || op == QLatin1String("<=") || op == QLatin1String(">=")) {
            // Null adapts to the other side, so an empty field equals both 0 and ''. The six
            // operators then differ only in how they read the sign of the result.
            const int c = Compare(NullAs(left, right), NullAs(right, left), op);
            if (op == QLatin1String("="))
                return c == 0;
            if (op == QLatin1String("<>"))
                return c != 0;
            if (op == QLatin1String("<"))
                return c < 0;
            if (op == QLatin1String(">"))
                return c > 0;
            if (op == QLatin1String("<="))
                return c <= 0;
            return c >= 0;
        }
        return Arithmetic(op, left, right);
    }
    case TNode::List: {
        QVariantList values;
        for (const auto &child : ANode.Children)
            values.append(Eval(*child, AContext));
        return values;
    }
    case TNode::Call: {
        // Must come before the arguments are evaluated: an aggregate needs the expression as
        // written, not its value for the current row.
        if (IsAggregate(ANode.cName))
            return Aggregate(ANode, AContext);
        int minArgs = 0;
        int maxArgs = 0;
        if (!FindReportFunction(ANode.cName, minArgs, maxArgs))
            throw TReason{QStringLiteral("unbekannte Funktion %1").arg(ANode.cName)};
        const int count = int(ANode.Children.size());
        if (count < minArgs || count > maxArgs)
            throw TReason{
                QStringLiteral("%1 erwartet %2 Argument(e), erhalten %3").arg(ANode.cName).arg(minArgs).arg(count)};
        // IIF evaluates only the branch it returns, so the other may be invalid for this row.
        if (!ANode.cName.compare(QStringLiteral("IIF"), Qt::CaseInsensitive))
            return Eval(*ANode.Children.at(ToBool(Eval(*ANode.Children.at(0), AContext)) ? 1 : 2), AContext);
        QVariantList args;
        for (const auto &child : ANode.Children)
            args.append(Eval(*child, AContext));
        try {
            return CallReportFunction(ANode.cName, args);
        } catch (const EBadgoraError &error) {
            // Converted so that Evaluate can add the text of the expression to the function's own
            // message.
            throw TReason{error.Message()};
        }
    }
    }
    return {};
}

} // namespace

namespace {

// The engine's display format written after the expression: "<expression> #<kind><format>" with the kind
// N (number), D or T (date, time) or B (boolean), e.g. [Date #dd.mm.yyyy] or [<Betrag> #n%2,2f]. The blank
// before '#' tells it from Page# and #13. False when the text has none.
bool SplitDisplayFormat(const QString &AText, qsizetype &AExpressionLength, QChar &AKind, QString &AFormat)
{
    // The quote now open, or null outside of one; a "#" inside a quoted text is thereby ignored. A
    // doubled quote closes and reopens at once, which leaves the state right.
    QChar quote;
    for (qsizetype i = 0; i + 2 < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c.isSpace() && AText.at(i + 1) == QLatin1Char('#') &&
                   QStringLiteral("NnDdTtBb").contains(AText.at(i + 2))) {
            const QString format = AText.mid(i + 3);
            // A closing parenthesis means the '#' belongs to the expression, as the engine decides.
            if (format.contains(QLatin1Char(')')))
                return false;
            // For "<Betrag> #n%2,2f" the blank is at index 8, so the expression is the first 8
            // characters, the kind is N and the format is "%2,2f".
            AExpressionLength = i;
            AKind = AText.at(i + 2).toUpper();
            AFormat = format;
            return true;
        }
    }
    return false;
}

} // namespace

TReportExpression::TReportExpression(const QString &AText) : FcText(AText)
{
    qsizetype length = FcText.size();
    // Without a display format length keeps the full size and the kind stays null, which Evaluate
    // later takes as "return the value as it is".
    if (SplitDisplayFormat(FcText, length, FcFormatKind, FcFormat) && FcFormatKind == QLatin1Char('N') &&
        FcFormat.contains(QLatin1Char('%'))) {
        // In a number format the last of ',' '-' '.' is the decimal separator: #n%2,2f prints 1234,50.
        for (QChar &c : FcFormat)
            if (c == QLatin1Char(',') || c == QLatin1Char('-') || c == QLatin1Char('.')) {
                // "%2,2f" leaves the loop as "%2.2f" with ',' remembered, and Evaluate puts the
                // comma back through the format settings. A number format without "%" keeps its
                // characters.
                FcDecimalSeparator = c;
                c = QLatin1Char('.');
            }
    }
    try {
        // The shortened text is a temporary that lives until Parse has returned, long enough for
        // the parser's reference to it. Only the end was cut off, so positions in messages also
        // fit the full text.
        FoRoot = TParser(FcText.left(length)).Parse();
    } catch (const TReason &reason) {
        Fail(reason.cText);
    }
}

// Defined here because freeing the tree needs the complete TNode, which only this source file has.
TReportExpression::~TReportExpression() = default;

QVariant TReportExpression::Evaluate(const IReportContext &AContext) const
{
    QVariant value;
    try {
        // The tree is only read, so one object can be evaluated for row after row. Only a TReason
        // is given the expression's text here; an EBadgoraError thrown by the context passes
        // through unchanged.
        value = Eval(*FoRoot, AContext);
    } catch (const TReason &reason) {
        Fail(reason.cText);
    }
    // Without a format the value keeps its type, so a date or number is not turned into text here.
    if (FcFormatKind.isNull())
        return value;
    TReportFormatSettings settings;
    if (!FcDecimalSeparator.isNull())
        settings.cDecimalSeparator = FcDecimalSeparator;
    try {
        return ReportFormatValue(FcFormatKind, FcFormat, value, settings);
    } catch (const EBadgoraError &error) {
        Fail(error.Message());
    }
}

bool TReportExpression::FieldEquality(const IReportContext &AContext, QString &ADataset, QString &AField,
                                      QVariant &AOther) const
{
    // The equality must be the whole expression: <D."F"> = 5 qualifies, while the same test joined
    // to another by "and" has "and" at its root and does not.
    if (FoRoot->eKind != TNode::Binary || FoRoot->cName != QLatin1String("="))
        return false;
    const TNode *field = FoRoot->Children.at(0).get();
    const TNode *other = FoRoot->Children.at(1).get();
    // The field may stand on either side. When both sides are fields, the left one is reported and
    // the right one is evaluated for its current row.
    if (field->eKind != TNode::Field)
        std::swap(field, other);
    if (field->eKind != TNode::Field)
        return false;
    // A side that cannot be evaluated here only means no shortcut: the walk over the rows evaluates the
    // whole expression and reports its error.
    try {
        AOther = Eval(*other, AContext);
    } catch (const TReason &) {
        return false;
    } catch (const EBadgoraError &) {
        return false;
    }
    // Set only on success; after a false result the caller's data set and field names are
    // unchanged.
    ADataset = field->cName;
    AField = field->cField;
    return true;
}

QVariant TReportExpression::Evaluate(const QString &AText, const IReportContext &AContext)
{
    // Parses the text on every call. For many rows it is cheaper to keep one object and call the
    // other Evaluate.
    return TReportExpression(AText).Evaluate(AContext);
}

// Does not return. The constructor and Evaluate rely on that: going on after a failure would leave
// them without a tree or without a result. The message quotes the full text, including a display
// format.
void TReportExpression::Fail(const QString &AReason) const
{
    throw EBadgoraError(QStringLiteral("Fehler im Ausdruck \"[%1]\": %2").arg(FcText, AReason));
}
