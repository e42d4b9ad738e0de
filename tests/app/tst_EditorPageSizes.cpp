#include "support/TreeFixtures.h"

#include "app/MainWindowMOX.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "model/WaveAmplitudes.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/fields/FilteredComboBox.h"
#include "ui/fields/WaveAmplitudeWidget.h"

#include <QComboBox>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLayout>
#include <QLayoutItem>
#include <QLineEdit>
#include <QMenuBar>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

using kvo::model::AppModel;

namespace {

const QSize SMALL_WINDOW{1024, 700};

QString spinText(const QSpinBox *box, int value)
{
    QString text = box->locale().toString(value);
    if (!box->isGroupSeparatorShown())
        text.remove(box->locale().groupSeparator());
    return box->prefix() + text + box->suffix();
}

QString spinText(const QDoubleSpinBox *box, double value)
{
    QString text = box->locale().toString(value, 'f', box->decimals());
    if (!box->isGroupSeparatorShown())
        text.remove(box->locale().groupSeparator());
    return box->prefix() + text + box->suffix();
}

QStringList itemTexts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The width a line edit gives its text: its contents less the margins it keeps round the text
// (2 pixels a side).
int textRoom(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth =
        edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * 2;
}

// The width a drop-down list gives the text of its current entry: its edit field less a pixel a
// side; or, editable, less the margins a line edit keeps round its text (2 pixels a side), whether
// its field is made yet or painted by the box.
int textRoom(const QComboBox *combo, bool editable)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = editable;
    option.frame = combo->hasFrame();
    option.subControls = QStyle::SC_All;
    return combo->style()
               ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo)
               .width() -
           (editable ? 2 * 2 : 2);
}

// A field that shows a value, the texts of the values it can show and the width it gives them.
struct ValueField
{
    const QWidget *widget;
    QStringList texts;
    int room;
};

// The spin boxes of a page that the user can see; the widest value is at one end of the range.
template <typename SpinBox> void addSpinBoxes(const QWidget *page, QList<ValueField> &fields)
{
    for (const SpinBox *box : page->findChildren<SpinBox *>()) {
        if (box->isVisibleTo(page))
            fields.append(
                {box,
                 {spinText(box, box->minimum()), spinText(box, box->maximum()), box->specialValueText()},
                 textRoom(box->template findChild<QLineEdit *>())});
    }
}

// The value fields of a page that the user can see: spin boxes, drop-downs, the values of the
// amplitude sliders and the modulation indexes.
QList<ValueField> valueFields(const QWidget *page)
{
    QList<ValueField> fields;
    const auto shown = [page](const QWidget *widget) { return widget->isVisibleTo(page); };
    addSpinBoxes<QSpinBox>(page, fields);
    addSpinBoxes<QDoubleSpinBox>(page, fields);
    for (const QComboBox *combo : page->findChildren<QComboBox *>()) {
        if (!shown(combo))
            continue;
        QStringList texts = itemTexts(combo);
        // A step can take any amplitude, listed or not; none is wider than 100%. Until the user
        // reaches it, the box paints its text where its field will.
        const bool step = qobject_cast<const kvo::ui::FilteredComboBox *>(combo);
        if (step)
            texts << QStringLiteral("100%");
        fields.append(
            {combo, texts, combo->isEditable() ? textRoom(combo->lineEdit()) : textRoom(combo, step)});
    }
    // A slider's value is its position divided by the panel's resolution, which sets a tick every
    // 20 units.
    for (const kvo::ui::WaveAmplitudeWidget *panel : page->findChildren<kvo::ui::WaveAmplitudeWidget *>()) {
        for (const QSlider *slider : panel->findChildren<QSlider *>()) {
            const auto *value = panel->findChild<QLabel *>(
                slider->objectName().replace(QStringLiteral("Slider"), QStringLiteral("ValueLabel")));
            if (!value || !shown(value))
                continue;
            const double resolution = slider->tickInterval() / 20.0;
            QStringList texts;
            for (int position = slider->minimum(); position <= slider->maximum(); ++position)
                texts << QString::number(position / resolution, 'g', 6);
            fields.append({value, texts, value->contentsRect().width()});
        }
    }
    for (const QLabel *index :
         page->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^labelModIndex(Hp|Rp)$")))) {
        if (shown(index))
            fields.append({index,
                           {QStringLiteral("-100.0%"), QStringLiteral("100.0%")},
                           index->contentsRect().width()});
    }
    return fields;
}

QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
}

