#include "model/AmplitudeSelectionModel.h"
#include "model/KvoConfig.h"
#include "ui/fields/FilteredComboBox.h"
#include "ui/fields/FilteredLineEdit.h"
#include "ui/fields/IToolTipServer.h"
#include "ui/fields/WaveAmplitudeValidator.h"

#include <QAbstractItemView>
#include <QDir>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

using kvo::model::AmplitudeSelectionModel;
using kvo::ui::FilteredComboBox;
using kvo::ui::FilteredLineEdit;
using kvo::ui::WaveAmplitudeValidator;

// The editable amplitude drop-down, its text field and its input rule.
class tst_AmplitudeEntry : public QObject
{
    Q_OBJECT
private slots:
    void validate_data();
    void validate();
    void fixup_data();
    void fixup();
    void typing_data();
    void typing();
    void focusOutCommitsFixedUpText();
    void focusSelectsAll_data();
    void focusSelectsAll();
    void windowActivatedAgainKeepsCursor();
    void fieldMadeWhenReached_data();
    void fieldMadeWhenReached();
    void lookUnchangedWhenFieldMade_data();
    void lookUnchangedWhenFieldMade();
    void commitToAmplitudeList_data();
    void commitToAmplitudeList();
    void toolTipAsksParentOnEveryHover_data();
    void toolTipAsksParentOnEveryHover();
    void toolTipOnlyFromServerParent();
    void widestAmplitudeFits_data();
    void widestAmplitudeFits();
};

namespace {

// A page that draws a new tool tip for each request, numbered, and remembers who asked.
class TipPage : public QWidget, public kvo::ui::IToolTipServer
{
public:
    QString renderToolTip(const QComboBox *comboBox) override
    {
        asked.append(comboBox);
        return QStringLiteral("<b>tip %1</b>").arg(asked.size());
    }
    QList<const QComboBox *> asked;
};

// A window with a drop-down and a button to take the focus away; shown and active. A scrolled
// drop-down sits in a scroll area of the window, as on the waveshaping page.
struct FocusWindow
{
    explicit FocusWindow(bool scrolled = false)
    {
        auto *layout = new QVBoxLayout(&window);
        combo = new FilteredComboBox;
        if (scrolled) {
            auto *area = new QScrollArea(&window);
            area->setWidgetResizable(true);
            auto *contents = new QWidget;
            (new QVBoxLayout(contents))->addWidget(combo);
            area->setWidget(contents);
            layout->addWidget(area);
        } else {
            layout->addWidget(combo);
        }
        layout->addWidget(other = new QPushButton(QStringLiteral("other"), &window));
        window.show();
        window.activateWindow();
    }
    QWidget window;
    FilteredComboBox *combo = nullptr;
    QPushButton *other = nullptr;
};

// Where a click lands in the drop-down's text field, and where on its arrow.
QPoint fieldPoint(const QComboBox *combo)
{
    return QPoint(combo->width() / 4, combo->height() / 2);
}

QPoint arrowPoint(const QComboBox *combo)
{
    return QPoint(combo->width() - 4, combo->height() / 2);
}

void hover(QWidget *widget)
{
    const QPoint at = widget->rect().center();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QVERIFY(QApplication::sendEvent(widget, &event));
}

} // namespace

void tst_AmplitudeEntry::validate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");

    QTest::newRow("off") << "off" << QValidator::Acceptable;
    QTest::newRow("empty") << "" << QValidator::Intermediate;
    QTest::newRow("o") << "o" << QValidator::Intermediate;
    QTest::newRow("of") << "of" << QValidator::Intermediate;
    for (const char *digits : {"5", "45", "100", "150"})
        QTest::newRow(digits) << digits << QValidator::Intermediate; // the "%" still to come
    for (const char *percent : {"5%", "45%", "100%", "150%", "999%"})
        QTest::newRow(percent) << percent << QValidator::Acceptable;
    for (const char *wrong : {"1000", "4%5", "OFF", "Off", "-5", "10.5", "x", "45%%", "off%"})
        QTest::newRow(wrong) << wrong << QValidator::Invalid;
}

void tst_AmplitudeEntry::validate()
{
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);

    WaveAmplitudeValidator validator(nullptr);
    int position = int(text.size());
    QCOMPARE(validator.validate(text, position), state);
}

