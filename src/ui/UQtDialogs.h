#pragma once

#include "foundation/UOperatorDialogs.h"

class QApplication;

// The operator dialogs as modal Qt windows with German captions.
class TQtDialogs : public IOperatorDialogs {
public:
    void ShowInfo(const QString &AText) override;
    bool AskYesNo(const QString &AText) override;
    bool AskYesNoDefaultNo(const QString &AText) override;
    void ShowError(const QString &AText) override;
    int MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions) override;
    int MessageDlgCaptionsDefault(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions,
                                  TMsgDlgBtn ADefault) override;
    bool InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue) override;
};

// Loads Qt's German translations into the application and installs the Qt forms of the operator
// dialogs, the database login dialog and the hourglass.
void InstallQtDialogs(QApplication &AApp);
