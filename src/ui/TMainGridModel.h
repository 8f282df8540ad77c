#pragma once

#include <QIdentityProxyModel>

// The person model as the main window's grid shows it: the key status column and the printed column
// without heading and text, with their hint and their symbol instead; the two other flags as check
// marks. Rows and columns are those of the person model, so selections and layouts map one to one and
// 100,000 rows cost nothing extra.
class TMainGridModel : public QIdentityProxyModel {
    Q_OBJECT

public:
    explicit TMainGridModel(QObject *AParent = nullptr);

    QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;
};
