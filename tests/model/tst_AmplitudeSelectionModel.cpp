/*
 * Checks AmplitudeSelectionModel, the list of amplitudes a KvoConfig creates and owns: row 0 is
 * "off" with amplitude -1, and further rows hold percentages shown with a percent sign. init gives
 * each test and each data row a new configuration, so rows added in one test never reach the next.
 * Two plain QObjects stand for selectors reported through selectionUpdated; they let the tests
 * drive indexNotUsed, which gives a row that no selector shows, or -1 when there is none. Edits,
 * insertions and removals are checked along with the signals views rely on and the entries the
 * model refuses.
 */
#include "model/AmplitudeSelectionModel.h"
#include "model/KvoConfig.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace kvo::model;

namespace {

// The role through which the model answers with a row's amplitude as a number; newModel pins it to
// 256, which is Qt::UserRole.
constexpr int AMPLITUDE = AmplitudeSelectionModel::amplitudeRole;

} // namespace

class tst_AmplitudeSelectionModel : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test function and each data row; replacing m_config destroys the previous
    // configuration and the model it owned.
    void init();

    void newModel();
    void requiresConfiguration();
    void addAmplitude();
    void selectorsTrackRowsInUse();
    void selectorMovesBetweenRows();
    void selectorToMissingRowThrows();
    void setData_data();
    void setData();
    void setDataRefused_data();
    void setDataRefused();
    void setDataOnStaleIndex();
    void insertRows_data();
    void insertRows();
    void typedEntry();
    void removeRows_data();
    void removeRows();
    void rowCountIgnoresParent();

private:
    // The model of m_config with the rows "off", "60%" and "80%".
    AmplitudeSelectionModel *threeRows();
    // Both helpers read through data(), so a row the model does not have gives an empty string or
    // 0.
    QString label(int row) const { return m_model->data(m_model->index(row), Qt::DisplayRole).toString(); }
    int amplitude(int row) const { return m_model->data(m_model->index(row), AMPLITUDE).toInt(); }

    std::unique_ptr<KvoConfig> m_config;
    // Owned by m_config, not by the test; it stays valid only until the next init.
    AmplitudeSelectionModel *m_model = nullptr;
    // Only their addresses matter: each stands for one choice box showing a row. They outlive
    // every test, while the model that records them is rebuilt.
    QObject m_selectorA;
    QObject m_selectorB;
};

void tst_AmplitudeSelectionModel::init()
{
    m_config = std::make_unique<KvoConfig>();
    m_model = m_config->amplitudeSelectionModel();
}

AmplitudeSelectionModel *tst_AmplitudeSelectionModel::threeRows()
{
    // On the fresh model from init this gives rows 0 "off", 1 "60%" and 2 "80%".
    m_model->addAmplitude(60);
    m_model->addAmplitude(80);
    return m_model;
}

void tst_AmplitudeSelectionModel::newModel()
{
    QVERIFY(m_model);
    QCOMPARE(m_model->parent(), m_config.get());
    QCOMPARE(m_model->rowCount(), 1);
    QCOMPARE(label(0), QStringLiteral("off"));
    QCOMPARE(m_model->data(m_model->index(0), Qt::EditRole).toString(), QStringLiteral("off"));
    // The off row reports -1, which sets it apart from every percentage from 0 to 100.
    QCOMPARE(m_model->data(m_model->index(0), AMPLITUDE), QVariant(-1));
    QCOMPARE(AMPLITUDE, 256);
    // With only the off row there is nothing to report as unused, so the answer is -1.
    QCOMPARE(m_model->indexNotUsed(), -1);

    QCOMPARE(m_model->data(m_model->index(0), Qt::DecorationRole), QVariant());
    QCOMPARE(m_model->data(QModelIndex(), Qt::DisplayRole), QVariant());
    // The root index is only enabled; each row is selectable and editable and has no children.
    QCOMPARE(m_model->flags(QModelIndex()), Qt::ItemIsEnabled);
    QCOMPARE(m_model->flags(m_model->index(0)),
             Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren);
}

