/*
 * Checks RowKeyIndex, which answers the row holding a key in one column of a QTableWidget. init
 * builds a two-column table and inserts the keys a, b and c each on top, so they read c, b, a from
 * row 0 down. One test changes the table only through insertOnTop, which also tells the index. The
 * other test changes the table directly and expects the index to find the moved rows all the same,
 * and to keep handling insertions on top afterwards.
 */
#include "ui/views/RowKeyIndex.h"

#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {

// Keys sit in column 1, not 0, so the index must read the column it was given.
constexpr int KEY_COLUMN = 1;

// Inserts a row on top whose key cell reads key, as the device table does.
void insertOnTop(QTableWidget &table, kvo::ui::RowKeyIndex &index, const QString &key)
{
    table.insertRow(0);
    table.setItem(0, KEY_COLUMN, new QTableWidgetItem(key));
    // The index is told only after the key cell is filled.
    index.insertedOnTop(key);
}

} // namespace

class tst_RowKeyIndex : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void findsRowsInsertedOnTop();
    void followsTableChangedBehindItsBack_data();
    void followsTableChangedBehindItsBack();

private:
    std::unique_ptr<QTableWidget> m_table;
    std::unique_ptr<kvo::ui::RowKeyIndex> m_index;
};

void tst_RowKeyIndex::init()
{
    m_table = std::make_unique<QTableWidget>(0, 2);
    m_index = std::make_unique<kvo::ui::RowKeyIndex>(*m_table, KEY_COLUMN);
    for (const char *key : {"a", "b", "c"})
        insertOnTop(*m_table, *m_index, QString::fromLatin1(key));
}

void tst_RowKeyIndex::findsRowsInsertedOnTop()
{
    QCOMPARE(m_index->row(QStringLiteral("c")), 0);
    QCOMPARE(m_index->row(QStringLiteral("b")), 1);
    QCOMPARE(m_index->row(QStringLiteral("a")), 2);
    QCOMPARE(m_index->row(QStringLiteral("A")), -1); // keys are case-sensitive
    // A null QString is looked up like any other key; none is present yet, so the answer is -1.
    QCOMPARE(m_index->row(QString()), -1);
    insertOnTop(*m_table, *m_index, QString()); // an empty key is a key
    QCOMPARE(m_index->row(QString()), 0);
    // The new top row pushes a down from row 2 to row 3.
    QCOMPARE(m_index->row(QStringLiteral("a")), 3);
}

void tst_RowKeyIndex::followsTableChangedBehindItsBack_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("keysTopDown"); // what the index must find afterwards
    QTest::newRow("emptied") << "empty" << QStringList{};
    QTest::newRow("row added at the bottom") << "append" << QStringList{"c", "b", "a", "d"};
    // Removing row 1 takes out b, leaving c at row 0 and a at row 1.
    QTest::newRow("row removed") << "remove" << QStringList{"c", "a"};
}

void tst_RowKeyIndex::followsTableChangedBehindItsBack()
{
    QFETCH(QString, change);
    QFETCH(QStringList, keysTopDown);
    if (change == QLatin1String("empty")) {
        m_table->setRowCount(0);
    } else if (change == QLatin1String("append")) {
        // Inserting at row 3 of a three-row table appends the row at the bottom.
        m_table->insertRow(3);
        m_table->setItem(3, KEY_COLUMN, new QTableWidgetItem(QStringLiteral("d")));
    } else {
        m_table->removeRow(1);
    }
    for (int row = 0; row < keysTopDown.size(); ++row)
        QCOMPARE(m_index->row(keysTopDown.at(row)), row);
    for (const char *gone : {"a", "b", "c", "d"}) {
        if (!keysTopDown.contains(QString::fromLatin1(gone)))
            QCOMPARE(m_index->row(QString::fromLatin1(gone)), -1);
    }
    // And new rows on top after it.
    insertOnTop(*m_table, *m_index, QStringLiteral("new"));
    QCOMPARE(m_index->row(QStringLiteral("new")), 0);
    // The former bottom key moves down one row: in the remove row, a goes from 1 to 2.
    if (!keysTopDown.isEmpty())
        QCOMPARE(m_index->row(keysTopDown.last()), int(keysTopDown.size()));
}

QTEST_MAIN(tst_RowKeyIndex)
#include "tst_RowKeyIndex.moc"
