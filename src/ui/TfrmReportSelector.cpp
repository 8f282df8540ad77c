/*
 * Shows a small fixed-size dialog with one drop-down list of template names. Init refills the list
 * and preselects the default; the template paths are used only for that comparison and are not
 * kept in the list.
 */
#include "ui/TfrmReportSelector.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

TfrmReportSelector::TfrmReportSelector(QWidget *AParent) : TfrmParentBottom(AParent)
{
    setObjectName(QStringLiteral("frmReportSelector"));
    setWindowTitle(QStringLiteral("Report auswählen"));
    setFixedSize(329, 123);

    lblReports = new QLabel(QStringLiteral("Bitte wählen Sie den passenden Report aus:"), pnlClient);
    lblReports->setObjectName(QStringLiteral("lblReports"));
    cobReports = new QComboBox(pnlClient);
    cobReports->setObjectName(QStringLiteral("cobReports"));
    cobReports->setEditable(false);
    cobReports->setFont(QFont(QStringLiteral("Tahoma"), 12));
    lblReports->setBuddy(cobReports);

    auto *layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(8, 8, 8, 4);
    layout->addWidget(lblReports);
    layout->addWidget(cobReports);
    layout->addStretch(1);
}

void TfrmReportSelector::Init(const TReportList &AReportLst, const QString &ADefaultReport)
{
    cobReports->clear();
    int selected = -1;
    for (const auto &entry : AReportLst) {
        cobReports->addItem(entry.first);
        if (!ADefaultReport.isEmpty() && entry.second == ADefaultReport)
            selected = cobReports->count() - 1;
    }
    // QComboBox selects the first item added to an empty list by itself, so -1 must be set
    // explicitly to leave nothing chosen. If two entries share the default path, the later one
    // wins.
    cobReports->setCurrentIndex(selected);
}

void TfrmReportSelector::Init(const QMap<QString, QString> &AReportLst, const QString &ADefaultReport)
{
    TReportList list;
    // A QMap iterates in key order, so the names are offered sorted.
    for (auto it = AReportLst.cbegin(); it != AReportLst.cend(); ++it)
        list.append(qMakePair(it.key(), it.value()));
    Init(list, ADefaultReport);
}
