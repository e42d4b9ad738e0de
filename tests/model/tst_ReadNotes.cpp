#include "model/ReadNotes.h"

#include <QTest>

using kvo::model::ReadNotes;

namespace {

// A FeliCa command list as a file may hold it: count copies of one command, joined by separator.
QString commands(int count, const QString &separator)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("0602FE112233440506010B00018004");
    return list.join(separator);
}

QString times(int count, const QString &text)
{
    return text.repeated(count);
}

} // namespace

// The line of a changed value in the load warning: each value kept to a few words
// and on one line, however long the value and whatever it holds, and the two told apart.
class tst_ReadNotes : public QObject
{
    Q_OBJECT
private slots:
    void valueShown_data();
    void valueShown();
};

void tst_ReadNotes::valueShown_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("line"); // after "/p: "
    const QString ellipsis(QChar(0x2026));
    const QString a20 = times(20, "a");

    QTest::newRow("short values whole") << "50%"
                                        << "45%"
                                        << "50% is now 45%";
    QTest::newRow("20 characters whole") << a20 << "x" << a20 + " is now x";
    QTest::newRow("21 characters cut at 20") << a20 + "a"
                                             << "x" << a20 + ellipsis + " is now x";
    QTest::newRow("a long value against nothing")
        << "nothing" << times(40, "x") << "nothing is now " + times(20, "x") + ellipsis;
    // Both shown from a little before the first carriage return, which became a line feed.
    QTest::newRow("2,000 commands whose line breaks change")
        << commands(2000, "\r") << commands(2000, "\n")
        << ellipsis + "00018004\\r0602FE1122" + ellipsis + " is now " + ellipsis + "00018004\\n0602FE1122" +
               ellipsis;
    QTest::newRow("20,000 commands whose line breaks change")
        << commands(20000, "\r") << commands(20000, "\n")
        << ellipsis + "00018004\\r0602FE1122" + ellipsis + " is now " + ellipsis + "00018004\\n0602FE1122" +
               ellipsis;
    QTest::newRow("a difference at the end shows the end")
        << times(100, "a") + "b" << times(100, "a") + "c"
        << ellipsis + times(19, "a") + "b is now " + ellipsis + times(19, "a") + "c";
    // Values that would read the same but for blanks or letter case are quoted.
    QTest::newRow("blanks only, quoted") << " Sinusoid,80%"
                                         << "Sinusoid,80%"
                                         << "\" Sinusoid,80%\" is now \"Sinusoid,80%\"";
    QTest::newRow("a blank against no text, quoted") << " "
                                                     << ""
                                                     << "\" \" is now \"\"";
    QTest::newRow("letter case only, quoted") << "sinusoid,80%"
                                              << "Sinusoid,80%"
                                              << "\"sinusoid,80%\" is now \"Sinusoid,80%\"";
    QTest::newRow("other differences not quoted") << " 8"
                                                  << "0"
                                                  << " 8 is now 0";
    QTest::newRow("line breaks on one line") << "a\r\nb"
                                             << "a\nb"
                                             << "a\\r\\nb is now a\\nb";
    QTest::newRow("characters not seen as themselves")
        << QString::fromUtf16(u"\u00a0\u2028\t") << QString::fromUtf16(u"\ufdd0\u200b")
        << "\\u00a0\\u2028\\t is now \\ufdd0\\u200b";
    QTest::newRow("a lone surrogate escaped") << QString(QChar(0xd800)) << ""
                                              << "\\ud800 is now \"\"";
    QTest::newRow("escapes count towards the length")
        << times(20, "\t") << "" << times(10, "\\t") + ellipsis + " is now \"\"";
    // Shortened by the same measure as it is filled: the escaped character that differs is shown.
    QTest::newRow("a carriage return at the end of a command")
        << "06 00 FF FF 00 01 02\r"
        << "06 00 FF FF 00 01 02\n"
        << ellipsis + " 00 FF FF 00 01 02\\r is now " + ellipsis + " 00 FF FF 00 01 02\\n";
    QTest::newRow("escapes before a difference at the end")
        << times(30, "\t") + "a" << times(30, "\t") + "b"
        << ellipsis + times(9, "\\t") + "a is now " + ellipsis + times(9, "\\t") + "b";
    // Both parts begin at the same place: the run that is one shorter shows one shorter.
    QTest::newRow("an insertion in a long run near the end")
        << times(40, "x") + times(25, "a") + "b" << times(40, "x") + times(24, "a") + "b"
        << ellipsis + times(19, "a") + "b is now " + ellipsis + times(18, "a") + "b";
    // An empty text is shown, so that a line does not seem cut short.
    QTest::newRow("no text kept") << "5"
                                  << ""
                                  << "5 is now \"\"";
    QTest::newRow("no text in the file") << ""
                                         << "0"
                                         << "\"\" is now 0";
    // So is a text that ends in a blank, whole or in part.
    QTest::newRow("a blank at the end") << "5 "
                                        << "6"
                                        << "\"5 \" is now 6";
    QTest::newRow("a command whose no-break space became a blank")
        << QString::fromUtf16(u"06 00 FF FF 00 01 02 03\u00a0") << "06 00 FF FF 00 01 02 03 "
        << ellipsis + "FF 00 01 02 03\\u00a0 is now \"" + ellipsis + "FF 00 01 02 03 \"";
    // The part shown would begin between the two halves of the emoji: it begins with the emoji.
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    QTest::newRow("a surrogate pair not cut")
        << times(13, "a") + emoji + times(7, "b") + "X" + times(30, "b")
        << times(13, "a") + emoji + times(7, "b") + "Y" + times(30, "b")
        << ellipsis + emoji + times(7, "b") + "X" + times(10, "b") + ellipsis + " is now " + ellipsis +
               emoji + times(7, "b") + "Y" + times(10, "b") + ellipsis;
}

void tst_ReadNotes::valueShown()
{
    QFETCH(QString, file);
    QFETCH(QString, kept);
    QFETCH(QString, line);
    QCOMPARE(ReadNotes::line("/p", file, kept), "/p: " + line);
}

QTEST_GUILESS_MAIN(tst_ReadNotes)
#include "tst_ReadNotes.moc"
