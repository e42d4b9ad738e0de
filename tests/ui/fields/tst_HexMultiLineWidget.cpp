/*
 * Runs a Qt Test suite on HexMultiLineWidget, the editor of byte-string lists. init and cleanup
 * give every test function and every data row a new, shown editor in m_editor. Tests that need an
 * editor that has never been shown build their own local one. The data-driven cases pair typed
 * keys, clipboard text or whole texts with the text, colour, check results or byte lists expected
 * back. The last tests check that a hidden editor holds its text until shown, and that what it
 * hands out meanwhile matches what a shown editor would display.
 */
#include "support/Screenshots.h"

#include "ui/fields/HexMultiLineWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <memory>

using kvo::ui::HexMultiLineWidget;

// The editor of byte-string lists: which keys and pastes it takes, how it marks malformed text,
// and the conversion to and from byte strings.
class tst_HexMultiLineWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keyFilter_data();
    void keyFilter();
    void paste_data();
    void paste();
    void malformedIsRed();
    void firstTextMalformed();
    void checks_data();
    void checks();
    void convertIntoBytes_data();
    void convertIntoBytes();
    void commandListRoundTrip();
    void commandListFromText_data();
    void commandListFromText();
    void plainText();
    void hiddenTextAsShown_data();
    void hiddenTextAsShown();
    void hiddenEditorFilledWhenShown();
    void editBeforeShownWins();

private:
    // Malformed text is marked through the Active Text role of the palette, so tests compare this
    // colour with red or black.
    QColor textColour() const { return m_editor->palette().color(QPalette::Active, QPalette::Text); }

    std::unique_ptr<HexMultiLineWidget> m_editor;
};

void tst_HexMultiLineWidget::init()
{
    m_editor = std::make_unique<HexMultiLineWidget>();
    m_editor->resize(240, 120);
    m_editor->show();
    // Key events and pastes need a visible widget, and a shown editor fills its document at once,
    // unlike the hidden editors built below.
    QVERIFY(QTest::qWaitForWindowExposed(m_editor.get()));
}

void tst_HexMultiLineWidget::cleanup()
{
    m_editor.reset();
}

void tst_HexMultiLineWidget::keyFilter_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // The expected result follows the event text, not the key code: Key_B with "B" appends B, but
    // Key_B with "\x02" is dropped, as is Key_J with "\n".
    QTest::addColumn<QString>("after"); // typed after "0A" with the cursor at the end

    QTest::newRow("g") << int(Qt::Key_G) << "g"
                       << "0A";
    QTest::newRow("G") << int(Qt::Key_G) << "G"
                       << "0A";
    QTest::newRow("x") << int(Qt::Key_X) << "x"
                       << "0A";
    QTest::newRow("comma") << int(Qt::Key_Comma) << ","
                           << "0A";
    QTest::newRow("tab") << int(Qt::Key_Tab) << "\t"
                         << "0A";
    QTest::newRow("line feed") << int(Qt::Key_J) << "\n"
                               << "0A";
    QTest::newRow("other control character") << int(Qt::Key_B) << "\x02"
                                             << "0A";
    QTest::newRow("digit") << int(Qt::Key_7) << "7"
                           << "0A7";
    QTest::newRow("lower-case digit") << int(Qt::Key_F) << "f"
                                      << "0Af";
    QTest::newRow("upper-case digit") << int(Qt::Key_B) << "B"
                                      << "0AB";
    QTest::newRow("space") << int(Qt::Key_Space) << " "
                           << "0A ";
    // Return starts a new block, which toPlainText reports as "\n" even though the event text is
    // "\r".
    QTest::newRow("Return") << int(Qt::Key_Return) << "\r"
                            << "0A\n";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << "\b"
                               << "0";
    // Home carries no text, so it only moves the cursor and leaves "0A" as it was.
    QTest::newRow("navigation without text") << int(Qt::Key_Home) << ""
                                             << "0A";
}

void tst_HexMultiLineWidget::keyFilter()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, after);

    m_editor->setPlainText(QStringLiteral("0A"));
    // With the cursor at the end, any accepted key appends to "0A".
    m_editor->moveCursor(QTextCursor::End);
    QTest::sendKeyEvent(QTest::Click, m_editor.get(), Qt::Key(key), text, Qt::NoModifier);
    QCOMPARE(m_editor->toPlainText(), after);
}

