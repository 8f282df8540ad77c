#pragma once

#include "foundation/UOperatorDialogs.h"

#include <QDialog>

#include <map>

class QLabel;
class QPushButton;

// The kind of a message box; it chooses the icon and the title.
enum class TMsgDlgType { mtInformation, mtConfirmation, mtError };

// A modal message box whose buttons stay in the order of TMsgDlgBtn on every platform, which
// QMessageBox does not guarantee. exec() answers the code of the pressed button kind;
// Escape and the close box answer mrCancel.
class TMessageDlg : public QDialog {
    Q_OBJECT
public:
    TMessageDlg(TMsgDlgType AType, const QString &AText, const TMsgDlgButtons &AButtons,
                const QStringList &ACaptions = {}, QWidget *AParent = nullptr);

    // The button of a kind; nullptr when the box does not have it.
    QPushButton *Button(TMsgDlgBtn AButton) const;
    // The text as displayed: a lone carriage return breaks the line as the system's texts expect.
    static QString DisplayText(const QString &AText);

    void reject() override;

signals:
    // The Help button was pressed; the box stays open.
    void HelpRequested();

private:
    void ButtonClicked(TMsgDlgBtn AButton);

    QLabel *lblIcon = nullptr;
    QLabel *lblText = nullptr;
    std::map<TMsgDlgBtn, QPushButton *> FButtons;
};
