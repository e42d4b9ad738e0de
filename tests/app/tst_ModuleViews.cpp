/*
 * Tests the table of a window's module views. Each row carries an action, a tree place and a build
 * function; adding a row puts a page in the stack at the row's index, and the view itself is built
 * at that index on first request, or at once for rows marked AtStart, after which the action map
 * points at it. Binding a configuration reaches the built views in row order, and a view built
 * later is bound to the last configuration; the unsaved mark is restored after binding.
 * High-bit-rate views join the shared list when built and get the visibility option once it has
 * been set.
 */
#include "app/ModuleViews.h"
#include "model/KvoConfig.h"
#include "ui/KvoWidget.h"

#include <QAction>
#include <QPointer>
#include <QStackedWidget>
#include <QTest>

#include <memory>

using kvo::model::KvoConfig;
using kvo::ui::ModuleViews;

namespace {

// A view that records what it is handed; log collects the names of the views bound, in order.
class StandInView : public kvo::ui::KvoWidget
{
public:
    // The log is held by reference, so it must outlive the view; here it is the fixture's m_bound,
    // which is cleared in init rather than replaced.
    StandInView(QWidget *parent, const QString &name, QStringList &log)
        : KvoWidget(parent, name)
        , m_log(log)
    {}
    // Records every visibility value passed, so a test can tell both how often and with what the
    // option reached this view.
    void setHbrVisibility(bool visible) override { hbrCalls.append(visible); }

    QList<KvoConfig *> configs;
    QList<bool> hbrCalls;

protected:
    // Runs once per binding: configs keeps the configurations this view saw, while the shared log
    // records the order in which the views were bound across the whole table.
    void onSetConfig(KvoConfig *config) override
    {
        configs.append(config);
        m_log.append(name());
    }

private:
    QStringList &m_log;
};

} // namespace

// The table of a window's module views, against a stack, an action map and a high-bit-rate list
// of the test's own.
class tst_ModuleViews : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void viewBuiltWhenFirstShown();
    void viewBuiltAtStart();
    void actionsInTreeOrder();
    void bindingReachesBuiltViewsInRowOrder();
    void bindingLeavesUnsavedMark_data();
    void bindingLeavesUnsavedMark();
    void highBitRatesFollowOption();

private:
    // A row of a stand-in view named name, shown by a new action.
    ModuleViews::Row row(const QString &name, ModuleViews::TreePlace place = ModuleViews::TreePlace::None);
    // Finds a view by the object name that the build function in row() gives it, so this is null
    // until that row has been built.
    StandInView *view(const QString &name) const { return m_stack->findChild<StandInView *>(name); }

    // Owned by the fixture; ModuleViews holds references to it, to the action map and to the
    // high-bit-rate list, so all three must outlive m_views.
    std::unique_ptr<QStackedWidget> m_stack;
    ModuleViews::ActionViews m_actionViews;
    std::vector<kvo::ui::KvoWidget *> m_hbrViews;
    std::unique_ptr<ModuleViews> m_views;
    // Heap-allocated actions keep the raw pointers in the rows valid when the vector grows; the
    // index here is the order in which row() was called.
    std::vector<std::unique_ptr<QAction>> m_actions;
    QStringList m_bound;
};

void tst_ModuleViews::init()
{
    m_stack = std::make_unique<QStackedWidget>();
    m_actionViews.clear();
    m_hbrViews.clear();
    // ModuleViews fills these fixture containers in place, which is what lets the tests read
    // m_actionViews and m_hbrViews directly.
    m_views = std::make_unique<ModuleViews>(*m_stack, m_actionViews, m_hbrViews);
    m_bound.clear();
}

void tst_ModuleViews::cleanup()
{
    // The table goes first because it refers to the stack; the actions go last because the rows
    // point at them.
    m_views.reset();
    m_stack.reset();
    m_actions.clear();
}

