/*
 * Tests the module tree model. A fresh model holds the four group rows; setModules fills the
 * groups with lists of actions in group order, and the three sub-module setters give items 0, 1
 * and 2 of the RF group their own children, each call being one model reset. Rows hand out their
 * action through ACTION_ROLE; a search by action returns the first match in pre-order and a search
 * by text returns the last match on the action's current text. Disabling a row disables its
 * action, is recorded in disabledRows and removes the row's flags. In the expected trees, a row's
 * ancestors are joined with " > " and bold rows end with " *".
 */
#include "support/TreeFixtures.h"

#include "app/ModulesModel.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using kvo::ui::ModulesModel;

namespace {

// Rows without an action give an invalid variant, which value() turns into a null pointer.
QAction *actionOf(const QModelIndex &index)
{
    return index.data(ModulesModel::ACTION_ROLE).value<QAction *>();
}

// Views may ask with an index of any column; the model makes only column 0.
class ColumnProbe : public ModulesModel
{
public:
    using ModulesModel::ModulesModel;
    // Builds the column-1 twin of an index with the same internal pointer, an index the model
    // itself never hands out.
    QModelIndex inColumn1(const QModelIndex &index) const
    {
        return createIndex(index.row(), 1, index.internalPointer());
    }
};

} // namespace

// The module tree's model filled the way the reader line fills it: groups, modules, sub-modules
// under the first three RF items, renamed actions, the two searches and disabled modules.
class tst_ModulesModel : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void freshModelHasTheGroups();
    void fillingIsOneResetEach();
    void filledStructure();
    void searchByAction_data();
    void searchByAction();
    void searchByText_data();
    void searchByText();
    void disableAndEnable();
    void rowAndActionPairDisablesBoth();
    void groupRowsAreLeftAlone();
    void subModulesNeedTheirRfItem();

private:
    QAction *add(const QString &name, const QString &text);
    void fill();
    // Finds an action by its object name among the children of m_owner, the names being the ones
    // set in add().
    QAction *named(const QString &name) const { return m_owner->findChild<QAction *>(name); }

    std::unique_ptr<QObject> m_owner; // owns the actions, as the window does
    std::unique_ptr<ModulesModel> m_model;
};

QAction *tst_ModulesModel::add(const QString &name, const QString &text)
{
    // Parented to m_owner, so every action goes when init replaces the owner.
    auto *action = new QAction(text, m_owner.get());
    action->setObjectName(name);
    return action;
}

void tst_ModulesModel::init()
{
    // The model goes first, so it never outlives the actions its rows point at when the old owner
    // is destroyed below.
    m_model.reset();
    m_owner = std::make_unique<QObject>();
    m_model = std::make_unique<ModulesModel>(nullptr);
    add("sys", "System Configuration");
    // These texts carry mnemonics; the rows show them without the '&', while the text search
    // compares with the text as set.
    add("receiver", "&Receiver");
    add("transmitter", "&Transmitter");
    add("cardMode", "&Card Mode");
    add("lpcd", "LPCD Settings");
    add("polling", "Polling Settings");
    add("discovery", "Discovery");
    add("gpio", "GPIO");
    add("typeFV", "Type F/V");
}

// As the reader line does it: registered, then renamed, then registered again as sub-modules.
void tst_ModulesModel::fill()
{
    // The four lists fill the groups in tree order: system, RF, application configuration,
    // applications.
    m_model->setModules({named("sys")}, {named("receiver"), named("transmitter"), named("cardMode")},
                        {named("polling")}, {named("discovery"), named("gpio")});
    // Renamed between the two registrations: the RF item keeps showing "Receiver", while the
    // sub-module row shows the new text.
    named("receiver")->setText("Type A/B");
    m_model->setReceiverSubModules({named("receiver"), named("typeFV")});
    named("transmitter")->setText("Power Settings");
    m_model->setTransmitterSubModules({named("transmitter"), named("lpcd")});
    // cardMode keeps its text, so the item and its single sub-module both show "Card Mode".
    m_model->setCardModeSubModules({named("cardMode")});
}

void tst_ModulesModel::freshModelHasTheGroups()
{
    const QStringList groups{"System Configuration", "RF Configuration", "Application Configuration",
                             "Applications"};
    // Without children a group is a leaf, and leaves are bold.
    QCOMPARE(treeOf(*m_model), (QStringList{"System Configuration *", "RF Configuration *",
                                            "Application Configuration *", "Applications *"}));
    // Group rows carry no action, in either accessor, and use the application's font family.
    for (int row = 0; row < groups.size(); ++row) {
        const QModelIndex group = m_model->index(row, 0);
        QCOMPARE(actionOf(group), nullptr);
        QVERIFY(!group.data(ModulesModel::ACTION_ROLE).isValid());
        QCOMPARE(m_model->action(group), nullptr);
        QCOMPARE(group.data().toString(), groups.at(row));
        QCOMPARE(group.data(Qt::FontRole).value<QFont>().family(), QApplication::font().family());
    }
    // The model has one column; asking for column 1 gives an invalid index.
    QCOMPARE(m_model->columnCount(QModelIndex()), 1);
    QVERIFY(!m_model->index(0, 1).isValid());
    // With only the receiver under RF, the RF group (row 1) has one child, yet the same row asked
    // in column 1 reports none: rowCount counts children only for column 0.
    ColumnProbe probe(nullptr);
    probe.setModules({}, {named("receiver")}, {}, {});
    QCOMPARE(probe.rowCount(probe.index(1, 0)), 1);
    QCOMPARE(probe.rowCount(probe.inColumn1(probe.index(1, 0))), 0);
    for (const Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical})
        QVERIFY(!m_model->headerData(0, orientation, Qt::DisplayRole).isValid());
    // The invisible root has no action and no flags.
    QCOMPARE(m_model->action(QModelIndex()), nullptr);
    QCOMPARE(m_model->flags(QModelIndex()), Qt::ItemFlags());
}

