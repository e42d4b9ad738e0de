#include "ui/fields/FilteredComboBox.h"
#include "ui/fields/focusedentry.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using kvo::ui::FilteredComboBox;

// The commit of what is being typed into the focused field, before something reads the values:
// each kind of field commits as when the user leaves it, and the focus stays.
class tst_FocusedEntry : public QObject
{
    Q_OBJECT
private slots:
    void commitsAsLeaving_data();
    void commitsAsLeaving();
    void nothingFocused();
};

namespace {

// A window with one field of a kind, and a button beside it to which the focus could go; shown
// and active. What the field commits is listed as text.
struct FieldWindow
{
    explicit FieldWindow(const QString &kind)
    {
        auto *layout = new QVBoxLayout(&window);
        if (kind == "step") {
            auto *step = new FilteredComboBox;
            step->addItems({QStringLiteral("off"), QStringLiteral("60%")});
            step->setCurrentIndex(1);
            QObject::connect(step, &QComboBox::currentIndexChanged, step,
                             [this, step] { committed.append(step->currentText()); });
            field = step;
        } else if (kind.startsWith("spin box")) {
            auto *box = new QSpinBox;
            if (kind == "spin box, unfinished") {
                box->setRange(10, 100); // 5 may still become 50
            } else {
                box->setRange(0, 255);
                box->setKeyboardTracking(false); // the value is taken on Enter or leaving
            }
            box->setValue(50);
            QObject::connect(box, &QSpinBox::valueChanged, box,
                             [this](int value) { committed.append(QString::number(value)); });
            field = box;
        } else {
            auto *edit = new QLineEdit(QStringLiteral("abc"));
            QObject::connect(edit, &QLineEdit::editingFinished, edit,
                             [this, edit] { committed.append(edit->text()); });
            field = edit;
        }
        layout->addWidget(field);
        layout->addWidget(new QPushButton(QStringLiteral("elsewhere")));
        window.show();
        window.activateWindow();
    }
    // The text field: the field itself or the one inside it.
    QLineEdit *text() const
    {
        auto *edit = qobject_cast<QLineEdit *>(field);
        return edit ? edit : field->findChild<QLineEdit *>();
    }

    QWidget window;
    QWidget *field = nullptr;
    QStringList committed;
};

} // namespace

void tst_FocusedEntry::commitsAsLeaving_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("shown");         // after the commit; a spin box's value in its locale
    QTest::addColumn<QStringList>("committed"); // what the field reported

    QTest::newRow("waveshaping step: fixed up as on Enter") << "step"
                                                            << "45"
                                                            << "45%" << QStringList{"45%"};
    QTest::newRow("spin box that takes its value on leaving") << "spin box, on leaving"
                                                              << "42"
                                                              << "42" << QStringList{"42"};
    QTest::newRow("spin box with an unfinished value: put back") << "spin box, unfinished"
                                                                 << "5"
                                                                 << "50" << QStringList{};
    QTest::newRow("line edit that reports the end of editing") << "line edit"
                                                               << "xyz"
                                                               << "xyz" << QStringList{"xyz"};
}

void tst_FocusedEntry::commitsAsLeaving()
{
    QFETCH(QString, kind);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QStringList, committed);
    FieldWindow w(kind);
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    // A spin box writes its value in its locale's digits ("٤٢" in Arabic), whatever was typed.
    const auto *box = qobject_cast<QSpinBox *>(w.field);
    const QString written = box ? box->locale().toString(shown.toInt()) : shown;
    w.field->setFocus(Qt::TabFocusReason);
    QVERIFY(w.field->hasFocus());
    QCoreApplication::processEvents(); // the step selects its whole text from the event loop
    w.text()->selectAll();
    QTest::keyClicks(w.text(), keys);
    QCOMPARE(w.text()->text(), keys);
    QCOMPARE(w.committed, QStringList{}); // nothing taken while the user types
    QSignalSpy focusMoves(qApp, &QApplication::focusChanged);

    kvo::ui::commitFocusedEntry();
    QCOMPARE(w.committed, committed);
    QCOMPARE(w.text()->text(), written);
    QCOMPARE(QApplication::focusWidget(), w.field);
    QCOMPARE(focusMoves.size(), 0);
    QCoreApplication::processEvents(); // a selection put off to the event loop would come now
    QVERIFY(!w.text()->hasSelectedText());
}

void tst_FocusedEntry::nothingFocused()
{
    QVERIFY(!QApplication::focusWidget());
    kvo::ui::commitFocusedEntry();
}

QTEST_MAIN(tst_FocusedEntry)

#include "tst_FocusedEntry.moc"