ModuleViews::Row tst_ModuleViews::row(const QString &name, ModuleViews::TreePlace place)
{
    // emplace_back returns a reference to the new unique_ptr, whose get() gives the raw pointer
    // the row carries.
    QAction *action = m_actions.emplace_back(std::make_unique<QAction>(name)).get();
    // The build function captures this and the name; the view is parented to the stack and named
    // so that view() can find it.
    return {.action = action, .place = place, .build = [this, name](QWidget *stack) {
                auto *view = new StandInView(stack, name, m_bound);
                view->setObjectName(name);
                return view;
            }};
}

void tst_ModuleViews::viewBuiltWhenFirstShown()
{
    m_views->add(row("first"));
    ModuleViews::Row unmapped = row("unmapped");
    unmapped.mapped = false;
    QAction *unmappedAction = unmapped.action;
    m_views->add(std::move(unmapped));
    m_views->add(row("last"));
    // Three pages in the stack but no views: adding a row puts only a page in the stack. The
    // unmapped row leaves the action map, so it has two entries.
    QCOMPARE(m_stack->count(), 3);
    QVERIFY(!view("first") && !view("unmapped") && !view("last"));
    QCOMPARE(m_actionViews.size(), size_t(2)); // the action shows the view's page until it is built
    QAction *first = m_actions.front().get();
    QWidget *page = m_actionViews.at(first);
    QCOMPARE(m_stack->indexOf(page), 0);

    // Asking with the page builds the view in place: same index, same stack size, and the action
    // now maps to the view instead of the page.
    QWidget *built = m_views->built(page);
    QCOMPARE(built, view("first"));
    QCOMPARE(built->parentWidget(), m_stack.get());
    QCOMPARE(m_stack->indexOf(built), 0);
    QCOMPARE(m_stack->count(), 3);
    QCOMPARE(m_actionViews.at(first), built);
    QCOMPARE(m_views->built(built), built); // built once
    QCOMPARE(m_stack->findChildren<StandInView *>().size(), 1);

    // A row that is not in the action map is still found through its own action, and its view
    // takes the row's index, 1.
    QWidget *shownByItself = m_views->built(unmappedAction);
    QCOMPARE(shownByItself, view("unmapped"));
    QCOMPARE(m_stack->indexOf(shownByItself), 1);
    QVERIFY(!m_views->built(static_cast<const QAction *>(nullptr)));

    // buildAll builds the remaining row; the count stays 3 because each view replaces its page.
    m_views->buildAll();
    QVERIFY(view("last"));
    QCOMPARE(m_stack->indexOf(view("last")), 2);
    QCOMPARE(m_stack->count(), 3);
}

void tst_ModuleViews::viewBuiltAtStart()
{
    m_views->add(row("before"));
    ModuleViews::Row atStart = row("start");
    atStart.built = ModuleViews::Built::AtStart;
    QAction *start = atStart.action;
    // An AtStart row is built while it is added, at its row index 1 behind the page of "before",
    // which stays unbuilt.
    m_views->add(std::move(atStart));
    QVERIFY(view("start"));
    QVERIFY(!view("before"));
    QCOMPARE(m_stack->indexOf(view("start")), 1);
    QCOMPARE(m_actionViews.at(start), view("start"));
}

void tst_ModuleViews::actionsInTreeOrder()
{
    using Place = ModuleViews::TreePlace;
    // actions() filters by place and keeps the order of adding, so "a" comes before "b" although
    // "system" was added between them; a row with place None is in no list, yet has() still knows
    // its action.
    m_views->add(row("a", Place::Applications));
    m_views->add(row("system", Place::System));
    m_views->add(row("b", Place::Applications));
    m_views->add(row("outside"));
    const QList<QAction *> applications = m_views->actions(Place::Applications);
    QCOMPARE(applications.size(), 2);
    QCOMPARE(applications.at(0)->text(), QStringLiteral("a"));
    QCOMPARE(applications.at(1)->text(), QStringLiteral("b"));
    QCOMPARE(m_views->actions(Place::System).size(), 1);
    QVERIFY(m_views->actions(Place::CardMode).isEmpty());
    QVERIFY(m_views->has(m_actions.back().get()));
    QAction stranger;
    QVERIFY(!m_views->has(&stranger));
}

