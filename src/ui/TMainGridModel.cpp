#include "ui/TMainGridModel.h"

#include "persons/TPersonModel.h"
#include "ui/TdtmGlobal.h"

namespace {

constexpr int CKeyStatusColumn = static_cast<int>(TPersonField::iCurrentKeyStatus);
constexpr int CPrintedColumn = static_cast<int>(TPersonField::bGedruckt);

bool IsCheckColumn(int AColumn)
{
    return AColumn == static_cast<int>(TPersonField::bCurrentKeyExists)
           || AColumn == static_cast<int>(TPersonField::bBanned);
}

} // namespace

TMainGridModel::TMainGridModel(QObject *AParent) : QIdentityProxyModel(AParent) {}

QVariant TMainGridModel::data(const QModelIndex &AIndex, int ARole) const
{
    const int column = AIndex.column();
    if (column == CKeyStatusColumn || column == CPrintedColumn) {
        if (ARole == Qt::DecorationRole && dtmGlobal) {
            const QVariant value = QIdentityProxyModel::data(AIndex, Qt::DisplayRole);
            if (column == CKeyStatusColumn) {
                const QPixmap symbol = dtmGlobal->KeyStatusSymbol(value.toInt());
                return symbol.isNull() ? QVariant() : QVariant(symbol);
            }
            return value.toBool() ? QVariant(dtmGlobal->PrinterSymbol()) : QVariant();
        }
        if (ARole == Qt::DisplayRole)
            return {};
    }
    if (IsCheckColumn(column)) {
        if (ARole == Qt::CheckStateRole) {
            const QVariant value = QIdentityProxyModel::data(AIndex, Qt::DisplayRole);
            return value.isValid() ? QVariant(value.toBool() ? Qt::Checked : Qt::Unchecked) : QVariant();
        }
        if (ARole == Qt::DisplayRole)
            return {};
    }
    const QVariant value = QIdentityProxyModel::data(AIndex, ARole);
    // Dates read the German way on every system, as the desk's operators know them.
    if (ARole == Qt::DisplayRole && value.typeId() == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return value;
}

QVariant TMainGridModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation == Qt::Horizontal && (ASection == CKeyStatusColumn || ASection == CPrintedColumn)) {
        if (ARole == Qt::DisplayRole)
            return QString();
        if (ARole == Qt::ToolTipRole)
            return ASection == CKeyStatusColumn ? QStringLiteral("Medium Status") : QStringLiteral("Gedruckt");
    }
    return QIdentityProxyModel::headerData(ASection, AOrientation, ARole);
}
