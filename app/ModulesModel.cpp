/*
 * Builds a one-column item tree for Qt's model/view framework. The constructor makes a root with
 * four group items, setModules and the sub-module setters hang one item per action under them, and
 * each index's internal pointer is the item it stands for. Items own their children, so deleting
 * the root frees the whole tree. Lookups by action or by text walk the tree recursively.
 * disableRow and enableRow switch an action off or on and keep a list of (row, action) pairs,
 * which flags() reads to grey the matching rows.
 */
#include "app/ModulesModel.h"

#include "ui/logging.h"

#include <QAction>
#include <QApplication>
#include <QFont>

#include <algorithm>

namespace kvo::ui {

namespace {

// The rows of the four groups under the root, in the order the constructor appends them;
// setModules and setRfSubModules address the groups by these values.
enum GroupRow { SYSTEM_GROUP, RF_GROUP, APP_CONFIG_GROUP, APPLICATIONS_GROUP };

} // namespace

ModulesModelItem::ModulesModelItem(const QString &text, QAction *action, ModulesModelItem *parentItem)
    : m_parentItem(parentItem)
    , m_text(text)
    , m_action(action)
{}

ModulesModelItem::~ModulesModelItem()
{
    // Frees the whole subtree; the actions stay, since items do not own them.
    qDeleteAll(m_childItems);
}

void ModulesModelItem::appendChild(ModulesModelItem *child)
{
    m_childItems.append(child);
}

ModulesModelItem *ModulesModelItem::child(int row) const
{
    // QList::value returns its default, here null, for a negative or too large row, so callers
    // such as index() and setRfSubModules test for null instead of checking bounds.
    return m_childItems.value(row, nullptr);
}

int ModulesModelItem::row() const
{
    if (!m_parentItem)
        return 0;
    // indexOf returns -1 for an item missing from its parent's list, which max turns into 0.
    return std::max(0, static_cast<int>(m_parentItem->m_childItems.indexOf(this)));
}

ModulesModel::ModulesModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_rootItem(new ModulesModelItem(QString(), nullptr, nullptr))
{
    // The group rows carry no action, so data() gives them no ACTION_ROLE value and a search by
    // action never matches them.
    for (const QString &group : {tr("System Configuration"), tr("RF Configuration"),
                                 tr("Application Configuration"), tr("Applications")})
        m_rootItem->appendChild(new ModulesModelItem(group, nullptr, m_rootItem));
}

ModulesModel::~ModulesModel()
{
    delete m_rootItem;
}

ModulesModelItem *ModulesModel::itemOf(const QModelIndex &index) const
{
    // An invalid index stands for the root, so top-level calls with QModelIndex() reach the group
    // rows.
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
    // Items directly under the root report an invalid parent, which is how the root is addressed.
    if (!parentItem || parentItem == m_rootItem)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int ModulesModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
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
    if (role == Qt::FontRole) {
        QFont font = QApplication::font();
        // Every item without children is bold: a module without sub-modules, and also a group
        // still empty; "Receiver" with sub-modules stays plain while each module under it is bold.
        if (item->childCount() == 0)
            font.setBold(true);
        return font;
    }
    if (role == Qt::DisplayRole)
        return item->text();
    if (role == ACTION_ROLE && item->action())
        return QVariant::fromValue(item->action());
    return {};
}

// The tree has no header text in any section or role.
QVariant ModulesModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

Qt::ItemFlags ModulesModel::flags(const QModelIndex &index) const
{
    const Qt::ItemFlags base = QAbstractItemModel::flags(index);
    if (!index.isValid())
        return base;
    const ModulesModelItem *item = itemOf(index);
    // A recorded pair clears both flags; every other item is made selectable and enabled, whatever
    // the base flags held.
    if (m_disabledRows.contains(std::pair(item->row(), item->action())))
        return base & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return base | Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void ModulesModel::appendItems(ModulesModelItem *parentItem, const QList<QAction *> &actions)
{
    for (QAction *action : actions)
        parentItem->appendChild(
            new ModulesModelItem(action->text().remove(QLatin1Char('&')), action, parentItem));
}

void ModulesModel::appendModules(ModulesModelItem *parentItem, const QList<QAction *> &actions)
{
    // A full reset rather than announced row inserts, so attached views rebuild from scratch.
    beginResetModel();
    appendItems(parentItem, actions);
    endResetModel();
}

void ModulesModel::setModules(QList<QAction *> system, QList<QAction *> rf, QList<QAction *> appConfig,
                              QList<QAction *> applications)
{
    // One reset for all four groups; a second call appends again instead of replacing.
    beginResetModel();
    appendItems(m_rootItem->child(SYSTEM_GROUP), system);
    appendItems(m_rootItem->child(RF_GROUP), rf);
    appendItems(m_rootItem->child(APP_CONFIG_GROUP), appConfig);
    appendItems(m_rootItem->child(APPLICATIONS_GROUP), applications);
    endResetModel();
}

void ModulesModel::setRfSubModules(int row, const QList<QAction *> &actions)
{
    // The RF group always exists, but child(row) stays null until setModules has put at least row
    // + 1 items into it.
    ModulesModelItem *item = m_rootItem->child(RF_GROUP)->child(row);
    if (!item) {
        qCWarning(lcUi) << "No RF module in row" << row << "to take sub-modules";
        return;
    }
    appendModules(item, actions);
}

void ModulesModel::setReceiverSubModules(const QList<QAction *> &actions)
{
    setRfSubModules(0, actions);
}

void ModulesModel::setTransmitterSubModules(const QList<QAction *> &actions)
{
    setRfSubModules(1, actions);
}

void ModulesModel::setCardModeSubModules(const QList<QAction *> &actions)
{
    setRfSubModules(2, actions);
}

QAction *ModulesModel::action(const QModelIndex &index) const
{
    return index.isValid() ? itemOf(index)->action() : nullptr;
}

QModelIndex ModulesModel::index(const QAction *action, const QModelIndex &parent) const
{
    if (!action)
        return {}; // group rows carry no action and are never found
    // Depth-first: each candidate is checked before its children, and the first hit returns at
    // once, so of two items with the same action the earlier in pre-order wins.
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

QModelIndex ModulesModel::index(const QString &text, const QModelIndex &parent) const
{
    QModelIndex result;
    // No early return: each match overwrites result, and a match below an item overrides that
    // item, so the last match in pre-order is kept.
    for (int row = 0; row < rowCount(parent); ++row) {
        for (int column = 0; column < columnCount(parent); ++column) {
            const QModelIndex candidate = index(row, column, parent);
            const QAction *action = itemOf(candidate)->action();
            if (action && action->text() == text)
                result = candidate;
            // The recursion also runs on leaves, where rowCount is 0 and the call returns an
            // invalid index at once.
            const QModelIndex below = index(text, candidate);
            if (below.isValid())
                result = below;
        }
    }
    return result;
}

void ModulesModel::disableRow(const QModelIndex &index)
{
    QAction *action = this->action(index);
    if (!action)
        return;
    // Only an enabled action is recorded, so repeated calls add no duplicate pair; an action
    // disabled by other means is never recorded and its row stays selectable.
    if (action->isEnabled()) {
        action->setEnabled(false);
        m_disabledRows.append(std::pair(itemOf(index)->row(), action));
    }
    // Emitted even when nothing changed, so views ask for the flags again.
    emit dataChanged(index, index);
}

void ModulesModel::enableRow(const QModelIndex &index)
{
    QAction *action = this->action(index);
    if (!action)
        return;
    if (!action->isEnabled()) {
        action->setEnabled(true);
        // removeAll drops every equal pair, not just the first.
        m_disabledRows.removeAll(std::pair(itemOf(index)->row(), action));
    }
    emit dataChanged(index, index);
}

} // namespace kvo::ui
