/*
 * Replaces the operator's dialogs by two queues, one of button results and one of input texts. A
 * call is logged before its answer is taken, so an unexpected question is still found in Calls()
 * after the throw. Info and error messages take no answer.
 */
#include "TScriptedDialogs.h"

#include "foundation/EBadgoraError.h"

void TScriptedDialogs::QueueInput(bool AOk, const QString &AValue)
{
    // Both queues grow together: a cancelled input queues its text as well.
    FAnswers.append(AOk ? mrOk : mrCancel);
    FInputs.append(AValue);
}

QStringList TScriptedDialogs::Texts(TKind AKind) const
{
    QStringList texts;
    for (const TCall &call : FCalls) {
        if (call.Kind == AKind)
            texts.append(call.cText);
    }
    return texts;
}

void TScriptedDialogs::Clear()
{
    FAnswers.clear();
    FInputs.clear();
    FCalls.clear();
}

int TScriptedDialogs::TakeAnswer(const QString &AText)
{
    if (FAnswers.isEmpty())
        throw EBadgoraError(QStringLiteral("Unerwartete Rückfrage: ") + AText);
    return FAnswers.takeFirst();
}

void TScriptedDialogs::ShowInfo(const QString &AText)
{
    FCalls.append({TKind::Info, AText, {}});
}

bool TScriptedDialogs::AskYesNo(const QString &AText)
{
    FCalls.append({TKind::YesNo, AText, {}});
    return TakeAnswer(AText) == mrYes;
}

bool TScriptedDialogs::AskYesNoDefaultNo(const QString &AText)
{
    FCalls.append({TKind::YesNoDefaultNo, AText, {}});
    return TakeAnswer(AText) == mrYes;
}

void TScriptedDialogs::ShowError(const QString &AText)
{
    FCalls.append({TKind::Error, AText, {}});
}

int TScriptedDialogs::MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons,
                                         const QStringList &ACaptions)
{
    FCalls.append({TKind::Captions, AText, ButtonCaptions(AButtons, ACaptions)});
    return TakeAnswer(AText);
}

bool TScriptedDialogs::InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    FCalls.append({TKind::Input, APrompt, {ACaption}});
    const bool ok = TakeAnswer(APrompt) == mrOk;
    // Taken on cancel too, so that the next input gets its own text and not this one. AValue
    // changes only on OK.
    const QString value = FInputs.isEmpty() ? QString() : FInputs.takeFirst();
    if (ok)
        AValue = value;
    return ok;
}
