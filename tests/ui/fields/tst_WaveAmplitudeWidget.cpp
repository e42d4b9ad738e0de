/*
 * Checks the panel that shows one slider row per amplitude entity. setTitle and setAmplitudes
 * build the header and the rows, and each row then mirrors its entity in both directions. A slider
 * position is the entity value times the resolution, truncated and clamped to the slider range,
 * and a user step writes that step's value back to the entity. Building rows only reads the
 * entities, while an external entity change moves the slider and, when the value is off a step or
 * out of range, writes the corrected value back with a second signal. Rebinding replaces the rows
 * in the same grid cells, and the old entities stop moving them.
 */
#include "support/ReceiverCount.h"

#include "model/SettableEntity.h"
#include "ui/fields/WaveAmplitudeWidget.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <limits>
#include <memory>

using kvo::model::SettableEntity;
using kvo::ui::WaveAmplitudeWidget;

// The slider panel: ranges, what a row shows, and the exchange between slider and entity.
class tst_WaveAmplitudeWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void range_data();
    void range();
    void rowShowsEntity_data();
    void rowShowsEntity();
    void sliderStepWritesEntity();
    void entityMovesSlider_data();
    void entityMovesSlider();
    void rowNames();
    void rowsReplacedInPlace();
    void emptyListKeepsHeader();

private:
    QSlider *slider(int row) const;
    QString valueText(int row) const;
    QGridLayout *grid() const;

    // The test functions keep their entities on the stack with this object as parent, so each
    // entity is destroyed at the end of its test, before cleanup resets the owner.
    std::unique_ptr<QObject> m_owner; // parent of the entities, as a configuration would be
    // The panel is never shown: the tests read its children directly and send key clicks to
    // sliders that are not on screen.
    std::unique_ptr<WaveAmplitudeWidget> m_panel;
};

void tst_WaveAmplitudeWidget::init()
{
    m_owner = std::make_unique<QObject>();
    m_panel = std::make_unique<WaveAmplitudeWidget>();
}

void tst_WaveAmplitudeWidget::cleanup()
{
    m_panel.reset();
    m_owner.reset();
}

// Row 0 of this grid is the header. Entity row n sits in grid row n + 1, with its name label,
// slider and value label in columns 0, 1 and 2.
QGridLayout *tst_WaveAmplitudeWidget::grid() const
{
    return m_panel->findChild<QGridLayout *>(QStringLiteral("gridLayout"));
}

QSlider *tst_WaveAmplitudeWidget::slider(int row) const
{
    // Returns null once the row is gone, which emptyListKeepsHeader relies on.
    return m_panel->findChild<QSlider *>(QStringLiteral("Row%1Slider").arg(row));
}

QString tst_WaveAmplitudeWidget::valueText(int row) const
{
    // The label is dereferenced without a null check, so call this only for rows that exist.
    return m_panel->findChild<QLabel *>(QStringLiteral("Row%1ValueLabel").arg(row))->text();
}

void tst_WaveAmplitudeWidget::range_data()
{
    QTest::addColumn<double>("max");
    QTest::addColumn<uint>("resolution");
    QTest::addColumn<bool>("percent");
    QTest::addColumn<int>("sliderMax");
    QTest::addColumn<int>("tickInterval");
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("maxText");

    // The slider maximum is the maximum times the resolution: 100 × 2 = 200 with ticks every 40,
    // and 60 × 1 = 60 with ticks every 20. The percent flag adds "%" to the end labels only.
    QTest::newRow("percent in half steps") << 100.0 << 2u << true << 200 << 40 << "0%"
                                           << "100%";
    QTest::newRow("percent in whole steps") << 60.0 << 1u << true << 60 << 20 << "0%"
                                            << "60%";
    QTest::newRow("plain numbers") << 60.0 << 1u << false << 60 << 20 << "0"
                                   << "60";
    // 60.9 × 1 = 60.9 gives a slider maximum of 60 and an end label of "60".
    QTest::newRow("maximum truncated") << 60.9 << 1u << false << 60 << 20 << "0"
                                       << "60";
}

void tst_WaveAmplitudeWidget::range()
{
    QFETCH(double, max);
    QFETCH(uint, resolution);
    QFETCH(bool, percent);
    QFETCH(int, sliderMax);
    QFETCH(int, tickInterval);
    QFETCH(QString, minText);
    QFETCH(QString, maxText);

    SettableEntity entity(m_owner.get(), 10.0);
    m_panel->setTitle(QStringLiteral("Detection Threshold"), percent);
    m_panel->setAmplitudes({{QStringLiteral("DT"), &entity}}, max, resolution);

    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("titleLabel"))->text(),
             QStringLiteral("Detection Threshold"));
    QCOMPARE(slider(0)->orientation(), Qt::Horizontal);
    QCOMPARE(slider(0)->minimum(), 0);
    QCOMPARE(slider(0)->maximum(), sliderMax);
    QCOMPARE(slider(0)->tickPosition(), QSlider::TicksAbove);
    QCOMPARE(slider(0)->tickInterval(), tickInterval);
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("labelMinValue"))->text(), minText);
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("labelMaxValue"))->text(), maxText);
}

