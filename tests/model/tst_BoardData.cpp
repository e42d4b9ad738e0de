/*
 * Tests BoardData, a set-up made of a board, a chip and an antenna name. Its text form joins the
 * three with "+" only when all are non-empty, and its bool conversion tells whether the set-up is
 * complete. Equality compares the three fields case-sensitively rather than the text.
 * textForm_data supplies the rows, and textForm runs them one at a time through QFETCH.
 */
#include "model/BoardData.h"

#include <QTest>

using namespace kvo::model;

class tst_BoardData : public QObject
{
    Q_OBJECT
private slots:
    void textForm_data();
    void textForm();
    void equality();
};

void tst_BoardData::textForm_data()
{
    QTest::addColumn<QString>("board");
    QTest::addColumn<QString>("chip");
    QTest::addColumn<QString>("antenna");
    QTest::addColumn<QString>("text"); // empty: the set-up is incomplete
    // The three parts are joined in order, board then chip then antenna, with "+" and no padding.
    QTest::newRow("complete") << "KVO7XXKEB"
                              << "KVO741K"
                              << "50x50_t2_w075_g025"
                              << "KVO7XXKEB+KVO741K+50x50_t2_w075_g025";
    // Spaces inside a part are kept as they are in the joined text.
    QTest::newRow("blanks kept") << "KVO716K for IoT"
                                 << "KVO716K"
                                 << "36x36_t3_w050_g025"
                                 << "KVO716K for IoT+KVO716K+36x36_t3_w050_g025";
    // One empty part empties the whole text; the "50x50" antenna here never shows.
    QTest::newRow("no board") << ""
                              << "KVO741K"
                              << "50x50"
                              << "";
    QTest::newRow("no chip") << "KVO7XXKEB"
                             << ""
                             << "50x50"
                             << "";
    QTest::newRow("no antenna") << "KVO7XXKEB"
                                << "KVO741K"
                                << ""
                                << "";
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << "";
}

void tst_BoardData::textForm()
{
    QFETCH(QString, board);
    QFETCH(QString, chip);
    QFETCH(QString, antenna);
    QFETCH(QString, text);
    const BoardData setup{board, chip, antenna};
    // bool and text must agree: a set-up is true exactly when its text is non-empty.
    QCOMPARE(bool(setup), !text.isEmpty());
    QCOMPARE(QString(setup), text);
}

void tst_BoardData::equality()
{
    const BoardData setup{"KVO7XXKEB", "KVO741K", "50x50_t2_w075_g025"};
    QVERIFY(setup == (BoardData{"KVO7XXKEB", "KVO741K", "50x50_t2_w075_g025"}));
    // A lower-case board name differs, so the field comparison is case-sensitive.
    QVERIFY(setup != (BoardData{"kvo7xxkeb", "KVO741K", "50x50_t2_w075_g025"}));
    QVERIFY(setup != (BoardData{"KVO7XXKEB", "KVO731K", "50x50_t2_w075_g025"}));
    QVERIFY(setup != (BoardData{"KVO7XXKEB", "KVO741K", "24x40mm"}));
    // Two incomplete set-ups have the same empty text but are not the same set-up.
    QVERIFY((BoardData{"A", "", ""}) != (BoardData{"", "", "A"}));
}

QTEST_GUILESS_MAIN(tst_BoardData)
#include "tst_BoardData.moc"
