#include "ui/TfrmConnectDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace {

const QStringList StandardProviders = {QStringLiteral("SQL Server"), QStringLiteral("PostgreSQL"),
                                       QStringLiteral("SQLite")};

// Every way of opening the list (click, F4, Alt+Down) ends in showPopup, so the list is refreshed
// there instead of guessing at mouse and key events.
class TDatabaseComboBox : public QComboBox {
public:
    TDatabaseComboBox(std::function<void()> ABeforePopup, QWidget *AParent)
        : QComboBox(AParent), FBeforePopup(std::move(ABeforePopup))
    {
    }

    void showPopup() override
    {
        FBeforePopup();
        QComboBox::showPopup();
    }

private:
    std::function<void()> FBeforePopup;
};

QLabel *FieldLabel(const QString &AName, const QString &AText, QWidget *AField, QWidget *AParent)
{
    auto *label = new QLabel(AText, AParent);
    label->setObjectName(AName);
    label->setBuddy(AField);
    return label;
}

} // namespace

TfrmConnectDialog::TfrmConnectDialog(QWidget *AParent)
    : QDialog(AParent)
{
    setModal(true);
    setWindowTitle(QStringLiteral("Anmeldung"));

    cobProvider = new QComboBox(this);
    cobProvider->setObjectName(QStringLiteral("cobProvider"));
    cobProvider->setEditable(false);
    cobProvider->addItems(StandardProviders);

    edtServer = new QLineEdit(this);
    edtServer->setObjectName(QStringLiteral("edtServer"));

    edtPort = new QLineEdit(this);
    edtPort->setObjectName(QStringLiteral("edtPort"));
    // The C locale without group separators, so "1.433" typed at a German desk is refused rather
    // than accepted and then read as 0.
    QLocale portLocale = QLocale::c();
    portLocale.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    auto *portValidator = new QIntValidator(0, 65535, edtPort);
    portValidator->setLocale(portLocale);
    edtPort->setValidator(portValidator);

    edtUser = new QLineEdit(this);
    edtUser->setObjectName(QStringLiteral("edtUser"));

    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);

    cobDatabase = new TDatabaseComboBox([this] { ListDatabases(); }, this);
    cobDatabase->setObjectName(QStringLiteral("cobDatabase"));
    cobDatabase->setEditable(true);
    // The typed name is taken exactly: the default completer would extend "Badgora" to a listed
    // "Badgora2" and let Enter swap "master" for a listed "Master".
    cobDatabase->setCompleter(nullptr);

    lblProvider = FieldLabel(QStringLiteral("lblProvider"), QStringLiteral("Provider"), cobProvider, this);
    lblServer = FieldLabel(QStringLiteral("lblServer"), QStringLiteral("Server"), edtServer, this);
    lblPort = FieldLabel(QStringLiteral("lblPort"), QStringLiteral("Port"), edtPort, this);
    lblUser = FieldLabel(QStringLiteral("lblUser"), QStringLiteral("Benutzername"), edtUser, this);
    lblPassword = FieldLabel(QStringLiteral("lblPassword"), QStringLiteral("Kennwort"), edtPassword, this);
    lblDatabase = FieldLabel(QStringLiteral("lblDatabase"), QStringLiteral("Datenbank"), cobDatabase, this);

    auto *fields = new QFormLayout;
    fields->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    fields->addRow(lblProvider, cobProvider);
    fields->addRow(lblServer, edtServer);
    fields->addRow(lblPort, edtPort);
    fields->addRow(lblUser, edtUser);
    fields->addRow(lblPassword, edtPassword);
    fields->addRow(lblDatabase, cobDatabase);

    btnOk = new QPushButton(QStringLiteral("Ok"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // The validator lets "99999" through as unfinished input; Ok waits until the port fits or is empty.
    connect(edtPort, &QLineEdit::textChanged, this, [this] {
        btnOk->setEnabled(edtPort->text().isEmpty() || edtPort->hasAcceptableInput());
    });

    btnCancel = new QPushButton(QStringLiteral("Abbrechen"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(btnOk);
    buttonRow->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttonRow);
    resize(sizeHint().expandedTo(QSize(fontMetrics().averageCharWidth() * 50, 0)));
}

void TfrmConnectDialog::SetParams(const TConnectionParams &AParams)
{
    // A provider from CONFIG.INI the list does not know is shown as it was, not replaced by the first
    // entry, so that "Ok" does not silently change it; an empty one stays empty.
    while (cobProvider->count() > StandardProviders.size())
        cobProvider->removeItem(cobProvider->count() - 1);
    int provider = cobProvider->findText(AParams.cProvider, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (provider < 0 && !AParams.cProvider.isEmpty()) {
        cobProvider->addItem(AParams.cProvider);
        provider = cobProvider->count() - 1;
    }
    cobProvider->setCurrentIndex(provider);

    edtServer->setText(AParams.cServer);
    edtPort->setText(AParams.iPort == 0 ? QString() : QString::number(AParams.iPort));
    edtUser->setText(AParams.cUser);
    edtPassword->setText(AParams.cPassword);
    cobDatabase->clear();
    cobDatabase->setEditText(AParams.cDatabase);

    // The dialog appears because a connection failed; the password is what usually needs fixing.
    if (AParams.cUser.isEmpty())
        edtUser->setFocus();
    else
        edtPassword->setFocus();
}

TConnectionParams TfrmConnectDialog::Params() const
{
    TConnectionParams params;
    params.cProvider = cobProvider->currentText();
    params.cServer = edtServer->text();
    params.iPort = edtPort->text().toInt(); // the validator admits only 0..65535 or nothing
    params.cUser = edtUser->text();
    params.cPassword = edtPassword->text();
    params.cDatabase = cobDatabase->currentText();
    return params;
}

void TfrmConnectDialog::SetDatabaseLister(TDatabaseLister AListDatabases)
{
    FListDatabases = std::move(AListDatabases);
}

void TfrmConnectDialog::ListDatabases()
{
    if (!FListDatabases)
        return;
    const QString typed = cobDatabase->currentText();
    QStringList names;
    {
        // Listing connects to the server and blocks the event loop meanwhile.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        names = FListDatabases(Params());
    }
    cobDatabase->clear();
    cobDatabase->addItems(names);
    // Refilling selects the first name; the operator's text stays, marked in the list when it is there.
    cobDatabase->setCurrentIndex(cobDatabase->findText(typed, Qt::MatchExactly | Qt::MatchCaseSensitive));
    cobDatabase->setEditText(typed);
}