void tst_WaveAmplitudeWidget::rowShowsEntity_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");

    // At resolution 2 the position is the value × 2, truncated: 47.5 gives 95, and 33.3 gives 66.6
    // and so 66. 150 and 1e300 clamp to the top at 200, while -5 and NaN go to 0. The label shows
    // the entity's own value, not the clamped one.
    QTest::newRow("half step") << 47.5 << 95 << "47.5";
    QTest::newRow("between steps truncated") << 33.3 << 66 << "33.3";
    QTest::newRow("above the maximum") << 150.0 << 200 << "150";
    QTest::newRow("below zero") << -5.0 << 0 << "-5";
    // Values a damaged project file can carry; they must not break the truncation.
    QTest::newRow("huge") << 1e300 << 200 << "1e+300";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0 << "nan";
}

// Building a row only shows the entity: nothing is written back, not even a clamped value.
void tst_WaveAmplitudeWidget::rowShowsEntity()
{
    QFETCH(double, value);
    QFETCH(int, position);
    QFETCH(QString, text);

    SettableEntity entity(m_owner.get(), value);
    QSignalSpy changes(&entity, &SettableEntity::valueChanged);
    m_panel->setAmplitudes({{QStringLiteral("CW"), &entity}}, 100.0, 2);

    QCOMPARE(slider(0)->value(), position);
    QCOMPARE(valueText(0), text);
    QCOMPARE(changes.count(), 0);
    // NaN is unequal even to itself, so the stored value is compared only when it is a number.
    if (!std::isnan(value))
        QCOMPARE(entity.value, value);
}

