/*
 * Maps each key to the number of the insertion that put its row in the table, which insertedOnTop
 * keeps up to date. Each look-up checks the entry against the table: a row count the index has not
 * seen, or a key cell that no longer reads the key, rebuilds the map from the cells.
 */
#include "ui/views/RowKeyIndex.h"

#include <QTableWidget>

namespace kvo::ui {

RowKeyIndex::RowKeyIndex(const QTableWidget &table, int keyColumn)
    : m_table(table)
    , m_keyColumn(keyColumn)
{}

int RowKeyIndex::row(const QString &key)
{
    if (m_rows != m_table.rowCount())
        rebuild();
    auto found = m_insertions.constFind(key);
    // The row comes from the insertion number: with 3 rows, the first row ever inserted, number 0,
    // now sits at row 2.
    if (found != m_insertions.cend() && !rowHasKey(m_rows - 1 - *found, key)) {
        rebuild(); // the table was changed behind the index's back
        found = m_insertions.constFind(key);
    }
    return found == m_insertions.cend() ? -1 : m_rows - 1 - *found;
}

void RowKeyIndex::insertedOnTop(const QString &key)
{
    // Only a single new row since the index last saw the table can be added to the map; any other
    // count is read again from the table.
    if (m_rows + 1 != m_table.rowCount()) {
        rebuild();
        return;
    }
    // A key inserted again gets the newer, higher number, so it points at the new top row.
    m_insertions.insert(key, m_rows++);
}

void RowKeyIndex::rebuild()
{
    m_insertions.clear();
    m_rows = m_table.rowCount();
    // Bottom up, so that a key listed twice finds its topmost row.
    for (int row = m_rows - 1; row >= 0; --row) {
        const QTableWidgetItem *item = m_table.item(row, m_keyColumn);
        if (item)
            m_insertions.insert(item->text(), m_rows - 1 - row);
    }
}

bool RowKeyIndex::rowHasKey(int row, const QString &key) const
{
    const QTableWidgetItem *item = m_table.item(row, m_keyColumn);
    return item && item->text() == key;
}

} // namespace kvo::ui
