/*
 * Sends each message or question for the operator to one replaceable implementation, and supplies
 * the console version of it. The free functions pass their arguments on to the object that
 * OperatorDialogs returns; SetOperatorDialogs swaps that object, so calling code does not change
 * with the front end. Message boxes rest on the enum order of TMsgDlgBtn: the button set, the
 * captions and the numbers typed on the console all follow it, and ModalResultOf turns the chosen
 * kind into the answer code.
 */
#include "foundation/UOperatorDialogs.h"

#include "foundation/EBadgoraError.h"

#include <QTextStream>

#include <cstdio>

namespace {

std::shared_ptr<IOperatorDialogs> &CurrentDialogs()
{
    // Built on the first call, so dialogs work even when nothing was installed and regardless of
    // the order in which static objects are initialised.
    static std::shared_ptr<IOperatorDialogs> dialogs = std::make_shared<TConsoleDialogs>();
    return dialogs;
}

// Takes the caption by value because remove() changes it in place: "A&lle" becomes "Alle".
QString StripAccelerator(QString ACaption)
{
    return ACaption.remove(QLatin1Char('&'));
}

// One line from standard input; a null string at the end of the input.
QString ReadAnswerLine()
{
    QTextStream in(stdin);
    return in.readLine();
}

void Print(FILE *AStream, const QString &AText)
{
    QTextStream out(AStream);
    QString text = AText;
    // The pair goes first; replacing a lone CR first would turn each CR LF into two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Qt::endl also flushes, so a prompt is visible before the program waits for the answer.
    out << text << Qt::endl;
}

} // namespace

int ModalResultOf(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes: return mrYes;
    case TMsgDlgBtn::mbNo: return mrNo;
    case TMsgDlgBtn::mbOK: return mrOk;
    case TMsgDlgBtn::mbCancel: return mrCancel;
    case TMsgDlgBtn::mbAbort: return mrAbort;
    case TMsgDlgBtn::mbRetry: return mrRetry;
    case TMsgDlgBtn::mbIgnore: return mrIgnore;
    case TMsgDlgBtn::mbAll: return mrAll;
    case TMsgDlgBtn::mbNoToAll: return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll: return mrYesToAll;
    case TMsgDlgBtn::mbHelp: return mrNone;
    case TMsgDlgBtn::mbClose: return mrClose;
    }
    return mrNone;
}

QString StandardCaption(TMsgDlgBtn AButton)
{
    switch (AButton) {
    case TMsgDlgBtn::mbYes: return QStringLiteral("&Ja");
    case TMsgDlgBtn::mbNo: return QStringLiteral("&Nein");
    case TMsgDlgBtn::mbOK: return QStringLiteral("OK");
    case TMsgDlgBtn::mbCancel: return QStringLiteral("Abbrechen");
    case TMsgDlgBtn::mbAbort: return QStringLiteral("&Abbruch");
    case TMsgDlgBtn::mbRetry: return QStringLiteral("&Wiederholen");
    case TMsgDlgBtn::mbIgnore: return QStringLiteral("&Ignorieren");
    case TMsgDlgBtn::mbAll: return QStringLiteral("A&lle");
    case TMsgDlgBtn::mbNoToAll: return QStringLiteral("N&ein für alle");
    case TMsgDlgBtn::mbYesToAll: return QStringLiteral("Ja für a&lle");
    case TMsgDlgBtn::mbHelp: return QStringLiteral("&Hilfe");
    case TMsgDlgBtn::mbClose: return QStringLiteral("&Schließen");
    }
    return QString();
}

bool DefaultButtonOf(const TMsgDlgButtons &AButtons, TMsgDlgBtn &AButton)
{
    // The order of this list is the priority, not the order of the set. With {mbYes, mbNo,
    // mbRetry} the result is mbYes; with {mbNo, mbCancel} it is false and AButton stays untouched.
    for (TMsgDlgBtn candidate : {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbYes, TMsgDlgBtn::mbRetry}) {
        if (AButtons.count(candidate)) {
            AButton = candidate;
            return true;
        }
    }
    return false;
}

QStringList ButtonCaptions(const TMsgDlgButtons &AButtons, const QStringList &ACaptions)
{
    QStringList captions;
    // The set iterates in enum order, so ACaptions must be given in that order too. For {mbYes,
    // mbNo} and the single caption "Drucken" the result is "Drucken", "&Nein".
    for (TMsgDlgBtn button : AButtons) {
        const qsizetype i = captions.size();
        captions.append(i < ACaptions.size() ? ACaptions.at(i) : StandardCaption(button));
    }
    return captions;
}

