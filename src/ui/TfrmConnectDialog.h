#pragma once

#include "db/UConnectDialog.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog "Anmeldung": the six connection values, the database picked from what the server
// lists or typed freely. exec() answers Accepted on "Ok"; "Abbrechen", Escape and the close box reject.
class TfrmConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmConnectDialog(QWidget *AParent = nullptr);

    void SetParams(const TConnectionParams &AParams);
    // The values as currently entered; an empty port is 0.
    TConnectionParams Params() const;
    // Asked for the names each time the database drop-down is opened; none leaves the list empty.
    void SetDatabaseLister(TDatabaseLister AListDatabases);

private:
    void ListDatabases();

    QLabel *lblProvider = nullptr;
    QLabel *lblServer = nullptr;
    QLabel *lblPort = nullptr;
    QLabel *lblUser = nullptr;
    QLabel *lblPassword = nullptr;
    QLabel *lblDatabase = nullptr;
    QComboBox *cobProvider = nullptr;
    QLineEdit *edtServer = nullptr;
    QLineEdit *edtPort = nullptr;
    QLineEdit *edtUser = nullptr;
    QLineEdit *edtPassword = nullptr;
    QComboBox *cobDatabase = nullptr;
    QPushButton *btnOk = nullptr;
    QPushButton *btnCancel = nullptr;
    TDatabaseLister FListDatabases;
};
