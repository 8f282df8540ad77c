#pragma once

#include "foundation/UOperatorDialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

// Answers from a script and records every call; a question without a scripted answer throws,
// so a test sees an unexpected question at once.
class TScriptedDialogs : public IOperatorDialogs {
public:
    enum class TKind { Info, YesNo, Error, Captions, Input, YesNoDefaultNo };
    struct TCall {
        TKind Kind;
        QString cText;
        QStringList Captions; // button captions as shown, for MessageDlgCaptions
    };

    void QueueAnswer(int AAnswer) { FAnswers.append(AAnswer); }
    void QueueYesNo(bool AYes) { FAnswers.append(AYes ? mrYes : mrNo); }
    void QueueInput(bool AOk, const QString &AValue);

    const QList<TCall> &Calls() const { return FCalls; }
    QStringList Texts(TKind AKind) const;
    void Clear();

    void ShowInfo(const QString &AText) override;
    bool AskYesNo(const QString &AText) override;
    bool AskYesNoDefaultNo(const QString &AText) override;
    void ShowError(const QString &AText) override;
    int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions) override;
    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) override;

private:
    int TakeAnswer(const QString &AText);

    QList<int> FAnswers;
    QStringList FInputs;
    QList<TCall> FCalls;
};