void tst_ModuleViews::bindingReachesBuiltViewsInRowOrder()
{
    for (const char *name : {"a", "b", "c", "d"})
        m_views->add(row(name));
    // Views c and then a are built out of row order, to show that binding follows the rows and not
    // the order of building.
    std::ignore = m_views->built(m_actions.at(2).get());
    std::ignore = m_views->built(m_actions.at(0).get());
    KvoConfig first;
    m_views->bind(first);
    QCOMPARE(m_bound, (QStringList{"a", "c"})); // only the views built, in the order of the rows

    // A view built later gets the configuration bound last, once.
    KvoConfig second;
    // Binding again reaches a and c once more, so a ends with both configurations; the log is
    // cleared before b is built so that only b's binding is seen.
    m_views->bind(second);
    m_bound.clear();
    std::ignore = m_views->built(m_actions.at(1).get());
    QCOMPARE(m_bound, QStringList{"b"});
    QCOMPARE(view("b")->configs, QList<KvoConfig *>{&second});
    QCOMPARE(view("a")->configs, (QList<KvoConfig *>{&first, &second}));
}

void tst_ModuleViews::bindingLeavesUnsavedMark_data()
{
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("bindingMarks");
    // Each row starts with the mark opposite to what the binding sets, so an unrestored mark would
    // show.
    QTest::newRow("unmarked, a binding that marks") << false << true;
    QTest::newRow("marked, a binding that clears") << true << false;
}

// Binding is no edit: what a view's binding does to the mark is undone, when the views are bound
// and when a view is built later.
void tst_ModuleViews::bindingLeavesUnsavedMark()
{
    QFETCH(bool, marked);
    QFETCH(bool, bindingMarks);
    KvoConfig config;
    for (const char *name : {"now", "later"}) {
        ModuleViews::Row marking = row(name);
        // Every row's binding checks that it was handed the configuration being bound and then
        // forces the mark to bindingMarks.
        marking.bind = [&config, bindingMarks](KvoConfig &bound) {
            QCOMPARE(&bound, &config);
            bound.setUpdated(bindingMarks);
        };
        m_views->add(std::move(marking));
    }
    // "now" is built before any configuration is bound, so nothing is bound yet; the mark is set
    // only afterwards.
    std::ignore = m_views->built(m_actions.front().get());
    config.setUpdated(marked);
    m_views->bind(config);
    QCOMPARE(config.updated(), marked);
    // "later" is built after the binding and so is bound on being built; the mark must come back
    // to marked again.
    std::ignore = m_views->built(m_actions.back().get());
    QCOMPARE(config.updated(), marked);
}

void tst_ModuleViews::highBitRatesFollowOption()
{
    ModuleViews::Row early = row("early");
    early.highBitRate = true;
    m_views->add(std::move(early));
    m_views->add(row("plain"));
    ModuleViews::Row late = row("late");
    late.highBitRate = true;
    m_views->add(std::move(late));
    // Building "early" and "plain" puts only the high-bit-rate view in the list, and no option
    // call is made before one has been set.
    std::ignore = m_views->built(m_actions.at(0).get());
    std::ignore = m_views->built(m_actions.at(1).get());
    QCOMPARE(m_hbrViews, std::vector<kvo::ui::KvoWidget *>{view("early")});
    QVERIFY(view("early")->hbrCalls.isEmpty()); // no option yet

    // Setting the option reaches each built high-bit-rate view at once; "late", built afterwards,
    // is appended to the list and gets the same value when built, while "plain" never does.
    m_views->setHighBitRatesVisible(false);
    QCOMPARE(view("early")->hbrCalls, QList<bool>{false});
    std::ignore = m_views->built(m_actions.at(2).get());
    QCOMPARE(m_hbrViews, (std::vector<kvo::ui::KvoWidget *>{view("early"), view("late")}));
    QCOMPARE(view("late")->hbrCalls, QList<bool>{false});
    QVERIFY(view("plain")->hbrCalls.isEmpty());
}

// QTEST_MAIN creates a QApplication, which the widgets need.
QTEST_MAIN(tst_ModuleViews)
#include "tst_ModuleViews.moc"
