/*
 * Implements the program's operator dialogs as modal Qt boxes and registers them, together with
 * the other Qt front ends, at start-up. The message methods build a TMessageDlg, run it and reduce
 * its result to what the caller needs. Two of them build the box themselves, because they must
 * move the default button before it is shown. InputQuery assembles a small dialog of its own.
 * InstallQtDialogs needs the QApplication to exist.
 */
#include "ui/UQtDialogs.h"

#include "foundation/UBusyCursor.h"
#include "ui/TMessageDlg.h"
#include "ui/TQtConnectDialog.h"
#include "ui/TQtProgress.h"
#include "ui/TQtReportFrontEnd.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// The active window as parent centres the box over the window the operator is working in.
int ShowMessage(TMsgDlgType AType, const QString &AText, const TMsgDlgButtons &AButtons,
                const QStringList &ACaptions = {})
{
    TMessageDlg dlg(AType, AText, AButtons, ACaptions, QApplication::activeWindow());
    return dlg.exec();
}

} // namespace

void TQtDialogs::ShowInfo(const QString &AText)
{
    ShowMessage(TMsgDlgType::mtInformation, AText, {TMsgDlgBtn::mbOK});
}

bool TQtDialogs::AskYesNo(const QString &AText)
{
    // Only the Yes button gives true; closing the box in another way counts as No.
    return ShowMessage(TMsgDlgType::mtConfirmation, AText, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}) == mrYes;
}

bool TQtDialogs::AskYesNoDefaultNo(const QString &AText)
{
    TMessageDlg dlg(TMsgDlgType::mtConfirmation, AText, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, {},
                    QApplication::activeWindow());
    // Enter and the focus go to "Nein": a "Ja" here must be chosen on purpose.
    dlg.Button(TMsgDlgBtn::mbYes)->setDefault(false);
    dlg.Button(TMsgDlgBtn::mbNo)->setDefault(true);
    dlg.Button(TMsgDlgBtn::mbNo)->setFocus();
    return dlg.exec() == mrYes;
}

void TQtDialogs::ShowError(const QString &AText)
{
    ShowMessage(TMsgDlgType::mtError, AText, {TMsgDlgBtn::mbOK});
}

int TQtDialogs::MessageDlgCaptions(const QString &AText, const TMsgDlgButtons &AButtons, const QStringList &ACaptions)
{
    return ShowMessage(TMsgDlgType::mtConfirmation, AText, AButtons, ACaptions);
}

// Like MessageDlgCaptions, but the caller picks the button that Enter presses. If ADefault is not
// among the buttons of the box, Button() yields null and the box keeps its own default.
int TQtDialogs::MessageDlgCaptionsDefault(const QString &AText, const TMsgDlgButtons &AButtons,
                                          const QStringList &ACaptions, TMsgDlgBtn ADefault)
{
    TMessageDlg dlg(TMsgDlgType::mtConfirmation, AText, AButtons, ACaptions, QApplication::activeWindow());
    if (QPushButton *chosen = dlg.Button(ADefault)) {
        // Takes the default from each offered button first, so that exactly the chosen one carries
        // it afterwards.
        for (TMsgDlgBtn kind : AButtons)
            dlg.Button(kind)->setDefault(false);
        chosen->setDefault(true);
        chosen->setFocus();
    }
    return dlg.exec();
}

// AValue is both the proposal and the result. It changes only on OK; after a cancel the caller's
// text is untouched and the result is false. An empty entry confirmed with OK returns true, so
// callers must check for it themselves.
bool TQtDialogs::InputQuery(const QString &ACaption, const QString &APrompt, QString &AValue)
{
    QDialog dlg(QApplication::activeWindow());
    dlg.setModal(true);
    dlg.setWindowTitle(ACaption);

    auto *lblPrompt = new QLabel(TMessageDlg::DisplayText(APrompt), &dlg);
    lblPrompt->setObjectName(QStringLiteral("lblPrompt"));
    // A prompt may contain names or other data; as plain text, characters such as < are shown and
    // not read as markup.
    lblPrompt->setTextFormat(Qt::PlainText);
    auto *edtValue = new QLineEdit(AValue, &dlg);
    edtValue->setObjectName(QStringLiteral("edtValue"));
    // Room for about 40 average characters, measured in the field's own font: at 7 pixels each
    // that is 280 pixels.
    edtValue->setMinimumWidth(edtValue->fontMetrics().averageCharWidth() * 40);
    lblPrompt->setBuddy(edtValue);

    auto *btnOK = new QPushButton(QStringLiteral("OK"), &dlg);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    auto *btnCancel = new QPushButton(QStringLiteral("Abbrechen"), &dlg);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    QObject::connect(btnOK, &QPushButton::clicked, &dlg, &QDialog::accept);
    QObject::connect(btnCancel, &QPushButton::clicked, &dlg, &QDialog::reject);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btnOK);
    buttonRow->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(lblPrompt);
    layout->addWidget(edtValue);
    layout->addLayout(buttonRow);
    // Ties the window to the layout's size hint, so it fits the prompt and the operator cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The operator mostly replaces the proposed value, so it starts selected.
    edtValue->selectAll();
    edtValue->setFocus();
    if (dlg.exec() != QDialog::Accepted)
        return false;
    AValue = edtValue->text();
    return true;
}

void InstallQtDialogs(QApplication &AApp)
{
    // Without the translations Qt's own texts (context menus, file dialogs) stay English; that is no error.
    auto *translator = new QTranslator(&AApp);
    if (translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    else
        delete translator;
    SetOperatorDialogs(std::make_shared<TQtDialogs>());
    SetConnectDialog(std::make_shared<TQtConnectDialog>());
    SetProgress(std::make_shared<TQtProgress>());
    InstallQtReportFrontEnd();
    // Qt keeps override cursors on a stack, so each call with true needs a matching call with
    // false. A missing one would leave the hourglass showing.
    SetBusyCursorHook([](bool ABusy) {
        if (ABusy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    });
}
