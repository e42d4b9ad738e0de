#pragma once

#include <QAbstractItemModel>
#include <QFont>
#include <QModelIndex>
#include <QStringList>

// The module tree as the tests read it: an item by the path of its shown texts, " > " between
// the levels, and the whole tree as such paths.

// "" for an invalid index.
inline QString pathOf(const QModelIndex &index)
{
    QStringList texts;
    for (QModelIndex at = index; at.isValid(); at = at.parent())
        texts.prepend(at.data().toString());
    return texts.join(QStringLiteral(" > "));
}

// Every row below parent in pre-order, marked " *" where its font is bold.
inline QStringList treeOf(const QAbstractItemModel &model, const QModelIndex &parent = QModelIndex())
{
    QStringList rows;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const bool bold = index.data(Qt::FontRole).value<QFont>().bold();
        rows.append(pathOf(index) + (bold ? QStringLiteral(" *") : QString()));
        rows += treeOf(model, index);
    }
    return rows;
}

// The first row in pre-order with that path; invalid when there is none.
inline QModelIndex findPath(const QAbstractItemModel &model, const QString &path,
                            const QModelIndex &parent = QModelIndex())
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        if (pathOf(index) == path)
            return index;
        const QModelIndex below = findPath(model, path, index);
        if (below.isValid())
            return below;
    }
    return {};
}
