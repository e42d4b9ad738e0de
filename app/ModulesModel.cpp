#include "app/ModulesModel.h"

#include <QAction>

#include <algorithm>

namespace kvo::ui {

ModulesModelItem::ModulesModelItem(const QString &text, QAction *action, ModulesModelItem *parentItem)
    : m_parentItem(parentItem)
    , m_text(text)
    , m_action(action)
{}

ModulesModelItem::~ModulesModelItem()
{
    qDeleteAll(m_childItems);
}

void ModulesModelItem::appendChild(ModulesModelItem *child)
{
    m_childItems.append(child);
}

ModulesModelItem *ModulesModelItem::child(int row) const
{
    return m_childItems.value(row, nullptr);
}

int ModulesModelItem::row() const
{
    if (!m_parentItem)
        return 0;
    return std::max(0, static_cast<int>(m_parentItem->m_childItems.indexOf(this)));
}

ModulesModel::ModulesModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new ModulesModelItem(QString(), nullptr, nullptr))
{
    for (const QString &group : {tr("System Configuration"), tr("RF Configuration"), tr("Application Configuration"),
                                 tr("Applications")})
        m_rootItem->appendChild(new ModulesModelItem(group, nullptr, m_rootItem));
}

ModulesModel::~ModulesModel()
{
    delete m_rootItem;
}

ModulesModelItem *ModulesModel::itemOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<ModulesModelItem *>(index.internalPointer()) : m_rootItem;
}

QModelIndex ModulesModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    ModulesModelItem *child = itemOf(parent)->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex ModulesModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    ModulesModelItem *parentItem = itemOf(index)->parentItem();
    if (!parentItem || parentItem == m_rootItem)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int ModulesModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return itemOf(parent)->childCount();
}

int ModulesModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant ModulesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const ModulesModelItem *item = itemOf(index);
    if (role == Qt::DisplayRole)
        return item->text();
    if (role == ACTION_ROLE && item->action())
        return QVariant::fromValue(item->action());
    return {};
}

QVariant ModulesModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

Qt::ItemFlags ModulesModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = QAbstractItemModel::flags(index);
    if (!index.isValid())
        return base;
    return base | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QAction *ModulesModel::action(const QModelIndex &index) const
{
    return index.isValid() ? itemOf(index)->action() : nullptr;
}

QModelIndex ModulesModel::index(const QAction *action, const QModelIndex &parent) const
{
    if (!action)
        return {}; // group rows carry no action and are never found
    for (int row = 0; row < rowCount(parent); ++row) {
        for (int column = 0; column < columnCount(parent); ++column) {
            const QModelIndex candidate = index(row, column, parent);
            if (itemOf(candidate)->action() == action)
                return candidate;
            if (hasChildren(candidate)) {
                const QModelIndex found = index(action, candidate);
                if (found.isValid())
                    return found;
            }
        }
    }
    return {};
}

} // namespace kvo::ui