// What the page does not show as it should: a part outside the window or under one of the
// window's bars and docks, a layout squeezed below its minimum, and a value field narrower than a
// value it can hold.
QStringList faults(const QWidget *page)
{
    QStringList found;
    const QWidget *window = page->window();
    const QRect onWindow(page->mapTo(window, QPoint()), page->size());
    if (!window->rect().contains(onWindow))
        found << QStringLiteral("the page reaches outside the window");
    for (const QWidget *bar : window->findChildren<QWidget *>()) {
        const bool frame = qobject_cast<const QDockWidget *>(bar) || qobject_cast<const QStatusBar *>(bar) ||
                           qobject_cast<const QToolBar *>(bar) || qobject_cast<const QMenuBar *>(bar);
        if (frame && bar->parentWidget() == window && bar->isVisible() &&
            bar->geometry().intersects(onWindow))
            found << QStringLiteral("the page lies partly under %1").arg(nameOf(bar));
    }
    QList<const QWidget *> laidOut{page};
    for (const QWidget *child : page->findChildren<QWidget *>()) {
        if (child->isVisibleTo(page) && child->layout())
            laidOut.append(child);
    }
    for (const QWidget *widget : laidOut) {
        const QSize minimum = widget->layout()->totalMinimumSize().expandedTo(widget->minimumSize());
        if (widget->width() < minimum.width() || widget->height() < minimum.height()) {
            found << QStringLiteral("%1 squeezed to %2 x %3, needs %4 x %5")
                         .arg(nameOf(widget))
                         .arg(widget->width())
                         .arg(widget->height())
                         .arg(minimum.width())
                         .arg(minimum.height());
        }
    }
    for (const ValueField &field : valueFields(page)) {
        const QFontMetrics metrics = field.widget->fontMetrics();
        QString widest;
        for (const QString &text : field.texts) {
            if (metrics.horizontalAdvance(text) > metrics.horizontalAdvance(widest))
                widest = text;
        }
        const int needed = metrics.horizontalAdvance(widest);
        if (field.room < needed)
            found << QStringLiteral("%1 gives \"%2\" %3 of %4 pixels")
                         .arg(nameOf(field.widget), widest)
                         .arg(field.room)
                         .arg(needed);
    }
    return found;
}

} // namespace

// Every editor page in the window at its default size and at 1024 x 700, with the log dock shown
// and hidden: no layout is squeezed below what it needs, and every value field is wide enough
// for the widest value it can hold.
class tst_EditorPageSizes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void valuesShownWhole_data();
    void valuesShownWhole();
    void smallWindowAfterEveryPage_data();
    void smallWindowAfterEveryPage();

private:
    QTreeView *tree() const { return m_window->findChild<QTreeView *>(QStringLiteral("modulesTreeView")); }
    QWidget *currentView() const
    {
        return m_window->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentWidget();
    }

    QPointer<kvo::ui::MainWindowMOX> m_window;
    QSize m_defaultSize;
};

void tst_EditorPageSizes::initTestCase()
{
    isolateSettings();
    QSettings().clear();
    QApplication::setQuitOnLastWindowClosed(false);
    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->loadView();
    m_defaultSize = m_window->size();
    // A window manager can make the window smaller than its layouts ask, as a window maximised on
    // a small screen is; so can the test.
    m_window->setMinimumSize(1, 1);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_EditorPageSizes::cleanupTestCase()
{
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
}

void tst_EditorPageSizes::valuesShownWhole_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("overshoot"); // every step is marked, with a border of its own

    const QStringList pages{"System Configuration > System Configuration",
                            "RF Configuration > Receiver > Type A/B",
                            "RF Configuration > Receiver > Type F/V",
                            "RF Configuration > Transmitter > Power Settings",
                            "RF Configuration > Transmitter > LPCD Settings",
                            "RF Configuration > Transmitter > Waveshaping Type A",
                            "RF Configuration > Transmitter > Waveshaping Type B",
                            "RF Configuration > Transmitter > Waveshaping Type V",
                            "RF Configuration > Transmitter > Waveshaping Type F",
                            "RF Configuration > Card Mode > Card Mode",
                            "Application Configuration > Polling Settings"};
    for (const QString &page : pages) {
        const QString name = page.section(QStringLiteral(" > "), -1);
        for (const bool small : {false, true}) {
            for (const bool log : {false, true}) {
                QTest::addRow("%s, %s, log %s", qPrintable(name), small ? "1024 x 700" : "default size",
                              log ? "shown" : "hidden")
                    << page << small << log << false;
            }
        }
    }
    // Last: the CW amplitudes it lowers move the modulation levels of the power page for good.
    QTest::newRow("Waveshaping Type B, overshoot, 1024 x 700, log shown")
        << "RF Configuration > Transmitter > Waveshaping Type B" << true << true << true;
}