void tst_HexMultiLineWidget::paste_data()
{
    QTest::addColumn<QString>("clipboard");
    // taken is what canPaste should report. For example, "0A 1" is refused for its odd word "1",
    // and "0A\n1B" is refused although "0A\r1B" is taken.
    QTest::addColumn<bool>("taken");

    QTest::newRow("digit pairs") << "0A 1B" << true;
    QTest::newRow("pairs in one word") << "0a1b2c" << true;
    QTest::newRow("carriage return") << "0A\r1B" << true;
    QTest::newRow("odd word") << "0A 1" << false;
    QTest::newRow("comma") << "0A,1B" << false;
    QTest::newRow("not hexadecimal") << "0G" << false;
    QTest::newRow("line feed") << "0A\n1B" << false;
    QTest::newRow("empty text") << "" << false;
}

// Navigation keys, Delete and every paste path go through as in any text edit.
void tst_HexMultiLineWidget::paste()
{
    QFETCH(QString, clipboard);
    QFETCH(bool, taken);

    m_editor->setPlainText(QStringLiteral("FF"));
    QTest::keyClick(m_editor.get(), Qt::Key_Home);
    // Delete at Home turns "FF" into "F", showing that Delete and navigation are not filtered.
    QTest::keyClick(m_editor.get(), Qt::Key_Delete);
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("F"));
    // The cursor goes after the remaining "F", so a taken paste is appended to it.
    QTest::keyClick(m_editor.get(), Qt::Key_End);

    QGuiApplication::clipboard()->setText(clipboard);
    QCOMPARE(m_editor->canPaste(), taken);
    m_editor->paste();
    const QString expected = QStringLiteral("F") + (taken ? clipboard : QString());
    // A pasted carriage return becomes a line break, so "0A\r1B" reads back as "F0A\n1B".
    QCOMPARE(m_editor->toPlainText(), QString(expected).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void tst_HexMultiLineWidget::malformedIsRed()
{
    m_editor->setPlainText(QStringLiteral("0A 1"));
    QCOMPARE(textColour(), QColor(Qt::red));
    saveShot(m_editor.get(), QStringLiteral("hex-multiline-malformed"));

    m_editor->moveCursor(QTextCursor::End);
    // Typing B completes the pair "1B", so the whole text is well formed and the colour returns to
    // black.
    QTest::keyClick(m_editor.get(), 'B');
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("0A 1B"));
    QCOMPARE(textColour(), QColor(Qt::black));
}

void tst_HexMultiLineWidget::firstTextMalformed()
{
    // This editor is never shown. setCommandList returns false for the odd word "ABC" but still
    // turns the text red. commandList then returns false and leaves the caller's list holding
    // "kept".
    HexMultiLineWidget editor;
    QVERIFY(!editor.setCommandList(QStringLiteral("ABC")));
    QCOMPARE(editor.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
    QList<QByteArray> commands{QByteArray("kept")};
    QVERIFY(!editor.commandList(commands));
    QCOMPARE(commands, QList<QByteArray>{QByteArray("kept")});
}

void tst_HexMultiLineWidget::checks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("legal");
    // legal is checkForLegalHexChar and pairs is checkForTwoCharPerByte, and they are independent.
    // "ABC" has only hex characters but an odd word, while "0G" fails the character check yet is
    // one even word.
    QTest::addColumn<bool>("pairs");

    QTest::newRow("empty") << "" << true << true;
    QTest::newRow("groups of pairs") << "0A 1B2C" << true << true;
    QTest::newRow("double space") << "0A  1B" << true << true;
    QTest::newRow("odd group") << "0A 1" << true << false;
    QTest::newRow("odd word") << "ABC" << true << false;
    QTest::newRow("carriage return") << "0a\r1b" << true << true;
    QTest::newRow("line feed separates") << "0a\n1b" << false << true;
    QTest::newRow("comma separates") << "0A,1B" << false << true;
    // Line feeds, commas and letters beyond ASCII split words for the pair check, but an
    // underscore joins its word, so "0A_" counts three characters.
    QTest::newRow("beyond f") << "0G" << false << true;
    QTest::newRow("letter beyond ASCII separates") << QString::fromUtf8("0A\u00e91B") << false << true;
    QTest::newRow("underscore belongs to a word") << "0A_" << false << false;
    QTest::newRow("paragraph separator") << QString::fromUtf8("0A\u20291") << false << false;
    // Not valid UTF-16: the hex set holds no surrogate, whatever else the text holds.
    QTest::newRow("lone high surrogate")
        << QStringLiteral("0A") + QChar(0xD800) + QStringLiteral(" 1G") << false << true;
    QTest::newRow("lone low surrogate at the end")
        << QStringLiteral("0A 1B") + QChar(0xDC00) << false << true;
}

