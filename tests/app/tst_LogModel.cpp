#include "app/LogModel.h"
#include "config/settingskeys.h"
#include "support/TestSettings.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTime>

using kvo::ui::LogModel;

namespace {

QStringList texts(const LogModel &model)
{
    QStringList lines;
    for (int row = 0; row < model.rowCount(); ++row)
        lines.append(model.data(model.index(row), Qt::DisplayRole).toString());
    return lines;
}

// Lines "1" .. "n", so the newest is "n".
void fill(LogModel &model, int n, int from = 1)
{
    for (int i = from; i < from + n; ++i)
        model.prepend(QString::number(i), QString());
}

QPalette palette(const QColor &window, const QColor &text, const QColor &base)
{
    QPalette colours;
    colours.setColor(QPalette::Window, window);
    colours.setColor(QPalette::WindowText, text);
    colours.setColor(QPalette::Base, base);
    return colours;
}

} // namespace

class tst_LogModel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void frameText();
    void frameToolTip_data();
    void frameToolTip();
    void rowLimit_data();
    void rowLimit();
    void limitIsReadAtEachLine();
    void clearAndText();
    void rowShading_data();
    void rowShading();
    void noDataOutsideTheList();

private:
    std::unique_ptr<LogModel> m_model;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QPalette m_palette;
};

void tst_LogModel::initTestCase()
{
    isolateSettings();
    m_palette = QApplication::palette();
}