IOperatorDialogs &OperatorDialogs()
{
    // The reference is good only while the object stays installed; fetch it anew for each call
    // instead of keeping it.
    return *CurrentDialogs();
}

void SetOperatorDialogs(std::shared_ptr<IOperatorDialogs> ADialogs)
{
    // A null pointer brings the console back, so OperatorDialogs can dereference without a test.
    CurrentDialogs() = ADialogs ? std::move(ADialogs) : std::make_shared<TConsoleDialogs>();
}

void ShowInfo(const QString &AText)
{
    OperatorDialogs().ShowInfo(AText);
}

bool AskYesNo(const QString &AText)
{
    return OperatorDialogs().AskYesNo(AText);
}

bool AskYesNoDefaultNo(const QString &AText)
{
    // TConsoleDialogs does not override this, so the base class sends it to AskYesNo, where an
    // empty line already means no.
    return OperatorDialogs().AskYesNoDefaultNo(AText);
}

void ShowError(const QString &AText)
{
    OperatorDialogs().ShowError(AText);
}

int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions)
{
    return OperatorDialogs().MessageDlgCaptions(AText, AButtons, ACaptions);
}

int MessageDlgCaptionsDefault(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions,
                              TMsgDlgBtn ADefault)
{
    return OperatorDialogs().MessageDlgCaptionsDefault(AText, AButtons, ACaptions, ADefault);
}

bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    return OperatorDialogs().InputQuery(ACaption, APrompt, AValue);
}

// --- console ---

void TConsoleDialogs::ShowInfo(const QString &AText)
{
    Print(stdout, AText);
}

bool TConsoleDialogs::AskYesNo(const QString &AText)
{
    Print(stdout, AText + QStringLiteral(" [j/n]"));
    const QString answer = ReadAnswerLine().trimmed().toLower();
    // Anything but "j" or "ja", in either case, is a no; that covers an empty line and the end of
    // the input.
    return answer == QStringLiteral("j") || answer == QStringLiteral("ja");
}

void TConsoleDialogs::ShowError(const QString &AText)
{
    Print(stderr, QStringLiteral("Fehler: ") + AText);
}

int TConsoleDialogs::MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons,
                                        const QStringList &ACaptions)
{
    const QStringList captions = ButtonCaptions(AButtons, ACaptions);
    // A set has no access by index. The copy keeps its order, so captions.at(i) and buttons[i]
    // belong together and the typed number n means buttons[n - 1].
    const std::vector<TMsgDlgBtn> buttons(AButtons.begin(), AButtons.end());
    QString prompt = AText;
    for (qsizetype i = 0; i < captions.size(); ++i)
        prompt += QStringLiteral("\n  %1) %2").arg(i + 1).arg(StripAccelerator(captions.at(i)));
    Print(stdout, prompt);
    for (;;) {
        const QString line = ReadAnswerLine();
        // Without this exit the loop would ask forever once the input has ended.
        if (line.isNull())
            return mrCancel;
        bool ok = false;
        const int choice = line.trimmed().toInt(&ok);
        // Enter alone picks the default button; when there is none, control falls through to the
        // hint and the question stays open. Help is refused as a choice because it has no answer
        // code that could end the question.
        if (line.trimmed().isEmpty()) {
            TMsgDlgBtn defaultButton;
            if (DefaultButtonOf(AButtons, defaultButton))
                return ModalResultOf(defaultButton);
        } else if (ok && choice >= 1 && choice <= static_cast<int>(buttons.size()) &&
                   buttons[choice - 1] != TMsgDlgBtn::mbHelp) {
            return ModalResultOf(buttons[choice - 1]);
        }
        Print(stdout, QStringLiteral("Bitte eine Zahl von 1 bis %1 eingeben.").arg(buttons.size()));
    }
}

bool TConsoleDialogs::InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    Print(stdout, ACaption + QStringLiteral(": ") + APrompt + QStringLiteral(" [") + AValue + QLatin1Char(']'));
    const QString line = ReadAnswerLine();
    if (line.isNull())
        return false;
    // An empty line keeps the value shown in brackets, so the console cannot clear it. Other input
    // is taken untrimmed.
    if (!line.isEmpty())
        AValue = line;
    return true;
}