void tst_AmplitudeEntry::fixup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fixed");

    QTest::newRow("empty") << ""
                           << "off";
    QTest::newRow("only %") << "%"
                            << "off";
    QTest::newRow("45") << "45"
                        << "45%";
    QTest::newRow("0") << "0"
                       << "0%";
    QTest::newRow("100") << "100"
                         << "100%";
    QTest::newRow("101") << "101"
                         << "100%";
    QTest::newRow("150") << "150"
                         << "100%";
    QTest::newRow("off") << "off"
                         << "off";
    QTest::newRow("partial word") << "of"
                                  << "of%";
    QTest::newRow("beyond 32 bits") << "99999999999"
                                    << "99999999999%"; // no number, so not above 100
}

void tst_AmplitudeEntry::fixup()
{
    QFETCH(QString, text);
    QFETCH(QString, fixed);

    WaveAmplitudeValidator validator(nullptr);
    validator.fixup(text);
    QCOMPARE(text, fixed);
}

void tst_AmplitudeEntry::typing_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("returns");

    QTest::newRow("45, Enter") << "45" << true << "45%" << 1;
    QTest::newRow("0, Enter") << "0" << true << "0%" << 1;
    QTest::newRow("250, Enter") << "250" << true << "100%" << 1;
    QTest::newRow("250% as typed") << "250%" << false << "250%" << 0;
    QTest::newRow("nothing, Enter") << "" << true << "off" << 1;
    QTest::newRow("off, Enter") << "off" << true << "off" << 1;
    QTest::newRow("of, Enter stays unaccepted") << "of" << true << "of" << 0;
    QTest::newRow("OFF refused") << "OFF" << false << "" << 0;
    QTest::newRow("Off refused") << "Off" << false << "" << 0;
    QTest::newRow("point refused") << "10.5" << false << "105" << 0;
    QTest::newRow("minus refused") << "-5" << false << "5" << 0;
    QTest::newRow("fourth digit refused") << "1000" << false << "100" << 0;
}

void tst_AmplitudeEntry::typing()
{
    QFETCH(QString, keys);
    QFETCH(bool, enter);
    QFETCH(QString, text);
    QFETCH(int, returns);

    FilteredLineEdit edit(nullptr);
    QSignalSpy returned(&edit, &QLineEdit::returnPressed);
    QTest::keyClicks(&edit, keys);
    if (enter)
        QTest::keyClick(&edit, Qt::Key_Return);
    QCOMPARE(edit.text(), text);
    QCOMPARE(returned.size(), returns);
}

// Leaving the field commits the text as Enter does: fixed up first.
void tst_AmplitudeEntry::focusOutCommitsFixedUpText()
{
    FocusWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.combo->setFocus();
    QTRY_VERIFY(w.combo->hasFocus());
    QLineEdit *edit = w.combo->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("45"));

    QStringList order;
    connect(edit, &QLineEdit::returnPressed, this,
            [&] { order << QStringLiteral("returnPressed ") + edit->text(); });
    connect(edit, &QLineEdit::editingFinished, this,
            [&] { order << QStringLiteral("editingFinished ") + edit->text(); });
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());

    QCOMPARE(order,
             QStringList({QStringLiteral("returnPressed 45%"), QStringLiteral("editingFinished 45%")}));
    QCOMPARE(edit->text(), QStringLiteral("45%"));
    QCOMPARE(w.combo->count(), 1);
    QCOMPARE(w.combo->itemText(0), QStringLiteral("45%"));
}

void tst_AmplitudeEntry::focusSelectsAll_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("scrolled");

    for (const bool scrolled : {false, true}) {
        for (const char *how : {"keyboard", "mouse", "program"})
            QTest::addRow("%s%s", how, scrolled ? ", in a scroll area" : "") << how << scrolled;
    }
}

// Also the first time, when the box makes its text field as the focus comes.
void tst_AmplitudeEntry::focusSelectsAll()
{
    QFETCH(QString, how);
    QFETCH(bool, scrolled);

    FocusWindow w(scrolled);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.combo->addItems({QStringLiteral("off"), QStringLiteral("45%")});
    w.combo->setCurrentIndex(1);
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());

    if (how == QLatin1String("mouse"))
        QTest::mouseClick(w.combo, Qt::LeftButton, {}, fieldPoint(w.combo));
    else if (how == QLatin1String("keyboard"))
        QTest::keyClick(&w.window, Qt::Key_Backtab);
    else
        w.combo->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(w.combo->hasFocus());
    QVERIFY(w.combo->lineEdit());
    QTRY_COMPARE(w.combo->lineEdit()->selectedText(), QStringLiteral("45%"));
    QVERIFY(!w.combo->view()->isVisible());
}