void tst_AmplitudeSelectionModel::requiresConfiguration()
{
    try {
        // Building without a parent must throw std::invalid_argument; QFAIL is reached only if the
        // constructor returns.
        AmplitudeSelectionModel orphan(nullptr);
        QFAIL("a model without a configuration was built");
    } catch (const std::invalid_argument &e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("AmplitudeSelectionModel requires a parent"));
    }
}

void tst_AmplitudeSelectionModel::addAmplitude()
{
    QSignalSpy inserted(m_model, &QAbstractItemModel::rowsInserted);
    // addAmplitude returns the row holding the amplitude. A second 60 gives row 1 again without
    // inserting, off gives row 0, and 0 is a percentage of its own that gets a new row 2.
    QCOMPARE(m_model->addAmplitude(60), 1);
    QCOMPARE(m_model->addAmplitude(60), 1);
    QCOMPARE(m_model->addAmplitude(AmplitudeSelectionModel::off), 0);
    QCOMPARE(m_model->addAmplitude(0), 2);

    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(label(1), QStringLiteral("60%"));
    QCOMPARE(amplitude(1), 60);
    QCOMPARE(label(2), QStringLiteral("0%"));
    // Only 60 and 0 inserted rows; the second announcement covers just row 2 under the root index.
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1), (QVariantList{QVariant::fromValue(QModelIndex()), 2, 2}));
}

void tst_AmplitudeSelectionModel::selectorsTrackRowsInUse()
{
    m_model->addAmplitude(60);
    QCOMPARE(m_model->indexNotUsed(), 1);
    // Once selector A shows row 1 there is no unused row, since row 0 is never reported.
    m_model->selectionUpdated(1, &m_selectorA);
    QCOMPARE(m_model->indexNotUsed(), -1);
    m_model->selectionUpdated(0, &m_selectorA); // the selector switched to "off"
    QCOMPARE(m_model->indexNotUsed(), 1);
}

void tst_AmplitudeSelectionModel::selectorMovesBetweenRows()
{
    threeRows();
    m_model->selectionUpdated(1, &m_selectorA);
    // Two selectors may show one row, so A moving away leaves row 1 in use while B stays there.
    m_model->selectionUpdated(1, &m_selectorB);
    m_model->selectionUpdated(2, &m_selectorA);
    QCOMPARE(m_model->indexNotUsed(), -1); // row 1 still shown by B, row 2 now by A

    m_model->selectionUpdated(2, &m_selectorB);
    // B leaving row 1 empties it, so it is reported and can be removed, which moves "80%" up to
    // row 1.
    QCOMPARE(m_model->indexNotUsed(), 1);
    QVERIFY(m_model->removeRows(m_model->indexNotUsed(), 1));
    QCOMPARE(label(1), QStringLiteral("80%"));
}

void tst_AmplitudeSelectionModel::selectorToMissingRowThrows()
{
    threeRows();
    m_model->selectionUpdated(1, &m_selectorA);
    m_model->selectionUpdated(2, &m_selectorB);
    // Row 3 equals rowCount and -1 lies before the first row. Both throw std::out_of_range, and
    // A's record stays where it was.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_model->selectionUpdated(3, &m_selectorA));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, m_model->selectionUpdated(-1, &m_selectorA));
    QCOMPARE(m_model->indexNotUsed(), -1); // A still shows row 1
    QCOMPARE(m_model->rowCount(), 3);
    m_model->selectionUpdated(2, &m_selectorA);
    QCOMPARE(m_model->indexNotUsed(), 1); // A was in row 1 and nowhere else
}

void tst_AmplitudeSelectionModel::setData_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("amplitude");
    QTest::addColumn<QString>("label");
    QTest::newRow("percent") << QVariant("45%") << 45 << "45%";
    QTest::newRow("number only") << QVariant("45") << 45 << "45%";
    QTest::newRow("as integer") << QVariant(100) << 100 << "100%";
    QTest::newRow("zero") << QVariant("0%") << 0 << "0%";
    // The label keeps the blanks of the typed text while the amplitude is read as 45, so the label
    // is not rebuilt from the number.
    QTest::newRow("blanks around") << QVariant(" 45 ") << 45 << " 45 %";
}