void tst_ModulesModel::fillingIsOneResetEach()
{
    // A fill is announced as a reset, never as row insertions.
    QSignalSpy aboutToReset(m_model.get(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(m_model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(m_model.get(), &QAbstractItemModel::rowsInserted);
    m_model->setModules({named("sys")}, {named("receiver"), named("transmitter"), named("cardMode")},
                        {named("polling")}, {named("discovery")});
    QCOMPARE(aboutToReset.size(), 1);
    QCOMPARE(reset.size(), 1);
    m_model->setReceiverSubModules({named("receiver"), named("typeFV")});
    QCOMPARE(aboutToReset.size(), 2);
    QCOMPARE(reset.size(), 2);
    QCOMPARE(inserted.size(), 0);
}

void tst_ModulesModel::filledStructure()
{
    fill();
    // Leaves are bold; groups and the items holding sub-modules are not, once filled.
    QCOMPARE(
        treeOf(*m_model),
        (QStringList{"System Configuration", "System Configuration > System Configuration *",
                     "RF Configuration", "RF Configuration > Receiver",
                     "RF Configuration > Receiver > Type A/B *", "RF Configuration > Receiver > Type F/V *",
                     "RF Configuration > Transmitter", "RF Configuration > Transmitter > Power Settings *",
                     "RF Configuration > Transmitter > LPCD Settings *", "RF Configuration > Card Mode",
                     "RF Configuration > Card Mode > Card Mode *", "Application Configuration",
                     "Application Configuration > Polling Settings *", "Applications",
                     "Applications > Discovery *", "Applications > GPIO *"}));

    // Row 1 is the RF group; row 3 is Applications, whose second child is GPIO.
    const QModelIndex rf = m_model->index(1, 0);
    const QModelIndex receiver = m_model->index(0, 0, rf);
    const QModelIndex typeAB = m_model->index(0, 0, receiver);
    const QModelIndex gpio = m_model->index(1, 0, m_model->index(3, 0));
    // An item holding sub-modules carries its first sub-module's action.
    QCOMPARE(actionOf(receiver), named("receiver"));
    QCOMPARE(actionOf(typeAB), named("receiver"));
    QCOMPARE(m_model->action(gpio), named("gpio"));
    // A group has no action, a leaf has no tooltip, and rows are selectable and enabled but not
    // editable.
    QCOMPARE(actionOf(rf), nullptr);
    QVERIFY(!gpio.data(Qt::ToolTipRole).isValid());
    QCOMPARE(m_model->flags(gpio), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // parent() finds the receiver item from its sub-module and the root for a group.
    QCOMPARE(m_model->parent(typeAB), receiver);
    QCOMPARE(m_model->parent(rf), QModelIndex());
}

void tst_ModulesModel::searchByAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("path");
    // The first match in pre-order: the item, not its first sub-module.
    QTest::newRow("transmitter item") << "transmitter"
                                      << "RF Configuration > Transmitter";
    QTest::newRow("receiver item") << "receiver"
                                   << "RF Configuration > Receiver";
    QTest::newRow("sub-module only") << "typeFV"
                                     << "RF Configuration > Receiver > Type F/V";
    QTest::newRow("leaf") << "gpio"
                          << "Applications > GPIO";
    // The action exists under the owner but was never registered, so no index is found and the
    // path is empty.
    QTest::newRow("not in the tree") << "unregistered"
                                     << "";
    QTest::newRow("null") << ""
                          << "";
}

void tst_ModulesModel::searchByAction()
{
    QFETCH(QString, action);
    QFETCH(QString, path);
    add("unregistered", "Elsewhere");
    fill();
    // An empty name in the data stands for a null action.
    const QModelIndex found = m_model->index(action.isEmpty() ? nullptr : named(action), QModelIndex());
    QCOMPARE(pathOf(found), path);
}

void tst_ModulesModel::searchByText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    // The last match in pre-order, by the action's current text.
    QTest::newRow("renamed transmitter") << "Power Settings"
                                         << "RF Configuration > Transmitter > Power Settings";
    QTest::newRow("renamed receiver") << "Type A/B"
                                      << "RF Configuration > Receiver > Type A/B";
    // The old texts match nothing, because the search reads the action's text now rather than what
    // a row shows.
    QTest::newRow("old receiver text") << "Receiver"
                                       << "";
    QTest::newRow("old mnemonic text") << "&Receiver"
                                       << "";
    QTest::newRow("shown text without mnemonic") << "Card Mode"
                                                 << "";
    // The action's text still holds the '&', so only the mnemonic form matches, and it finds the
    // sub-module after the item.
    QTest::newRow("action text with mnemonic") << "&Card Mode"
                                               << "RF Configuration > Card Mode > Card Mode";
    QTest::newRow("group row") << "Applications"
                               << "";
    // Matching is case-sensitive, and group rows, having no action, are never found.
    QTest::newRow("other case") << "gpio"
                                << "";
    QTest::newRow("leaf") << "GPIO"
                          << "Applications > GPIO";
    QTest::newRow("empty") << ""
                           << "";
}

void tst_ModulesModel::searchByText()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    fill();
    QCOMPARE(pathOf(m_model->index(text, QModelIndex())), path);
}

void tst_ModulesModel::disableAndEnable()
{
    fill();
    QAction *gpio = named("gpio");
    const QModelIndex row = m_model->index(gpio, QModelIndex());
    QSignalSpy changed(m_model.get(), &QAbstractItemModel::dataChanged);

    // Disabling clears both the action and the row's enabled and selectable flags; the second call
    // adds no second entry.
    m_model->disableRow(row);
    QVERIFY(!gpio->isEnabled());
    QVERIFY(!(m_model->flags(row) & Qt::ItemIsEnabled));
    QVERIFY(!(m_model->flags(row) & Qt::ItemIsSelectable));
    m_model->disableRow(row);
    QCOMPARE(m_model->disabledRows().size(), 1);
    // Every call emits dataChanged for that one row, a repeated one included, which is why two
    // disables give 2 and two more enables give 4.
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.first().at(0).value<QModelIndex>(), row);
    QCOMPARE(changed.first().at(1).value<QModelIndex>(), row);
    // The neighbour keeps its row.
    QVERIFY(m_model->flags(m_model->index(named("discovery"), QModelIndex())) & Qt::ItemIsEnabled);

    m_model->enableRow(row);
    QVERIFY(gpio->isEnabled());
    QCOMPARE(m_model->flags(row), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    QVERIFY(m_model->disabledRows().isEmpty());
    m_model->enableRow(row);
    QVERIFY(gpio->isEnabled());
    QCOMPARE(changed.size(), 4);

    // An action disabled elsewhere is not recorded: its row stays available.
    gpio->setEnabled(false);
    m_model->disableRow(row);
    QVERIFY(m_model->disabledRows().isEmpty());
    QVERIFY(m_model->flags(row) & Qt::ItemIsEnabled);
}

void tst_ModulesModel::rowAndActionPairDisablesBoth()
{
    fill();
    // "Receiver" and its first sub-module "Type A/B" are both row 0 with the receiver action.
    const QModelIndex receiver = m_model->index(named("receiver"), QModelIndex());
    const QModelIndex typeAB = m_model->index(QStringLiteral("Type A/B"), QModelIndex());
    const QModelIndex typeFV = m_model->index(QStringLiteral("Type F/V"), QModelIndex());
    // Disabling through Type A/B disables the receiver action and so the item that carries it too;
    // enabling through the item brings the sub-module back.
    m_model->disableRow(typeAB);
    QVERIFY(!(m_model->flags(receiver) & Qt::ItemIsEnabled));
    QVERIFY(!(m_model->flags(typeAB) & Qt::ItemIsEnabled));
    // A sub-module with an action of its own stays enabled.
    QVERIFY(m_model->flags(typeFV) & Qt::ItemIsEnabled);
    QVERIFY(named("typeFV")->isEnabled());
    m_model->enableRow(receiver);
    QVERIFY(m_model->flags(typeAB) & Qt::ItemIsEnabled);
}

void tst_ModulesModel::groupRowsAreLeftAlone()
{
    fill();
    const QModelIndex applications = m_model->index(3, 0);
    // A group row has no action, so disabling it records nothing and leaves its flags.
    m_model->disableRow(applications);
    QVERIFY(m_model->disabledRows().isEmpty());
    QVERIFY(m_model->flags(applications) & Qt::ItemIsEnabled);
    m_model->enableRow(applications);
    QVERIFY(m_model->flags(applications) & Qt::ItemIsEnabled);
}

void tst_ModulesModel::subModulesNeedTheirRfItem()
{
    // Only the receiver is in the RF group, so there is no item in row 1 for the transmitter's
    // sub-modules.
    m_model->setModules({}, {named("receiver")}, {}, {});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No RF module in row 1"));
    // The model warns and adds nothing; the receiver's sub-modules in row 0 are still added
    // afterwards.
    m_model->setTransmitterSubModules({named("lpcd")});
    QCOMPARE(m_model->index(named("lpcd"), QModelIndex()), QModelIndex());
    m_model->setReceiverSubModules({named("typeFV")});
    QCOMPARE(pathOf(m_model->index(named("typeFV"), QModelIndex())),
             "RF Configuration > Receiver > Type F/V");
}

QTEST_MAIN(tst_ModulesModel)
#include "tst_ModulesModel.moc"
