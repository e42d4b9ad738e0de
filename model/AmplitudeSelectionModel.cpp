/*
 * Keeps a flat list of amplitude rows whose row 0 is a fixed "off" entry that setData, insertRows
 * and removeRows all refuse to touch. A typed entry arrives as insertRows appending one empty row,
 * then setData either fills it or removes it again. addAmplitude finds or appends the row for a
 * known amplitude. selectionUpdated moves a selector's pointer between the rows' lists, and
 * indexNotUsed reads those lists to find a row that can go.
 */
#include "model/AmplitudeSelectionModel.h"

#include "model/KvoConfig.h"

#include <stdexcept>
#include <string>
#include <tuple>

namespace kvo::model {

namespace {

KvoConfig *required(KvoConfig *config)
{
    // The check sits in the initializer list, so a null parent is refused before
    // QAbstractListModel is constructed.
    if (!config)
        throw std::invalid_argument("AmplitudeSelectionModel requires a parent");
    return config;
}

} // namespace

AmplitudeSelectionModel::AmplitudeSelectionModel(KvoConfig *config)
    : QAbstractListModel(required(config))
{
    m_rows.append(Row{{}, tr("off"), off});
}

AmplitudeSelectionModel::~AmplitudeSelectionModel() = default;

int AmplitudeSelectionModel::rowCount(const QModelIndex &) const
{
    return int(m_rows.size());
}

bool AmplitudeSelectionModel::isRow(const QModelIndex &index) const
{
    // A valid index already has a non-negative row, so only the upper bound needs checking.
    return index.isValid() && index.model() == this && index.column() == 0 && index.row() < rowCount();
}

QVariant AmplitudeSelectionModel::data(const QModelIndex &index, int role) const
{
    if (!isRow(index))
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case amplitudeRole:
        return row.amplitude;
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.label;
    default:
        return {};
    }
}

bool AmplitudeSelectionModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!isRow(index) || index.row() == 0 || role != Qt::EditRole)
        return false;
    QString text = value.toString();
    // "5%0" becomes "50" and so 50; "150" or "abc" fails the checks below.
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const int amplitude = text.toInt(&ok, 10);
    if (!ok || amplitude < 0 || amplitude > 100) {
        // The row is at least 1 here, so the removal goes through and views lose the bad entry.
        std::ignore = removeRows(index.row(), 1);
        return false;
    }
    Row &row = m_rows[index.row()];
    row.amplitude = amplitude;
    // The label is rebuilt from the stripped text, so a typed "%50" shows as "50%".
    row.label = text + QLatin1Char('%');
    row.selectors.clear();
    emit dataChanged(index, index, {Qt::EditRole});
    return true;
}

bool AmplitudeSelectionModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Announcing rows that are not then there, or at another place, breaks every attached view.
    if (row == 0 || row != rowCount() || count != 1 || parent.isValid())
        return false;
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(Row{});
    endInsertRows();
    return true;
}

bool AmplitudeSelectionModel::removeRows(int row, int count, const QModelIndex &parent)
{
    // Removing rows 2 and 3 of four rows passes, since 2 + 2 = 4; row 0 and any range past the end
    // are refused.
    if (row < 1 || count < 1 || row + count > rowCount() || parent.isValid())
        return false;
    beginRemoveRows(QModelIndex(), row, row + count - 1);
    m_rows.remove(row, count);
    endRemoveRows();
    return true;
}

Qt::ItemFlags AmplitudeSelectionModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractListModel::flags(index) | Qt::ItemIsEditable;
}

int AmplitudeSelectionModel::addAmplitude(int amplitude)
{
    // A linear search: addAmplitude(off) returns row 0, and repeated amplitudes share one row.
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).amplitude == amplitude)
            return int(i);
    }
    const int row = rowCount();
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(Row{{}, QString::number(amplitude) + QLatin1Char('%'), amplitude});
    endInsertRows();
    return row;
}

void AmplitudeSelectionModel::selectionUpdated(int row, QObject *selector)
{
    // Checked first: a refused call leaves the selector where it was.
    if (row < 0 || row >= rowCount())
        throw std::out_of_range("AmplitudeSelectionModel::selectionUpdated: no row " + std::to_string(row));
    // Only the first row holding the selector loses it; rows with amplitude off are skipped.
    for (Row &entry : m_rows) {
        if (entry.amplitude != off && entry.selectors.removeOne(selector))
            break;
    }
    // Selecting off only detaches the selector.
    if (row == 0)
        return;
    m_rows[row].selectors.append(selector);
}

int AmplitudeSelectionModel::indexNotUsed() const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row &entry = m_rows.at(i);
        // A row still being typed has amplitude 0 and no selectors, so it counts as unused too.
        if (entry.amplitude != off && entry.selectors.isEmpty())
            return int(i);
    }
    return -1;
}

} // namespace kvo::model