void tst_LogModel::init()
{
    QSettings().clear();
    m_model = std::make_unique<LogModel>(nullptr);
    m_tester = std::make_unique<QAbstractItemModelTester>(
        m_model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void tst_LogModel::cleanup()
{
    m_tester.reset();
    m_model.reset();
    QApplication::setPalette(m_palette);
}

void tst_LogModel::frameText()
{
    QCOMPARE(
        LogModel::frameText(QTime(12, 3, 7, 45), QStringLiteral("COM3-TX"), QStringLiteral("0x 02 1A FF ")),
        QStringLiteral("12:03:07,045 COM3-TX 0x 02 1A FF "));
    QCOMPARE(LogModel::frameText(QTime(0, 0, 0, 0), QStringLiteral("%2-RX"), QStringLiteral("0x ")),
             QStringLiteral("00:00:00,000 %2-RX 0x "));
}

void tst_LogModel::frameToolTip_data()
{
    QTest::addColumn<QString>("data");
    QTest::addColumn<qulonglong>("count");
    QTest::addColumn<QString>("toolTip");
    QTest::newRow("text and line feed")
        << "0x 48 69 0A " << 3ull << "<html>0x 48 69 0A  (3 bytes)<br><br>Hi.</html>";
    QTest::newRow("printable edges") << "0x 41 00 7F 20 " << 4ull
                                     << "<html>0x 41 00 7F 20  (4 bytes)<br><br>A.. </html>";
    QTest::newRow("markup from the board")
        << "0x 3C 62 3E 26 " << 4ull << "<html>0x 3C 62 3E 26  (4 bytes)<br><br>&lt;b&gt;&amp;</html>";
    QTest::newRow("high bytes") << "0x 80 FF " << 2ull << "<html>0x 80 FF  (2 bytes)<br><br>..</html>";
    QTest::newRow("no bytes") << "0x " << 0ull << "<html>0x  (0 bytes)<br><br></html>";
}

void tst_LogModel::frameToolTip()
{
    QFETCH(QString, data);
    QFETCH(qulonglong, count);
    QFETCH(QString, toolTip);
    QCOMPARE(LogModel::frameToolTip(data, count), toolTip);
}

void tst_LogModel::rowLimit_data()
{
    QTest::addColumn<QVariant>("limit"); // invalid: not set
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("bottom");
    QTest::newRow("default, full") << QVariant() << 125 << 125 << "125"
                                   << "1";
    QTest::newRow("default, 126th line") << QVariant() << 126 << 125 << "126"
                                         << "2";
    QTest::newRow("limit 3") << QVariant(3) << 10 << 3 << "10"
                             << "8";
    QTest::newRow("limit 0") << QVariant(0) << 5 << 0 << ""
                             << "";
    QTest::newRow("negative limit") << QVariant(-4) << 5 << 0 << ""
                                    << "";
    QTest::newRow("not a number") << QVariant(QStringLiteral("many")) << 130 << 125 << "130"
                                  << "6";
}

void tst_LogModel::rowLimit()
{
    QFETCH(QVariant, limit);
    QFETCH(int, lines);
    QFETCH(int, rows);
    QFETCH(QString, top);
    QFETCH(QString, bottom);
    if (limit.isValid())
        QSettings().setValue(kvo::config::LOG_MAX_ROWS, limit);
    fill(*m_model, lines);
    QCOMPARE(m_model->rowCount(), rows);
    if (rows > 0) {
        QCOMPARE(m_model->data(m_model->index(0), Qt::DisplayRole).toString(), top);
        QCOMPARE(m_model->data(m_model->index(rows - 1), Qt::DisplayRole).toString(), bottom);
    }
}

void tst_LogModel::limitIsReadAtEachLine()
{
    fill(*m_model, 10);
    QSettings().setValue(kvo::config::LOG_MAX_ROWS, 4);
    QCOMPARE(m_model->rowCount(), 10); // nothing shrinks at once

    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    fill(*m_model, 3, 11);
    QCOMPARE(texts(*m_model), (QStringList{"13", "12", "11", "10", "9", "8", "7", "6", "5", "4"}));
    QCOMPARE(removed.size(), 3); // one old line per new line

    QSettings().setValue(kvo::config::LOG_MAX_ROWS, 20);
    fill(*m_model, 2, 14);
    QCOMPARE(m_model->rowCount(), 12);
}

void tst_LogModel::clearAndText()
{
    QSignalSpy removed(m_model.get(), &QAbstractItemModel::rowsRemoved);
    QCOMPARE(m_model->text(), QString());
    m_model->clear();
    QCOMPARE(removed.size(), 0); // an empty log announces nothing

    m_model->prepend(QStringLiteral("older"), QStringLiteral("<html>a</html>"));
    m_model->prepend(QStringLiteral("newer"), QStringLiteral("<html>b</html>"));
    QCOMPARE(m_model->text(), QStringLiteral("newer\nolder\n"));
    QCOMPARE(m_model->data(m_model->index(1), Qt::ToolTipRole).toString(), QStringLiteral("<html>a</html>"));

    m_model->clear();
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->text(), QString());
}

void tst_LogModel::rowShading_data()
{
    QTest::addColumn<QPalette>("colours");
    QTest::addColumn<int>("oddValue"); // HSV value of rows 1, 3, ...
    QTest::newRow("light") << palette(QColor(239, 239, 239), Qt::black, QColor::fromHsv(200, 20, 250)) << 240;
    QTest::newRow("dark") << palette(QColor(40, 40, 40), Qt::white, QColor::fromHsv(200, 20, 30)) << 45;
    QTest::newRow("light, black base") << palette(Qt::white, Qt::black, Qt::black) << 0;
    QTest::newRow("dark, white base") << palette(Qt::black, Qt::white, Qt::white) << 255;
}

void tst_LogModel::rowShading()
{
    QFETCH(QPalette, colours);
    QFETCH(int, oddValue);
    QApplication::setPalette(colours);
    fill(*m_model, 4);
    const QColor base = colours.color(QPalette::Base);
    for (int row : {0, 2}) {
        const QBrush brush = m_model->data(m_model->index(row), Qt::BackgroundRole).value<QBrush>();
        QCOMPARE(brush.style(), Qt::SolidPattern);
        QCOMPARE(brush.color(), base);
    }
    for (int row : {1, 3}) {
        const QColor odd = m_model->data(m_model->index(row), Qt::BackgroundRole).value<QBrush>().color();
        QCOMPARE(odd.value(), oddValue);
        QCOMPARE(odd.hsvHue(), base.hsvHue());
        QCOMPARE(odd.hsvSaturation(), base.hsvSaturation());
        QCOMPARE(odd.alpha(), 255);
    }
}

void tst_LogModel::noDataOutsideTheList()
{
    fill(*m_model, 2);
    QVERIFY(!m_model->data(QModelIndex(), Qt::DisplayRole).isValid());
    QVERIFY(!m_model->data(m_model->index(0), Qt::EditRole).isValid());
    QVERIFY(!m_model->data(m_model->index(0), Qt::DecorationRole).isValid());
    QCOMPARE(m_model->rowCount(m_model->index(0)), 0);
}

QTEST_MAIN(tst_LogModel)
#include "tst_LogModel.moc"