// The focus that comes back with its window finds the text as the user left it.
void tst_AmplitudeEntry::windowActivatedAgainKeepsCursor()
{
    FocusWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    w.combo->addItems({QStringLiteral("off"), QStringLiteral("45%")});
    w.combo->setCurrentIndex(1);
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    QTest::keyClick(&w.window, Qt::Key_Backtab);
    QTRY_COMPARE(w.combo->lineEdit()->selectedText(), QStringLiteral("45%"));
    QTest::keyClick(w.combo, Qt::Key_End);
    QVERIFY(!w.combo->lineEdit()->hasSelectedText());

    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QVERIFY(w.combo->hasFocus());
    QCoreApplication::processEvents(); // a selection put off to the event loop would come now
    QVERIFY(!w.combo->lineEdit()->hasSelectedText());
    QCOMPARE(w.combo->lineEdit()->cursorPosition(), 3);
}

void tst_AmplitudeEntry::fieldMadeWhenReached_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("opened");

    QTest::newRow("focus by the program") << "program" << true << false;
    QTest::newRow("focus by the keyboard") << "keyboard" << true << false;
    QTest::newRow("the mouse enters") << "enter" << false << false;
    QTest::newRow("click on the field") << "field" << true << false;
    QTest::newRow("click on the arrow") << "arrow" << false << true; // the open popup has the focus
    QTest::newRow("opened by the program") << "popup" << false << true;
}

// A box makes its text field, completer and popup only when the user reaches it, and then as an
// editable box has them, the text it showed in the field.
void tst_AmplitudeEntry::fieldMadeWhenReached()
{
    QFETCH(QString, how);
    QFETCH(bool, focused);
    QFETCH(bool, opened);

    FocusWindow w(true);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // The pointer stays where a row leaves it, over the next row's box unless moved off it.
    const auto pointerOff = qScopeGuard([&w] { QTest::mouseMove(w.other); });
    w.combo->addItems({QStringLiteral("off"), QStringLiteral("45%")});
    w.combo->setCurrentIndex(1);
    w.other->setFocus();
    QTRY_VERIFY(w.other->hasFocus());
    QSignalSpy made(w.combo, &FilteredComboBox::editableMade);
    QVERIFY(!w.combo->lineEdit());
    QVERIFY(!w.combo->isEditable());
    QVERIFY(w.combo->findChildren<QWidget *>().isEmpty()); // no field, no popup

    if (how == QLatin1String("program"))
        w.combo->setFocus();
    else if (how == QLatin1String("keyboard"))
        QTest::keyClick(&w.window, Qt::Key_Backtab);
    else if (how == QLatin1String("enter"))
        QTest::mouseMove(w.combo, fieldPoint(w.combo));
    else if (how == QLatin1String("field"))
        QTest::mouseClick(w.combo, Qt::LeftButton, {}, fieldPoint(w.combo));
    else if (how == QLatin1String("arrow"))
        QTest::mouseClick(w.combo, Qt::LeftButton, {}, arrowPoint(w.combo));
    else
        w.combo->showPopup();

    QTRY_COMPARE(made.size(), 1);
    QVERIFY(w.combo->isEditable());
    QVERIFY(qobject_cast<FilteredLineEdit *>(w.combo->lineEdit()));
    QVERIFY(qobject_cast<const WaveAmplitudeValidator *>(w.combo->lineEdit()->validator()));
    QCOMPARE(w.combo->lineEdit()->text(), QStringLiteral("45%"));
    QCOMPARE(w.combo->hasFocus(), focused);
    QTRY_COMPARE(w.combo->view()->isVisible(), opened);
    if (opened) {
        QCOMPARE(w.combo->view()->model(), w.combo->model());
        w.combo->hidePopup();
    }
    // Made once.
    w.combo->setFocus();
    QTRY_VERIFY(w.combo->hasFocus());
    QCOMPARE(made.size(), 1);
}

