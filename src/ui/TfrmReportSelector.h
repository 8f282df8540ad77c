#pragma once

#include "ui/TfrmParent.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class QComboBox;
class QLabel;

// Lets the operator pick one of several card templates before a card is printed. The opener reads the
// chosen name from cobReports after OK and looks its path up in its own report list.
class TfrmReportSelector : public TfrmParentBottom {
    Q_OBJECT

public:
    // Template name -> template path, in the order the names are offered.
    using TReportList = QList<QPair<QString, QString>>;

    explicit TfrmReportSelector(QWidget *AParent = nullptr);

    // Offers the names of AReportLst and selects the one whose path equals ADefaultReport exactly;
    // nothing is selected when none does or ADefaultReport is empty.
    void Init(const TReportList &AReportLst, const QString &ADefaultReport);
    void Init(const QMap<QString, QString> &AReportLst, const QString &ADefaultReport);

    QLabel *lblReports = nullptr;
    QComboBox *cobReports = nullptr;
};
