#pragma once

#include <QHash>
#include <QString>

class QTableWidget;

namespace kvo::ui {

// Finds the row whose key cell reads a key, in a table whose rows are inserted on top and only
// ever removed all at once: each key keeps the number of its insertion, so a look-up costs the
// same at 5,000 rows as at 50. A table changed otherwise is read again at the next look-up.
class RowKeyIndex
{
public:
    RowKeyIndex(const QTableWidget &table, int keyColumn);

    // The topmost row whose key cell reads key; -1 when none does.
    [[nodiscard]] int row(const QString &key);
    // Row 0 has just been inserted for key.
    void insertedOnTop(const QString &key);

private:
    void rebuild();
    [[nodiscard]] bool rowHasKey(int row, const QString &key) const;

    const QTableWidget &m_table;
    const int m_keyColumn;
    QHash<QString, int> m_insertions; // key -> number of its row's insertion: row = rows - 1 - number
    int m_rows = 0;                   // rows the index has seen inserted
};

} // namespace kvo::ui