void tst_AmplitudeEntry::lookUnchangedWhenFieldMade_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<bool>>("marks"); // over the limit or not, as the page marks its steps
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("applicationSheet");

    // Any application style sheet, as the tool has one, puts every widget under the style sheet's
    // style, where palettes do not pass from a box to its field.
    for (const QString &sheet : {QString(), QStringLiteral("QFrame#line { background-color: #7392B8; }")}) {
        const char *under = sheet.isEmpty() ? "" : ", application sheet";
        QTest::addRow("an amplitude%s", under) << "45%" << QList<bool>{} << true << sheet;
        QTest::addRow("off%s", under) << "off" << QList<bool>{} << true << sheet;
        QTest::addRow("the widest amplitude%s", under) << "100%" << QList<bool>{} << true << sheet;
        QTest::addRow("disabled%s", under) << "45%" << QList<bool>{} << false << sheet;
        QTest::addRow("bound, disabled%s", under) << "off" << QList<bool>{false} << false << sheet;
        QTest::addRow("marked%s", under) << "45%" << QList<bool>{true} << true << sheet;
        QTest::addRow("marked, disabled%s", under) << "45%" << QList<bool>{true} << false << sheet;
        QTest::addRow("marked and back, disabled%s", under)
            << "45%" << QList<bool>{true, false} << false << sheet;
    }
}

// Until the user reaches it the box paints its field itself: pixel for pixel what a box that had
// its field from the start shows after the same changes, and what it shows once its field is made.
void tst_AmplitudeEntry::lookUnchangedWhenFieldMade()
{
    QFETCH(QString, text);
    QFETCH(QList<bool>, marks);
    QFETCH(bool, enabled);
    QFETCH(QString, applicationSheet);

    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(applicationSheet);
    const auto restore = qScopeGuard([&] { qApp->setStyleSheet(before); });
    // Made apart and then moved into the window, as the window moves a page into its view stack.
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    auto *focus = new QPushButton(QStringLiteral("focus"), page); // keeps the focus off the boxes
    layout->addWidget(focus);
    auto *eager = new FilteredComboBox(page);
    eager->makeEditable();
    auto *dormant = new FilteredComboBox(page);
    layout->addWidget(eager);
    layout->addWidget(dormant);
    layout->addStretch();
    QWidget window;
    (new QVBoxLayout(&window))->addWidget(page);
    for (FilteredComboBox *combo : {eager, dormant}) {
        combo->addItems({QStringLiteral("off"), QStringLiteral("45%"), QStringLiteral("100%")});
        combo->setCurrentText(text);
        for (const bool above : marks) {
            // As the waveshaping page marks a step: the sheet first, then the field's colour.
            combo->setStyleSheet(above ? QStringLiteral("QComboBox { border: 2px solid red; }") : QString());
            QPalette palette = combo->palette();
            palette.setBrush(QPalette::Base, QBrush(above ? Qt::yellow : Qt::white));
            combo->setPalette(palette);
        }
        combo->setEnabled(enabled);
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    focus->setFocus();
    QTRY_VERIFY(focus->hasFocus());
    QVERIFY(!dormant->lineEdit());

    const auto differs = [](const QImage &expected, const QImage &actual, const QString &name) {
        const QString folder = qEnvironmentVariable("KVO_SHOTS");
        if (expected != actual && !folder.isEmpty()) {
            expected.save(QDir(folder).filePath(name + QStringLiteral("-expected.png")));
            actual.save(QDir(folder).filePath(name + QStringLiteral("-actual.png")));
        }
        return expected != actual;
    };
    QCOMPARE(dormant->sizeHint(), eager->sizeHint());
    QCOMPARE(dormant->minimumSizeHint(), eager->minimumSizeHint());
    QCOMPARE(dormant->size(), eager->size());
    const QImage expected = eager->grab().toImage();
    QVERIFY(!differs(expected, dormant->grab().toImage(), QStringLiteral("dormant")));
    dormant->makeEditable();
    QCoreApplication::processEvents();
    QVERIFY(!differs(expected, dormant->grab().toImage(), QStringLiteral("made")));
}

// Committed texts against the amplitude list the waveshaping editor hands its drop-downs.
void tst_AmplitudeEntry::commitToAmplitudeList_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("rows");

    // The list starts as off, 20%, 55%.
    QTest::newRow("new amplitude appended") << "42"
                                            << "42%" << 4;
    QTest::newRow("existing amplitude selected") << "55%"
                                                 << "55%" << 3;
    QTest::newRow("off selected") << "off"
                                  << "off" << 3;
    QTest::newRow("above 100 fixed to 100%") << "150"
                                             << "100%" << 4;
    QTest::newRow("above 100 with % refused") << "150%"
                                              << "" << 3;
}