void tst_AmplitudeSelectionModel::setData()
{
    QFETCH(QVariant, value);
    QFETCH(int, amplitude);
    QFETCH(QString, label);
    threeRows();
    // Selector A shows the edited row before the edit.
    m_model->selectionUpdated(2, &m_selectorA);
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);

    QVERIFY(m_model->setData(m_model->index(2), value, Qt::EditRole));

    QCOMPARE(this->amplitude(2), amplitude);
    QCOMPARE(this->label(2), label);
    QCOMPARE(m_model->indexNotUsed(), 1); // row 1 was never shown
    m_model->selectionUpdated(1, &m_selectorB);
    QCOMPARE(m_model->indexNotUsed(), 2); // the edit emptied row 2's selectors
    QCOMPARE(changed.count(), 1);
    // One dataChanged for the edited cell alone, carrying only Qt::EditRole.
    QCOMPARE(changed.at(0).at(0).value<QModelIndex>(), m_model->index(2));
    QCOMPARE(changed.at(0).at(2).value<QList<int>>(), QList<int>{Qt::EditRole});
}

void tst_AmplitudeSelectionModel::setDataRefused_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("role");
    QTest::addColumn<int>("rowsLeft"); // 2: the rejected entry was removed
    QTest::newRow("above 100") << 2 << QVariant("101") << int(Qt::EditRole) << 2;
    QTest::newRow("negative") << 2 << QVariant("-1") << int(Qt::EditRole) << 2;
    QTest::newRow("not a number") << 2 << QVariant("abc") << int(Qt::EditRole) << 2;
    QTest::newRow("fraction") << 2 << QVariant("4.5%") << int(Qt::EditRole) << 2;
    QTest::newRow("empty") << 2 << QVariant("") << int(Qt::EditRole) << 2;
    // Row 0 and any role other than Qt::EditRole are refused without removing a row.
    QTest::newRow("row 0") << 0 << QVariant("45") << int(Qt::EditRole) << 3;
    QTest::newRow("display role") << 2 << QVariant("45") << int(Qt::DisplayRole) << 3;
}

void tst_AmplitudeSelectionModel::setDataRefused()
{
    QFETCH(int, row);
    QFETCH(QVariant, value);
    QFETCH(int, role);
    QFETCH(int, rowsLeft);
    threeRows();
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);

    QVERIFY(!m_model->setData(m_model->index(row), value, role));

    QCOMPARE(m_model->rowCount(), rowsLeft);
    QCOMPARE(changed.count(), 0);
    // The rows before the edited one keep their labels whether or not row 2 was removed.
    QCOMPARE(label(0), QStringLiteral("off"));
    QCOMPARE(label(1), QStringLiteral("60%"));
    if (rowsLeft == 3)
        QCOMPARE(label(2), QStringLiteral("80%"));
}

// An index kept from before a removal points past the list; nothing may be written there.
void tst_AmplitudeSelectionModel::setDataOnStaleIndex()
{
    threeRows();
    const QModelIndex stale = m_model->index(2);
    QVERIFY(m_model->removeRows(2, 1));
    // The spy starts after the removal, so it counts only rows removed by the refused setData
    // calls. An entry like "abc" on a live row would remove that row, as setDataRefused shows.
    QSignalSpy removed(m_model, &QAbstractItemModel::rowsRemoved);

    QVERIFY(!m_model->setData(stale, QStringLiteral("45"), Qt::EditRole));
    QVERIFY(!m_model->setData(stale, QStringLiteral("abc"), Qt::EditRole));
    // Reading through the stale index returns no data either.
    QCOMPARE(m_model->data(stale, Qt::DisplayRole), QVariant());

    QCOMPARE(m_model->rowCount(), 2);
    QCOMPARE(removed.count(), 0);
}

