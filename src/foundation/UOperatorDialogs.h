#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>

// The standard button kinds of a message box, in the fixed order in which a box lays out its buttons.
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp, mbClose };
using TMsgDlgButtons = std::set<TMsgDlgBtn>;

// Answer codes of the buttons.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;
constexpr int mrAbort = 3;
constexpr int mrRetry = 4;
constexpr int mrIgnore = 5;
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrClose = 8;
constexpr int mrAll = 12;
constexpr int mrNoToAll = 13;
constexpr int mrYesToAll = 14;

// The question about a medium already held. A box lays out its kinds in the fixed order above, so the
// question's five captions ride on kinds of another meaning; these names say what each button means.
constexpr TMsgDlgBtn cBtnReplace = TMsgDlgBtn::mbYes;      // "Ja": withdraw this person's medium, issue a new one
constexpr TMsgDlgBtn cBtnReplaceAll = TMsgDlgBtn::mbNo;    // "Ja alle": so for this and every further person, unasked
constexpr TMsgDlgBtn cBtnKeep = TMsgDlgBtn::mbAbort;       // "Nein": this person keeps the medium
constexpr TMsgDlgBtn cBtnKeepAll = TMsgDlgBtn::mbNoToAll;  // "Nie": this and every further person keep theirs
constexpr TMsgDlgBtn cBtnStopRun = TMsgDlgBtn::mbYesToAll; // "Abbruch": the run ends before any card is encoded
inline const TMsgDlgButtons cMediumQuestionButtons{cBtnReplace, cBtnReplaceAll, cBtnKeep, cBtnKeepAll, cBtnStopRun};

// The answer of a button kind; mrNone for Help, which opens help and leaves the box open.
int ModalResultOf(TMsgDlgBtn AButton);
// The German standard caption of a button kind.
QString StandardCaption(TMsgDlgBtn AButton);
// The button that Enter presses: OK when present, else Yes, else Retry. False when there is none.
bool DefaultButtonOf(const TMsgDlgButtons &AButtons, TMsgDlgBtn &AButton);
// The captions of the buttons in order: the given texts replace the standard ones until either runs out.
QStringList ButtonCaptions(const TMsgDlgButtons &AButtons, const QStringList &ACaptions);

// Everything the system asks or tells the operator goes through this interface, so workflows run
// the same behind a window, in a test and on the command line.
class IOperatorDialogs {
public:
    virtual ~IOperatorDialogs() = default;
    virtual void ShowInfo(const QString &AText) = 0;
    virtual bool AskYesNo(const QString &AText) = 0;
    // A yes/no question whose default button (Enter) is "Nein", for a "Ja" that needs a deliberate choice.
    // Implementations without such a box ask as AskYesNo does.
    virtual bool AskYesNoDefaultNo(const QString &AText) { return AskYesNo(AText); }
    virtual void ShowError(const QString &AText) = 0;
    // The answer code of the pressed button kind; Escape and the close box answer mrCancel.
    virtual int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons,
                                   const QStringList &ACaptions) = 0;
    // As MessageDlgCaptions, with ADefault as the button Enter presses, where the usual default would do harm.
    // Implementations without such a box ask as MessageDlgCaptions does.
    virtual int MessageDlgCaptionsDefault(const QString &AText, const TMsgDlgButtons &AButtons,
                                          const QStringList &ACaptions, TMsgDlgBtn ADefault)
    {
        Q_UNUSED(ADefault);
        return MessageDlgCaptions(AText, AButtons, ACaptions);
    }
    // An input box: true with the edited value when confirmed, false when cancelled.
    virtual bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) = 0;
};

// The dialogs in use; a console implementation until the application installs its own.
IOperatorDialogs &OperatorDialogs();
void SetOperatorDialogs(std::shared_ptr<IOperatorDialogs> ADialogs);

void ShowInfo(const QString &AText);
bool AskYesNo(const QString &AText);
bool AskYesNoDefaultNo(const QString &AText);
void ShowError(const QString &AText);
int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions);
int MessageDlgCaptionsDefault(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions,
                              TMsgDlgBtn ADefault);
bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue);

// The captions a dialog shows for AButtons: ACaptions in order, the standard caption for buttons beyond them.
QStringList ButtonCaptions(const TMsgDlgButtons &AButtons, const QStringList &ACaptions);

// Talks on standard output and reads answers from standard input; at the end of the input
// every question is answered as cancelled (No, mrCancel, no value).
class TConsoleDialogs : public IOperatorDialogs {
public:
    void ShowInfo(const QString &AText) override;
    bool AskYesNo(const QString &AText) override;
    void ShowError(const QString &AText) override;
    int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions) override;
    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) override;
};