void tst_EditorPageSizes::valuesShownWhole()
{
    QFETCH(QString, path);
    QFETCH(bool, small);
    QFETCH(bool, log);
    QFETCH(bool, overshoot);

    kvo::model::WaveAmplitudes *amplitudes = AppModel::instance()->configuration()->waveAmplitudes();
    const double cwHp = amplitudes->cwHp()->value;
    const double cwRp = amplitudes->cwRp()->value;
    const auto restore = qScopeGuard([&] {
        amplitudes->cwHp()->setValue(cwHp);
        amplitudes->cwRp()->setValue(cwRp);
    });
    if (overshoot) {
        amplitudes->cwHp()->setValue(0.0);
        amplitudes->cwRp()->setValue(0.0);
    }

    const QSize size = small ? SMALL_WINDOW : m_defaultSize;
    m_window->findChild<QDockWidget *>(QStringLiteral("dockWidgetLog"))->setVisible(log);
    m_window->resize(size);
    const QModelIndex index = findPath(*tree()->model(), path);
    QVERIFY(index.isValid());
    tree()->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    QTRY_COMPARE(m_window->size(), size);

    // The layouts settle in the event loop: each one lays out its widgets when they ask, and then
    // they may ask their own.
    const QWidget *page = currentView();
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    QVERIFY(saveShot(m_window,
                     QString::fromLatin1(QTest::currentDataTag())
                         .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"))));
    QCOMPARE(faults(page).join(QLatin1Char('\n')), QString());
}

void tst_EditorPageSizes::smallWindowAfterEveryPage_data()
{
    QTest::addColumn<bool>("log");
    QTest::newRow("log hidden") << false;
    QTest::newRow("log shown") << true;
}

// A page that was once shown in a large window does not keep the window large: the user can
// still make it 1024 x 700, with the log dock hidden (as it starts) or shown. There every view
// keeps the room its layout needs: what does not fit scrolls.
void tst_EditorPageSizes::smallWindowAfterEveryPage()
{
    QFETCH(bool, log);
    m_window->findChild<QDockWidget *>(QStringLiteral("dockWidgetLog"))->setVisible(log);
    const QSize large{1600, 1000};
    QStringList holding;
    QStringList squeezed;
    for (QString path : treeOf(*tree()->model())) {
        path.remove(QRegularExpression(QStringLiteral(" \\*$")));
        m_window->resize(large);
        tree()->selectionModel()->setCurrentIndex(findPath(*tree()->model(), path),
                                                  QItemSelectionModel::ClearAndSelect);
        QTRY_COMPARE(m_window->size(), large);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        const QSize smallest = m_window->minimumSizeHint();
        if (smallest.width() > SMALL_WINDOW.width() || smallest.height() > SMALL_WINDOW.height())
            holding
                << QStringLiteral("after %1: %2 x %3").arg(path).arg(smallest.width()).arg(smallest.height());

        m_window->resize(SMALL_WINDOW);
        QTRY_COMPARE(m_window->size(), SMALL_WINDOW);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        const QWidget *view = currentView();
        const QSize needed = view->layout()->totalMinimumSize().expandedTo(view->minimumSize());
        if (view->width() < needed.width() || view->height() < needed.height())
            squeezed << QStringLiteral("%1: %2 x %3 of %4 x %5")
                            .arg(path)
                            .arg(view->width())
                            .arg(view->height())
                            .arg(needed.width())
                            .arg(needed.height());
        // A view that fits has no scroll bar, whatever the other views need. It fits when it has
        // what its size policy lets it shrink to.
        const auto *scroll =
            qobject_cast<const QScrollArea *>(view->parentWidget()->parentWidget()->parentWidget());
        QVERIFY(scroll);
        const QSize room = scroll->maximumViewportSize();
        const QSize shrunk = QWidgetItem(const_cast<QWidget *>(view)).minimumSize();
        if (shrunk.width() <= room.width() && shrunk.height() <= room.height() &&
            (scroll->verticalScrollBar()->isVisible() || scroll->horizontalScrollBar()->isVisible()))
            squeezed
                << QStringLiteral("%1 scrolls in %2 x %3").arg(path).arg(room.width()).arg(room.height());
    }
    QCOMPARE(holding.join(QLatin1Char('\n')), QString());
    QCOMPARE(squeezed.join(QLatin1Char('\n')), QString());
}

KVO_WINDOW_TEST_MAIN(tst_EditorPageSizes)

#include "tst_EditorPageSizes.moc"