void tst_AmplitudeSelectionModel::insertRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("inserted");
    // With off and 60% the model has 2 rows. Only one row appended at row 2 is accepted; every
    // other position or count is refused.
    QTest::newRow("one at the end") << 2 << 1 << true;
    QTest::newRow("before off") << 0 << 1 << false;
    QTest::newRow("in the middle") << 1 << 1 << false;
    QTest::newRow("two at the end") << 2 << 2 << false;
    QTest::newRow("none") << 2 << 0 << false;
    QTest::newRow("negative count") << 2 << -1 << false;
    QTest::newRow("past the end") << 3 << 1 << false;
}

// Views trust the announced range: a refused insertion announces nothing and adds nothing.
void tst_AmplitudeSelectionModel::insertRows()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, inserted);
    m_model->addAmplitude(60);
    QSignalSpy aboutToInsert(m_model, &QAbstractItemModel::rowsAboutToBeInserted);

    QCOMPARE(m_model->insertRows(row, count), inserted);

    QCOMPARE(m_model->rowCount(), inserted ? 3 : 2);
    QCOMPARE(aboutToInsert.count(), inserted ? 1 : 0);
    QCOMPARE(label(1), QStringLiteral("60%"));
    if (inserted) {
        // The announcement covers row 2 alone, under the root index.
        QCOMPARE(aboutToInsert.at(0), (QVariantList{QVariant::fromValue(QModelIndex()), 2, 2}));
        QCOMPARE(label(2), QString());
        // A new row holds no label and amplitude 0 until setData fills it.
        QCOMPARE(amplitude(2), 0);
    }
}

// What a choice box does with a typed amplitude: append a row, then store the text in it.
void tst_AmplitudeSelectionModel::typedEntry()
{
    threeRows();
    const int row = m_model->rowCount();
    QVERIFY(m_model->insertRows(row, 1));
    QVERIFY(m_model->setData(m_model->index(row), QStringLiteral("33"), Qt::EditRole));
    QCOMPARE(label(row), QStringLiteral("33%"));
    // Looking up 33 finds the typed row, so a later addAmplitude does not add it twice.
    QCOMPARE(m_model->addAmplitude(33), row);

    // A typed entry that is no amplitude does not stay.
    QVERIFY(m_model->insertRows(m_model->rowCount(), 1));
    // "loud" is refused and its appended row removed, leaving off, 60%, 80% and 33%.
    QVERIFY(!m_model->setData(m_model->index(m_model->rowCount() - 1), QStringLiteral("loud"), Qt::EditRole));
    QCOMPARE(m_model->rowCount(), 4);
}

void tst_AmplitudeSelectionModel::removeRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("removed");
    // With off and 60% only the last row can go. Off stays, and a range past the end, an empty
    // range, a negative count or a negative row are refused.
    QTest::newRow("the last row") << 1 << 1 << true;
    QTest::newRow("off") << 0 << 1 << false;
    QTest::newRow("more than there are") << 1 << 2 << false;
    QTest::newRow("none") << 1 << 0 << false;
    QTest::newRow("negative count") << 1 << -1 << false;
    QTest::newRow("negative row") << -1 << 1 << false;
}

void tst_AmplitudeSelectionModel::removeRows()
{
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(bool, removed);
    m_model->addAmplitude(60);
    QSignalSpy aboutToRemove(m_model, &QAbstractItemModel::rowsAboutToBeRemoved);

    QCOMPARE(m_model->removeRows(row, count), removed);

    QCOMPARE(m_model->rowCount(), removed ? 1 : 2);
    QCOMPARE(aboutToRemove.count(), removed ? 1 : 0);
    QCOMPARE(label(0), QStringLiteral("off"));
}

void tst_AmplitudeSelectionModel::rowCountIgnoresParent()
{
    threeRows();
    // The list is flat: passing a row's index as parent still gives the root's count.
    QCOMPARE(m_model->rowCount(m_model->index(1)), 3);
    QCOMPARE(m_model->rowCount(QModelIndex()), 3);
}

// QTEST_GUILESS_MAIN runs the tests under QCoreApplication; the moc include builds the meta-object
// for a Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(tst_AmplitudeSelectionModel)
#include "tst_AmplitudeSelectionModel.moc"