void tst_HexMultiLineWidget::checks()
{
    QFETCH(QString, text);
    QFETCH(bool, legal);
    QFETCH(bool, pairs);

    QCOMPARE(m_editor->checkForLegalHexChar(text), legal);
    QCOMPARE(m_editor->checkForTwoCharPerByte(text), pairs);
}

void tst_HexMultiLineWidget::convertIntoBytes_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<bool>("ok");
    // When convertIntoBytes fails, result still reads "untouched". On success it is replaced, even
    // by an empty array for empty input.
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty") << "" << true << QByteArray();
    QTest::newRow("pairs") << "0a1B" << true << QByteArray::fromHex("0a1b");
    QTest::newRow("odd length") << "0a1" << false << QByteArray("untouched");
    QTest::newRow("not hexadecimal") << "zz" << false << QByteArray("untouched");
    QTest::newRow("sign") << "+1" << false << QByteArray("untouched");
    QTest::newRow("blank in a pair") << " 1" << false << QByteArray("untouched");
}

void tst_HexMultiLineWidget::convertIntoBytes()
{
    QFETCH(QString, hex);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);

    QByteArray result("untouched");
    QCOMPARE(m_editor->convertIntoBytes(hex, result), ok);
    QCOMPARE(result, bytes);
}

void tst_HexMultiLineWidget::commandListRoundTrip()
{
    const QList<QByteArray> commands{QByteArray::fromHex("01ab"), QByteArray::fromHex("ff")};
    QVERIFY(m_editor->setCommandList(commands));
    // Each command is written as lower-case hex followed by "\n", so {01ab, ff} becomes
    // "01ab\nff\n".
    QCOMPARE(m_editor->toPlainText(), QStringLiteral("01ab\nff\n"));
    QList<QByteArray> back;
    QVERIFY(m_editor->commandList(back));
    QCOMPARE(back, commands);

    // An empty list gives empty text. commandList then returns false and adds nothing to back.
    QVERIFY(m_editor->setCommandList(QList<QByteArray>{}));
    QCOMPARE(m_editor->toPlainText(), QString());
    back.clear();
    QVERIFY(!m_editor->commandList(back));
    QVERIFY(back.isEmpty());
}

void tst_HexMultiLineWidget::commandListFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wellFormed");
    // wellFormed is what setCommandList returns; ok and commands are what commandList then gives.
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<QByteArray>>("commands");

    // Spaces only group digits within a line, so "0A 1B" is the single command 0a1b. Each line is
    // one command, and empty lines yield none.
    QTest::newRow("spaces group digits")
        << "0A 1B\n02" << true << true
        << QList<QByteArray>{QByteArray::fromHex("0a1b"), QByteArray::fromHex("02")};
    QTest::newRow("empty lines dropped") << "\n0A1B\n\n"
                                         << true << true << QList<QByteArray>{QByteArray::fromHex("0a1b")};
    QTest::newRow("malformed") << "0A 1" << false << false << QList<QByteArray>{};
    // "  " passes the checks yet yields no command, and "zz" has even words that are not
    // hexadecimal, so commandList returns false for both.
    QTest::newRow("only spaces") << "  " << true << false << QList<QByteArray>{};
    QTest::newRow("pairs that are not hexadecimal") << "zz" << true << false << QList<QByteArray>{};
}