void tst_WaveAmplitudeWidget::sliderStepWritesEntity()
{
    SettableEntity entity(m_owner.get(), 47.5);
    m_panel->setAmplitudes({{QStringLiteral("CW"), &entity}}, 100.0, 2);
    // Created after setAmplitudes, so only the key steps are counted.
    QSignalSpy changes(&entity, &SettableEntity::valueChanged);

    slider(0)->setFocus();
    // One Right step moves the slider from 95 to 96, which writes 96 / 2 = 48 to the entity; the
    // signal carries the entity itself.
    QTest::keyClick(slider(0), Qt::Key_Right);

    QCOMPARE(slider(0)->value(), 96);
    QCOMPARE(entity.value, 48.0);
    QCOMPARE(valueText(0), QStringLiteral("48"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes.at(0).at(0).value<const SettableEntity *>(), &entity);

    // Left goes back to 95, writes 47.5 and emits a second time.
    QTest::keyClick(slider(0), Qt::Key_Left);
    QCOMPARE(entity.value, 47.5);
    QCOMPARE(changes.count(), 2);
}

void tst_WaveAmplitudeWidget::entityMovesSlider_data()
{
    QTest::addColumn<double>("set");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("changes");

    // The external change itself is one; the panel adds one only when it corrects the value.
    QTest::newRow("shown exactly") << 50.0 << 100 << 50.0 << "50" << 1;
    // 33.3 × 2 = 66.6 truncates to position 66, so the panel writes back 33.0 and the entity emits
    // again. 150 clamps to position 200 and becomes 100.
    QTest::newRow("between steps becomes the step") << 33.3 << 66 << 33.0 << "33" << 2;
    QTest::newRow("above the maximum becomes it") << 150.0 << 200 << 100.0 << "100" << 2;
}

void tst_WaveAmplitudeWidget::entityMovesSlider()
{
    QFETCH(double, set);
    QFETCH(int, position);
    QFETCH(double, stored);
    QFETCH(QString, text);
    QFETCH(int, changes);

    SettableEntity entity(m_owner.get(), 40.0);
    m_panel->setAmplitudes({{QStringLiteral("CW"), &entity}}, 100.0, 2);
    // Created after the row is built, so only the external setValue and any correction are
    // counted.
    QSignalSpy spy(&entity, &SettableEntity::valueChanged);

    entity.setValue(set);

    QCOMPARE(slider(0)->value(), position);
    QCOMPARE(entity.value, stored);
    QCOMPARE(valueText(0), text);
    QCOMPARE(spy.count(), changes);
}

void tst_WaveAmplitudeWidget::rowNames()
{
    SettableEntity first(m_owner.get(), 1.0);
    SettableEntity second(m_owner.get(), 2.0);
    SettableEntity named(m_owner.get(), 3.0);
    // A row with an empty name is labelled "Wave" plus its one-based row number, so the first two
    // rows become Wave1 and Wave2; a given name is kept.
    m_panel->setAmplitudes({{QString(), &first}, {QString(), &second}, {QStringLiteral("Mod"), &named}},
                           100.0, 2);

    const QStringList expected{QStringLiteral("Wave1"), QStringLiteral("Wave2"), QStringLiteral("Mod")};
    for (int row = 0; row < expected.size(); ++row) {
        auto *label = qobject_cast<QLabel *>(grid()->itemAtPosition(row + 1, 0)->widget());
        QVERIFY(label);
        QCOMPARE(label->objectName(), QStringLiteral("Row%1NameLabel").arg(row));
        QCOMPARE(label->text(), expected.at(row));
    }
    // Each entity moves its own slider only.
    second.setValue(20.0);
    // Values 1, 20 and 3 at resolution 2 give positions 2, 40 and 6: only the second slider moved.
    QCOMPARE(slider(0)->value(), 2);
    QCOMPARE(slider(1)->value(), 40);
    QCOMPARE(slider(2)->value(), 6);
}

// A new configuration brings new entities: the rows are rebuilt in the same grid places under the
// same names, the old entities no longer move them, and binding twice connects once.
void tst_WaveAmplitudeWidget::rowsReplacedInPlace()
{
    QVERIFY(m_panel->findChild<QSlider *>(QStringLiteral("wave0Slider"))); // the form's placeholder row
    SettableEntity oldHp(m_owner.get(), 10.0);
    SettableEntity oldRp(m_owner.get(), 20.0);
    m_panel->setAmplitudes({{QStringLiteral("HP"), &oldHp}, {QStringLiteral("RP"), &oldRp}}, 100.0, 2);
    // The first binding removes the form's placeholder row.
    QVERIFY(!m_panel->findChild<QSlider *>(QStringLiteral("wave0Slider")));

    SettableEntity newHp(m_owner.get(), 30.0);
    SettableEntity newRp(m_owner.get(), 40.0);
    m_panel->setAmplitudes({{QStringLiteral("HP"), &newHp}, {QStringLiteral("RP"), &newRp}}, 100.0, 2);
    // Binding the same entities a second time must not add a second connection, which the receiver
    // count below checks.
    m_panel->setAmplitudes({{QStringLiteral("HP"), &newHp}, {QStringLiteral("RP"), &newRp}}, 100.0, 2);

    for (int row = 0; row < 2; ++row) {
        // Each of a row's three widgets must sit in its grid cell and exist exactly once, so old
        // rows are deleted and not just hidden beside the new ones.
        for (const auto &[column, suffix] : {std::pair{0, "NameLabel"}, {1, "Slider"}, {2, "ValueLabel"}}) {
            const QString name = QStringLiteral("Row%1%2").arg(row).arg(QLatin1String(suffix));
            QCOMPARE(grid()->itemAtPosition(row + 1, column)->widget()->objectName(), name);
            QCOMPARE(m_panel->findChildren<QWidget *>(name).size(), 1);
        }
    }
    // 30 and 40 at resolution 2 give 60 and 80, read from the new entities.
    QCOMPARE(slider(0)->value(), 60);
    QCOMPARE(slider(1)->value(), 80);
    QCOMPARE(receiverCount(&newHp, SIGNAL(valueChanged(const kvo::model::SettableEntity *))), 1);

    QSignalSpy oldChanges(&oldHp, &SettableEntity::valueChanged);
    oldHp.setValue(90.0);
    QCOMPARE(slider(0)->value(), 60);
    QCOMPARE(oldChanges.count(), 1); // the panel does not answer it
    newHp.setValue(35.0);
    // 35 × 2 = 70: the new entity is still bound.
    QCOMPARE(slider(0)->value(), 70);
}

void tst_WaveAmplitudeWidget::emptyListKeepsHeader()
{
    SettableEntity entity(m_owner.get(), 10.0);
    m_panel->setTitle(QStringLiteral("Power Level"), false);
    m_panel->setAmplitudes({{QStringLiteral("CW"), &entity}}, 60.0, 1);
    // An empty list removes every row but keeps the header. The maximum label is expected to still
    // read "60" from the previous call, so an empty list leaves the range labels as they were.
    m_panel->setAmplitudes({}, 100.0, 2);

    QVERIFY(!slider(0));
    QVERIFY(!grid()->itemAtPosition(1, 1));
    QCOMPARE(m_panel->findChild<QLabel *>(QStringLiteral("labelMaxValue"))->text(), QStringLiteral("60"));
    QVERIFY(grid()->itemAtPosition(0, 1));
    entity.setValue(20.0); // a former row's entity changes nothing
    QCOMPARE(entity.value, 20.0);
}

QTEST_MAIN(tst_WaveAmplitudeWidget)
#include "tst_WaveAmplitudeWidget.moc"
