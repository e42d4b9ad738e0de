#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <utility>

class QAction;

namespace kvo::ui {

// One node of the module tree: a group row or a module with its form action.
class ModulesModelItem
{
public:
    ModulesModelItem(const QString &text, QAction *action, ModulesModelItem *parentItem);
    ~ModulesModelItem();
    ModulesModelItem(const ModulesModelItem &) = delete;
    ModulesModelItem &operator=(const ModulesModelItem &) = delete;

    void appendChild(ModulesModelItem *child); // takes ownership
    // Null for a row outside the list.
    ModulesModelItem *child(int row) const;
    int childCount() const { return static_cast<int>(m_childItems.size()); }
    // The position among the parent's children; 0 for the root.
    int row() const;
    ModulesModelItem *parentItem() const { return m_parentItem; }
    const QString &text() const { return m_text; }
    // Null for the root and the group rows.
    QAction *action() const { return m_action; }

private:
    QList<ModulesModelItem *> m_childItems; // owned
    ModulesModelItem *m_parentItem;         // not owned; null for the root
    QString m_text;
    QAction *m_action; // not owned
};

// The tree of the tool's modules in four groups; each module is an action of the main window's
// form, which the window triggers when the module is picked. GUI thread only.
class ModulesModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    // The data role that carries an item's action.
    static constexpr int ACTION_ROLE = Qt::UserRole + 1;

    // The root and the four group rows, without modules.
    explicit ModulesModel(QObject *parent);
    ~ModulesModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Puts each list's actions under the group rows, in order. An item shows its action's text
    // of this moment, without the mnemonic "&".
    void setModules(QList<QAction *> system, QList<QAction *> rf, QList<QAction *> appConfig,
                    QList<QAction *> applications);
    // Put the actions under the first, second or third item of "RF Configuration" (receiver,
    // transmitter, card mode), which setModules must have placed there; otherwise nothing changes.
    void setReceiverSubModules(const QList<QAction *> &actions);
    void setTransmitterSubModules(const QList<QAction *> &actions);
    void setCardModeSubModules(const QList<QAction *> &actions);
    // Appends one item per action under parentItem, an item of this model.
    void appendModules(ModulesModelItem *parentItem, const QList<QAction *> &actions);

    // The item's action; null for an invalid index or a group row.
    QAction *action(const QModelIndex &index) const;
    // The first item below parent, in pre-order, that carries action; invalid when none does.
    QModelIndex index(const QAction *action, const QModelIndex &parent) const;
    // The last item below parent, in pre-order, whose action's current text is text ("&"
    // included); invalid when none has. A renamed action is found under its new text only.
    QModelIndex index(const QString &text, const QModelIndex &parent) const;

    // Disable and enable a module's action and its row, for modules the board cannot run. The row
    // is recorded as (row within its parent, action), so another row with the same pair follows
    // it. Group rows, which carry no action, are left alone.
    void disableRow(const QModelIndex &index);
    void enableRow(const QModelIndex &index);
    // The modules disabled through disableRow, in order of disabling.
    const QList<std::pair<int, QAction *>> &disabledRows() const { return m_disabledRows; }

private:
    ModulesModelItem *itemOf(const QModelIndex &index) const;
    // Without a reset of its own: the public operations enclose the whole change in one.
    void appendItems(ModulesModelItem *parentItem, const QList<QAction *> &actions);
    void setRfSubModules(int row, const QList<QAction *> &actions);

    ModulesModelItem *m_rootItem; // owned
    QList<std::pair<int, QAction *>> m_disabledRows;
};

} // namespace kvo::ui