void tst_AmplitudeEntry::commitToAmplitudeList()
{
    QFETCH(QString, keys);
    QFETCH(QString, current);
    QFETCH(int, rows);

    kvo::model::KvoConfig config;
    AmplitudeSelectionModel *list = config.amplitudeSelectionModel();
    list->addAmplitude(20);
    list->addAmplitude(55);
    FilteredComboBox combo(nullptr);
    combo.setModel(list);
    combo.setCurrentIndex(1);
    combo.makeEditable(); // as when it takes the focus

    combo.lineEdit()->clear();
    // Keys go where the focus would be: the drop-down, which hands them to its field.
    QTest::keyClicks(&combo, keys);
    QTest::keyClick(&combo, Qt::Key_Return);

    QCOMPARE(combo.currentText(), current);
    QCOMPARE(list->rowCount(), rows);
    if (current.isEmpty())
        QCOMPARE(combo.currentIndex(), -1); // the editor turns this into "off"
    else
        QCOMPARE(list->data(list->index(combo.currentIndex()), Qt::DisplayRole).toString(), current);
}

void tst_AmplitudeEntry::toolTipAsksParentOnEveryHover_data()
{
    QTest::addColumn<bool>("scrolled");

    QTest::newRow("child of the page") << false;
    QTest::newRow("in the page's scroll area") << true;
}

void tst_AmplitudeEntry::toolTipAsksParentOnEveryHover()
{
    QFETCH(bool, scrolled);
    TipPage page;
    FilteredComboBox *combo = nullptr;
    if (scrolled) {
        auto *area = new QScrollArea(&page);
        (new QVBoxLayout(&page))->addWidget(area);
        area->setWidget(combo = new FilteredComboBox);
    } else {
        combo = new FilteredComboBox(&page);
    }
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    hover(combo);
    QCOMPARE(page.asked, QList<const QComboBox *>{combo});
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("<b>tip 1</b>"));
    hover(combo);
    QCOMPARE(page.asked.size(), 2);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("<b>tip 2</b>"));
    QToolTip::hideText();
}

// A parent without tool tips of its own gets none, and no fixed tip shows in its place.
void tst_AmplitudeEntry::toolTipOnlyFromServerParent()
{
    QTRY_VERIFY(!QToolTip::isVisible());
    QWidget page;
    auto *combo = new FilteredComboBox(&page);
    combo->setToolTip(QStringLiteral("fixed"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    hover(combo);
    QVERIFY(!QToolTip::isVisible());
    QVERIFY(QToolTip::text() != QStringLiteral("fixed"));
}

void tst_AmplitudeEntry::widestAmplitudeFits_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("sheet");

    const QString marked = QStringLiteral("QComboBox { border: 2px solid red; }");
    QTest::newRow("default font") << QString() << QString();
    QTest::newRow("default font, marked") << QString() << marked;
    // Four 'X's are no wider than "100%" here.
    QTest::newRow("fixed pitch") << "DejaVu Sans Mono" << QString();
    QTest::newRow("fixed pitch, marked") << "DejaVu Sans Mono" << marked;
}

// At its smallest the drop-down still shows 100% whole.
void tst_AmplitudeEntry::widestAmplitudeFits()
{
    QFETCH(QString, family);
    QFETCH(QString, sheet);
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *combo = new FilteredComboBox(&window);
    layout->addWidget(combo);
    if (!family.isEmpty())
        combo->setFont(QFont(family));
    combo->setStyleSheet(sheet);
    combo->makeEditable();
    combo->setCurrentText(QStringLiteral("100%"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(1, window.height()); // as narrow as the layout lets it be

    QTRY_COMPARE(combo->width(), combo->minimumSizeHint().width());
    const QLineEdit *field = combo->lineEdit();
    const int room = field->width() - 2 * 2; // a line edit keeps 2 pixels either side of its text
    QVERIFY2(room >= field->fontMetrics().horizontalAdvance(QStringLiteral("100%")),
             qPrintable(QStringLiteral("%1 pixels").arg(room)));
}

QTEST_MAIN(tst_AmplitudeEntry)
#include "tst_AmplitudeEntry.moc"
