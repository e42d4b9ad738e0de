#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QString>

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

    // The item's action; null for an invalid index or a group row.
    QAction *action(const QModelIndex &index) const;
    // The first item below parent, in pre-order, that carries action; invalid when none does.
    QModelIndex index(const QAction *action, const QModelIndex &parent) const;

private:
    ModulesModelItem *itemOf(const QModelIndex &index) const;

    ModulesModelItem *m_rootItem; // owned
};

} // namespace kvo::ui