void tst_HexMultiLineWidget::commandListFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    QFETCH(bool, ok);
    QFETCH(QList<QByteArray>, commands);

    QCOMPARE(m_editor->setCommandList(text), wellFormed);
    QList<QByteArray> result;
    QCOMPARE(m_editor->commandList(result), ok);
    QCOMPARE(result, commands);
}

void tst_HexMultiLineWidget::plainText()
{
    QString text;
    // The text form of commandList returns false on an empty editor and leaves text empty.
    QVERIFY(!m_editor->commandList(text));
    QVERIFY(text.isEmpty());
    m_editor->setCommandList(QStringLiteral("0A 1"));
    QVERIFY(m_editor->commandList(text));
    // The text comes back as set, even malformed, and the call returns true because it is not
    // empty.
    QCOMPARE(text, QStringLiteral("0A 1"));
}

void tst_HexMultiLineWidget::hiddenTextAsShown_data()
{
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << "";
    QTest::newRow("lines") << "00FFFF0103\n00FFFF0100\n";
    QTest::newRow("carriage returns") << "0A\r\n1B\r2C\n\r3D";
    QTest::newRow("separators of paragraphs and lines") << QString::fromUtf8("0A\u20291B\u20282C");
    QTest::newRow("no-break space") << QString::fromUtf8("0A\u00a01B");
    QTest::newRow("frame marks") << QString(QChar(0xfdd0)) + "0A" + QChar(0xfdd1) + "1B";
    QTest::newRow("malformed") << "0A 1\r\n";
}

// What a hidden editor hands out is what it shows once shown, and the same text is kept.
void tst_HexMultiLineWidget::hiddenTextAsShown()
{
    QFETCH(QString, text);
    const bool wellFormed = m_editor->setCommandList(text);
    // m_editor is shown, so its document is filled at once, and its text is the reference for the
    // hidden editor.
    const QString shown = m_editor->toPlainText();

    HexMultiLineWidget hidden;
    QCOMPARE(hidden.setCommandList(text), wellFormed);
    QString handedOut;
    // The text form returns true exactly when the shown reference text is non-empty.
    QCOMPARE(hidden.commandList(handedOut), !shown.isEmpty());
    QCOMPARE(handedOut, shown);
    hidden.show();
    QCOMPARE(hidden.toPlainText(), shown);
}

// A long list costs nothing until the editor is first shown: the document is built then.
void tst_HexMultiLineWidget::hiddenEditorFilledWhenShown()
{
    HexMultiLineWidget editor;
    QSignalSpy changed(&editor, &QPlainTextEdit::textChanged);
    QVERIFY(editor.setCommandList(QStringLiteral("0A1B\n2C\n")));
    // One block and no textChanged show that the document is still untouched. commandList below
    // still parses the held text.
    QCOMPARE(editor.document()->blockCount(), 1);
    QCOMPARE(changed.count(), 0);
    QList<QByteArray> commands;
    QVERIFY(editor.commandList(commands));
    QCOMPARE(commands, (QList<QByteArray>{QByteArray::fromHex("0a1b"), QByteArray::fromHex("2c")}));

    editor.show();
    QCOMPARE(editor.toPlainText(), QStringLiteral("0A1B\n2C\n"));
    // Showing fills the document with a single textChanged.
    QCOMPARE(changed.count(), 1);
}

// A text set on the editor after a list was handed to it hidden is the one it keeps.
void tst_HexMultiLineWidget::editBeforeShownWins()
{
    HexMultiLineWidget editor;
    editor.setCommandList(QStringLiteral("0A"));
    // setPlainText on the hidden editor replaces the list still waiting to be shown, so "1B" is
    // handed out and later displayed, not "0A".
    editor.setPlainText(QStringLiteral("1B"));
    QString text;
    QVERIFY(editor.commandList(text));
    QCOMPARE(text, QStringLiteral("1B"));
    editor.show();
    QCOMPARE(editor.toPlainText(), QStringLiteral("1B"));
}

// QTEST_MAIN supplies main, and the moc include is needed because the Q_OBJECT class is declared
// in this source.
QTEST_MAIN(tst_HexMultiLineWidget)
#include "tst_HexMultiLineWidget.moc"
