/*
 * Tests the NDEF view through Qt Test, first by handing commands straight to the view's execute
 * and driving its slots, then end to end against the fixture's virtual board. deliver wraps the
 * future that execute returns and keeps the event loop running while the view handles the command.
 * Dialog flows are scripted in a ModalAnswerer before the button press. setEditedBySize builds
 * edited messages of an exact byte size through the URL editor. init opens a fresh view for each
 * test, and cleanup clears the board's tags and external reader; end-to-end tests pair startRun
 * with stopRun.
 */
#include "apps/HipAbortException.h"
#include "apps/NDEF.h"
#include "hip/StatusCode.h"
#include "model/AppConfigPollingSetting.h"
#include "model/NdefCommands.h"
#include "model/settingsutils.h"
#include "ui/views/NDEFWidget.h"

#include "UrlRecordEntry.h"
#include "support/BoardTranscript.h"
#include "support/FindChild.h"
#include "support/RunTimeout.h"
#include "support/Screenshots.h"
#include "support/ViewFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <optional>

using kvo::model::commands::KvoCommand;
using kvo::ui::NDEFWidget;
using namespace kvo::model::commands::ndef;
using Bytes = std::vector<uint8_t>;
using CommandMaker = std::function<std::unique_ptr<KvoCommand>()>;
// Registers the types so that QTest data columns can carry the command factory and the optional
// card.
Q_DECLARE_METATYPE(CommandMaker)
Q_DECLARE_METATYPE(std::optional<kvo::model::CardDetail>)

namespace {

// Command code whose last record in the board transcript is the message sent to the tag; a
// cancelled write shows up as an empty record.
constexpr uint8_t WRITE_NDEF = 0x9F;

// Builds the command a board read would produce: an empty optional becomes a null card, and the
// message bytes are copied into a vector.
std::unique_ptr<KvoCommand> readOf(std::optional<kvo::model::CardDetail> card, const QByteArray &message)
{
    return std::make_unique<NDEFRead>(card ? std::make_unique<kvo::model::CardDetail>(*card) : nullptr,
                                      Bytes(message.begin(), message.end()));
}

// A card whose fields render as the expected line "UID: 04A10BFF Type: A ...", with 106 and 212
// kbps for the two bitrates; technology 9 renders as "-".
kvo::model::CardDetail cardA(uint8_t technology = 0)
{
    kvo::model::CardDetail card;
    card.deviceId = "04A10BFF";
    card.technology = kvo::model::NfcBaseType(technology);
    card.protocol = kvo::model::NfcProtocolType(4);
    card.bitratePcdToPicc = kvo::model::NfcBitrate(0);
    card.bitratePiccToPcd = kvo::model::NfcBitrate(1);
    return card;
}

// A Text record whose language code is announced but missing: the text editor does not take it.
QByteArray unsupportedMessage()
{
    return QByteArray::fromHex("D1 01 01 54 05");
}

QString urlDump()
{
    const QByteArray url = kvo::apps::NDEF::urlAsNdefMessage(QStringLiteral("https://www.abc"));
    return QStringLiteral("NDEF record (hex): URL\n\n") + NDEFWidget::beautifyHex(url);
}

} // namespace

// The NDEF view: its four commands, the tag line and dump, the editor flows and the write limits
// with synthetic values; then end to end against the virtual board.
class tst_NDEFWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void commandHandled_data();
    void commandHandled();
    void tagRead_data();
    void tagRead();
    void beautifyHex_data();
    void beautifyHex();
    void editEmptyMessage();
    void copyOnlyWhenEditorCannotOpen();
    void cancelledEditorChangesNothing();
    void writeRefused_data();
    void writeRefused();

    void readUrlTagThenWriteAndReadBack();
    void writeLimitAndCancel();
    void pendingWriteSurvivesStopAndStart();
    void unplugShowsAbort();

private:
    // Delivers the command through the view's command bridge; its result once handled.
    std::optional<unsigned short> deliver(std::unique_ptr<KvoCommand> command);
    // Finds a child of the view by object name, cast to T; T defaults to QWidget for checks of
    // enabled state.
    template <typename T = QWidget> T *control(const char *name) { return child<T>(m_view, name); }
    void pressWithAnswers(const char *button, ModalAnswerer &answerer);
    // Starts a run against the board and waits for appStarted.
    [[nodiscard]] bool startRun();
    [[nodiscard]] bool stopRun();
    // The edited message becomes a URL record of the given size, through Copy && Edit of an
    // unsupported read message of that size.
    void setEditedBySize(int size);

    ViewFixture m_fixture;
    NDEFWidget *m_view = nullptr; // owned by the window
};

void tst_NDEFWidget::initTestCase()
{
    QVERIFY(m_fixture.setUp());
    m_fixture.setWindowSize({760, 420});
}

void tst_NDEFWidget::init()
{
    // The view opens in its stopped state; tests that need it running call appStarted or startRun.
    m_view = m_fixture.open<NDEFWidget>();
    QVERIFY(m_fixture.show());
}

void tst_NDEFWidget::cleanup()
{
    m_fixture.tearDown();
    // The board outlives the view, so its tags and external reader are reset before the next test.
    m_fixture.board().removeAllTags();
    m_fixture.board().setExternalReader(false);
}

std::optional<unsigned short> tst_NDEFWidget::deliver(std::unique_ptr<KvoCommand> command)
{
    // execute hands the command to the view and returns a future for its result.
    std::future<unsigned short> result = m_view->execute(std::move(command));
    // qWaitFor keeps the event loop running so the view can handle the command; with no result
    // after 5000 ms, the nullopt fails the caller's comparison.
    if (!QTest::qWaitFor(
            [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 5000))
        return std::nullopt;
    // get throws future_error when the promise is dropped unfilled, and that case also becomes
    // nullopt.
    try {
        return result.get();
    } catch (const std::future_error &) {
        return std::nullopt;
    }
}

void tst_NDEFWidget::pressWithAnswers(const char *button, ModalAnswerer &answerer)
{
    // A click on a disabled button does nothing in Qt, so the answerer would wait for dialogs that
    // never come; this check makes that failure explicit.
    QVERIFY(control(button)->isEnabled());
    control<QPushButton>(button)->click();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
}

void tst_NDEFWidget::commandHandled_data()
{
    QTest::addColumn<CommandMaker>("command");
    QTest::addColumn<QString>("userLabel");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("statusBar");

    // Status 0x012C, component SDK, system READER_EB, rendered through StatusCode's conversion to
    // QString.
    const QString failed = QStringLiteral("NDEF message write failed: %1. Please try again!")
                               .arg(QString(kvo::hip::StatusCode{0x012C, kvo::hip::StatusCodeComponent::SDK,
                                                                 kvo::hip::StatusCodeSystem::READER_EB}));
    // Rows hold factories because a unique_ptr cannot be copied into test data; the columns give
    // the user label's text, its tool tip and the status bar message, empty where none is
    // expected.
    QTest::newRow("tag removed") << CommandMaker([] { return std::make_unique<TagRemoved>(); })
                                 << "Please, place NFC device in the field!" << QString()
                                 << "Tag removed from the field!";
    QTest::newRow("written") << CommandMaker([] { return std::make_unique<TagWritten>(0); })
                             << "NDEF message written successfully!" << QString()
                             << "NDEF message written successfully!";
    // Rendered as the board's status, like a failed read.
    QTest::newRow("write failed") << CommandMaker([] { return std::make_unique<TagWritten>(0x012C); })
                                  << failed << failed << failed;
    // Shown only in the user label; tagInfo is cleared as well, which is checked below.
    QTest::newRow("multiple cards") << CommandMaker([] { return std::make_unique<MultipleCardsFound>(); })
                                    << "Multiple cards found in field, please provide only a single one"
                                    << QString() << QString();
    // A read shows the card line in the user label, with no tool tip and no status message.
    QTest::newRow("read") << CommandMaker([] { return readOf(cardA(), QByteArray::fromHex("D0 00 00")); })
                          << "UID: 04A10BFF Type: A Protocol: T4T PCD2PICC: 106 kbps PICC2PCD: 212 kbps"
                          << QString() << QString();
}

void tst_NDEFWidget::commandHandled()
{
    QFETCH(CommandMaker, command);
    QFETCH(QString, userLabel);
    QFETCH(QString, toolTip);
    QFETCH(QString, statusBar);

    m_view->appStarted();
    // The "earlier" values show whether each command clears or replaces the tool tip and tagInfo.
    m_fixture.statusBar()->clearMessage();
    control<QLabel>("userLabel")->setToolTip(QStringLiteral("earlier"));
    control<QTextEdit>("tagInfo")->setText(QStringLiteral("earlier"));
    // Every command is handled with result 0.
    QCOMPARE(deliver(command()), std::optional<unsigned short>(0));
    QCOMPARE(control<QLabel>("userLabel")->text(), userLabel);
    QCOMPARE(control<QLabel>("userLabel")->toolTip(), toolTip);
    QCOMPARE(m_fixture.statusBar()->currentMessage(), statusBar);
    if (QTest::currentDataTag() == QByteArray("multiple cards"))
        QCOMPARE(control<QTextEdit>("tagInfo")->toPlainText(), QString());
    // "written" and "write failed" both start with "writ", so both get the end-of-write checks.
    if (QString(QTest::currentDataTag()).startsWith(QStringLiteral("writ"))) {
        // A write result ends the write, whether one was pending or not.
        QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Write"));
        QVERIFY(control("editEditedButton")->isEnabled());
        QVERIFY(control("editOriginalButton")->isEnabled());
    }
}

void tst_NDEFWidget::tagRead_data()
{
    QTest::addColumn<std::optional<kvo::model::CardDetail>>("card");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("userLabel");
    QTest::addColumn<QString>("tagInfo");
    QTest::addColumn<QString>("originalTagData");
    QTest::addColumn<bool>("copyEnabled");

    const QByteArray url = kvo::apps::NDEF::urlAsNdefMessage(QStringLiteral("https://www.abc"));
    const QString line =
        QStringLiteral("UID: 04A10BFF Type: A Protocol: T4T PCD2PICC: 106 kbps PICC2PCD: 212 kbps");
    const QString earlier = QStringLiteral("earlier");
    // With a card, the label shows the card line; with no card, the label keeps "earlier" while
    // the message is still read and shown.
    QTest::newRow("URL tag") << std::optional(cardA()) << url << line << urlDump()
                             << QString::fromLatin1(url.toHex()) << true;
    QTest::newRow("unknown technology")
        << std::optional(cardA(9)) << url
        << QStringLiteral("UID: 04A10BFF Type: - Protocol: T4T PCD2PICC: 106 kbps "
                          "PICC2PCD: 212 kbps")
        << urlDump() << QString::fromLatin1(url.toHex()) << true;
    QTest::newRow("no card") << std::optional<kvo::model::CardDetail>() << url << earlier << urlDump()
                             << QString::fromLatin1(url.toHex()) << true;
    // In these three rows the message gives nothing to edit: originalTagData keeps "earlier" and
    // Copy && Edit is off. They cover no data, a two-byte message the view reports as a board
    // status, and the message the test names empty.
    QTest::newRow("no NDEF data") << std::optional(cardA()) << QByteArray() << line
                                  << "Tag contains no NDEF data!" << earlier << false;
    QTest::newRow("failed read") << std::optional(cardA()) << QByteArray::fromHex("01 02") << line
                                 << "Reader EB / SDK / No Rf Config Tag available. (0x102)" << earlier
                                 << false;
    QTest::newRow("empty message") << std::optional(cardA()) << QByteArray::fromHex("D0 00 00") << line
                                   << "Empty NDEF message" << earlier << false;
}

void tst_NDEFWidget::tagRead()
{
    QFETCH(std::optional<kvo::model::CardDetail>, card);
    QFETCH(QByteArray, message);
    QFETCH(QString, userLabel);
    QFETCH(QString, tagInfo);
    QFETCH(QString, originalTagData);
    QFETCH(bool, copyEnabled);

    m_view->appStarted();
    // Preset so each row shows whether the read replaces or keeps these fields.
    control<QLabel>("userLabel")->setText(QStringLiteral("earlier"));
    control<QLineEdit>("originalTagData")->setText(QStringLiteral("earlier"));
    QCOMPARE(deliver(readOf(card, message)), std::optional<unsigned short>(0));
    QCOMPARE(control<QLabel>("userLabel")->text(), userLabel);
    QCOMPARE(control<QTextEdit>("tagInfo")->toPlainText(), tagInfo);
    QCOMPARE(control<QLineEdit>("originalTagData")->text(), originalTagData);
    // When it is replaced, the field's cursor is back at its start.
    if (originalTagData != QLatin1String("earlier"))
        QCOMPARE(control<QLineEdit>("originalTagData")->cursorPosition(), 0);
    // Copy && Edit is enabled only in the rows that put a message into originalTagData.
    QCOMPARE(control("editOriginalButton")->isEnabled(), copyEnabled);
}

void tst_NDEFWidget::beautifyHex_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("dump");

    // The dump puts 8 bytes on a line: two hex digits and a space for each, then two spaces and
    // the bytes as characters between bars, with non-printable bytes as dots and byte D0 as the
    // character U+00D0. Empty input gives an empty string.
    QTest::newRow("empty") << QByteArray() << QString();
    // Three bytes fill 9 of the 24 hex columns, so 15 spaces of padding keep the bars aligned.
    QTest::newRow("empty message") << QByteArray::fromHex("D0 00 00")
                                   << QStringLiteral("d0 00 00 ") + QString(15, ' ') +
                                          QStringLiteral("  |\u00D0..|\n");
    QTest::newRow("one whole line") << QByteArray("ABCDEFGH") << "41 42 43 44 45 46 47 48   |ABCDEFGH|\n";
    QTest::newRow("two whole lines") << QByteArray("ABCDEFGH\x01\x7f"
                                                   "abcdef")
                                     << "41 42 43 44 45 46 47 48   |ABCDEFGH|\n"
                                        "01 7f 61 62 63 64 65 66   |..abcdef|\n";
    // One byte on the second line leaves 7 missing bytes of 3 columns each, hence 21 spaces.
    QTest::newRow("short second line")
        << QByteArray("ABCDEFGHI")
        << "41 42 43 44 45 46 47 48   |ABCDEFGH|\n49 " + QString(21, ' ') + "  |I|\n";
}

void tst_NDEFWidget::beautifyHex()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, dump);
    QCOMPARE(NDEFWidget::beautifyHex(data), dump);
}

// Edit on an empty edited message, answered Yes, opens the dialog on the empty message.
void tst_NDEFWidget::editEmptyMessage()
{
    m_view->appStarted();
    QVERIFY(!control("writeButton")->isEnabled());
    ModalAnswerer answerer;
    // Yes to the empty-editor question, then the editor is accepted unchanged.
    answerer.press(QDialogButtonBox::Yes).accept();
    pressWithAnswers("editEditedButton", answerer);
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("Open empty editor?"));
    QCOMPARE(answerer.seen()[0].text, QStringLiteral("No NDEF data. Open empty editor?"));
    QCOMPARE(answerer.seen()[1].className, QStringLiteral("NDEFEditorDialog"));
    // The accepted empty editor yields "d00000", and that message enables Write.
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), QStringLiteral("d00000"));
    QVERIFY(control("writeButton")->isEnabled());
}

// Copy && Edit on a message the editor cannot show: No to an empty editor, Yes to copying.
void tst_NDEFWidget::copyOnlyWhenEditorCannotOpen()
{
    m_view->appStarted();
    const QByteArray message = unsupportedMessage();
    // The unsupported message reads without error and enables Copy && Edit.
    QCOMPARE(deliver(readOf(cardA(), message)), std::optional<unsigned short>(0));
    QVERIFY(control("editOriginalButton")->isEnabled());
    ModalAnswerer answerer;
    // No to an empty editor, then Yes to copying the bytes unchanged.
    answerer.press(QDialogButtonBox::No).press(QDialogButtonBox::Yes);
    pressWithAnswers("editOriginalButton", answerer);
    QCOMPARE(answerer.seen()[0].text,
             QStringLiteral("Not an NDEF record or unsupported NDEF format!\n\nOpen empty editor?"));
    QCOMPARE(answerer.seen()[1].title, QStringLiteral("Copy only?"));
    QCOMPARE(answerer.seen()[1].text, QStringLiteral("Failed to open editor.\n\nCopy only?"));
    // The raw bytes are copied as hex, and Write accepts them although the editor could not show
    // them.
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), QString::fromLatin1(message.toHex()));
    QVERIFY(control("writeButton")->isEnabled());
}

void tst_NDEFWidget::cancelledEditorChangesNothing()
{
    m_view->appStarted();
    // A URL message is read first, so Copy && Edit opens the editor directly.
    QCOMPARE(deliver(readOf(cardA(), kvo::apps::NDEF::urlAsNdefMessage(QStringLiteral("http://x")))),
             std::optional<unsigned short>(0));
    ModalAnswerer answerer;
    answerer.reject();
    pressWithAnswers("editOriginalButton", answerer);
    QCOMPARE(answerer.seen().size(), 1); // no "Copy only?"
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), QString());
    QVERIFY(!control("writeButton")->isEnabled());
}

void tst_NDEFWidget::writeRefused_data()
{
    QTest::addColumn<int>("size"); // of the edited message; 0 for none
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");

    QTest::newRow("no message") << 0 << "No NDEF message"
                                << "There is no NDEF message to write. Edit the message first.";
    // 253 bytes is one over the 252-byte limit the dialog names.
    QTest::newRow("253 bytes")
        << 253 << "Message too long"
        << "The length of NDEF message to write is limited to 252 bytes in KVO7xxK MOX Config Tool";
}

// Nothing is armed; the write button keeps its text.
void tst_NDEFWidget::writeRefused()
{
    QFETCH(int, size);
    QFETCH(QString, title);
    QFETCH(QString, text);
    m_view->appStarted();
    // A size of 0 leaves the edited field empty.
    if (size)
        setEditedBySize(size);
    const QString userLabel = control<QLabel>("userLabel")->text();
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // The button's own slot: without a message the button is not even enabled.
    emit control<QPushButton>("writeButton")->pressed();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen()[0].title, title);
    QCOMPARE(answerer.seen()[0].text, text);
    // The button still reads Write, so no write was armed.
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Write"));
    QCOMPARE(control<QLabel>("userLabel")->text(), userLabel);
}

void tst_NDEFWidget::setEditedBySize(int size)
{
    ModalAnswerer answerer;
    // Editing an empty field first asks whether to open an empty editor; a later edit opens on the
    // current message.
    if (control<QLineEdit>("editedTagData")->text().isEmpty())
        answerer.press(QDialogButtonBox::Yes); // to an empty editor
    // A short URI record without prefix: 5 bytes before the address.
    answerer.then(enterUrl(QString(size - 5, 'u')));
    pressWithAnswers("editEditedButton", answerer);
    // Hex doubles the length: size 253 gives 248 'u' characters, 253 bytes and 506 hex characters.
    QCOMPARE(control<QLineEdit>("editedTagData")->text().size(), 2 * size);
}

bool tst_NDEFWidget::startRun()
{
    control<QPushButton>("startButton")->click();
    // qWaitFor runs the event loop until Stop is enabled or RUN_TIMEOUT_MS passes.
    return QTest::qWaitFor([this] { return control("stopButton")->isEnabled(); }, RUN_TIMEOUT_MS);
}

bool tst_NDEFWidget::stopRun()
{
    control<QPushButton>("stopButton")->click();
    return QTest::qWaitFor([this] { return control("startButton")->isEnabled(); }, RUN_TIMEOUT_MS);
}

void tst_NDEFWidget::readUrlTagThenWriteAndReadBack()
{
    QVERIFY(startRun());
    // Starting sets readerApplication in the project's polling settings to 4.
    QCOMPARE(m_fixture.project().appConfigPolling()->readerApplication, uint8_t(4));
    QCOMPARE(control<QLabel>("userLabel")->text(), QStringLiteral("Please, place NFC device in the field!"));
    QCOMPARE(m_fixture.statusBar()->currentMessage(), QStringLiteral("NDEF started"));
    // No busy cursor is left once the run is up.
    QVERIFY(!QGuiApplication::overrideCursor());

    kvo::vboard::VirtualTag tag;
    tag.ndef = Bytes();
    const QByteArray url = kvo::apps::NDEF::urlAsNdefMessage(QStringLiteral("https://www.abc"));
    tag.ndef = Bytes(url.begin(), url.end());
    // presentTag puts the tag in the field; the read arrives asynchronously, so the dump is
    // awaited.
    QVERIFY(m_fixture.board().presentTag(tag));
    QTRY_COMPARE_WITH_TIMEOUT(control<QTextEdit>("tagInfo")->toPlainText(), urlDump(), RUN_TIMEOUT_MS);
    // The board reports 106 kbps both ways, unlike cardA.
    QCOMPARE(control<QLabel>("userLabel")->text(),
             QStringLiteral("UID: 04A10BFF Type: A Protocol: T4T PCD2PICC: 106 kbps PICC2PCD: 106 kbps"));
    QCOMPARE(control<QLineEdit>("originalTagData")->text(), QString::fromLatin1(url.toHex()));
    QVERIFY(saveShot(m_view->window(), QStringLiteral("ndef-url-tag-read")));

    // Copy && Edit with a new address, then arm the write.
    ModalAnswerer answerer;
    answerer.then(enterUrl(QStringLiteral("example.org/new")));
    pressWithAnswers("editOriginalButton", answerer);
    const QByteArray written = kvo::apps::NDEF::createURINDEFMessage(0, QStringLiteral("example.org/new"));
    QCOMPARE(control<QLineEdit>("editedTagData")->text(), QString::fromLatin1(written.toHex()));
    // Write arms the write: the button reads Cancel until a result arrives.
    control<QPushButton>("writeButton")->click();
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Cancel"));

    // The board, polling on, finds the tag still in the field and writes it.
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>("userLabel")->text(),
                              QStringLiteral("NDEF message written successfully!"), RUN_TIMEOUT_MS);
    // The WRITE_NDEF record carries exactly the edited bytes.
    QCOMPARE(m_fixture.board().lastRecord(WRITE_NDEF), std::optional(Bytes(written.begin(), written.end())));
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Write"));
    // Taken away and held to the antenna again, the tag reads what was written.
    QVERIFY(m_fixture.board().removeTag(tag.uid));
    QVERIFY(m_fixture.board().presentTag(tag));
    QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>("originalTagData")->text(),
                              QString::fromLatin1(written.toHex()), RUN_TIMEOUT_MS);
    QVERIFY(stopRun());
    // After the stop, the NDEF controls are disabled and the user label is empty.
    QVERIFY(!control("ndefControls")->isEnabled());
    QCOMPARE(control<QLabel>("userLabel")->text(), QString());
}

void tst_NDEFWidget::writeLimitAndCancel()
{
    QVERIFY(startRun());
    // The largest message the view accepts for writing.
    setEditedBySize(NDEFWidget::MAX_WRITE_SIZE);
    control<QPushButton>("writeButton")->click();
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Cancel"));
    // Both edit buttons are locked while a write is armed, so the message cannot change under it.
    QVERIFY(!control("editEditedButton")->isEnabled());
    QVERIFY(!control("editOriginalButton")->isEnabled());
    QCOMPARE(control<QLabel>("userLabel")->text(),
             QStringLiteral("Please place NFC device in the field for write operation to complete!"));
    // The board receives a write record of exactly MAX_WRITE_SIZE bytes, so the limit itself is
    // allowed.
    QTRY_COMPARE_WITH_TIMEOUT(m_fixture.board().lastRecord(WRITE_NDEF).value_or(Bytes()).size(),
                              std::size_t(NDEFWidget::MAX_WRITE_SIZE), RUN_TIMEOUT_MS);

    // A second press cancels: the button reads Write again, editing is re-enabled, and the board
    // gets an empty WRITE_NDEF record.
    control<QPushButton>("writeButton")->click();
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Write"));
    QVERIFY(control("editEditedButton")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.board().lastRecord(WRITE_NDEF) == Bytes(), RUN_TIMEOUT_MS);
    QVERIFY(stopRun());
}

// A write still pending at the end of a run stays marked; its first press in the next run cancels.
void tst_NDEFWidget::pendingWriteSurvivesStopAndStart()
{
    QVERIFY(startRun());
    setEditedBySize(40);
    control<QPushButton>("writeButton")->click();
    QVERIFY(stopRun());
    // The stop keeps the armed state and only disables the button.
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Cancel"));
    QVERIFY(!control("writeButton")->isEnabled());

    // Cleared so that the empty record checked below comes from this run.
    m_fixture.board().clearTranscript();
    QVERIFY(startRun());
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Cancel"));
    QVERIFY(control("writeButton")->isEnabled());
    // The first press in the new run cancels the write and does not arm it again.
    control<QPushButton>("writeButton")->click();
    QCOMPARE(control<QPushButton>("writeButton")->text(), QStringLiteral("Write"));
    QTRY_VERIFY_WITH_TIMEOUT(m_fixture.board().lastRecord(WRITE_NDEF) == Bytes(), RUN_TIMEOUT_MS);
    QVERIFY(stopRun());
}

void tst_NDEFWidget::unplugShowsAbort()
{
    QVERIFY(startRun());
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // Losing the board ends the run with a ConnectionLost abort dialog.
    m_fixture.board().unplug();
    QTRY_VERIFY_WITH_TIMEOUT(control("startButton")->isEnabled(), RUN_TIMEOUT_MS);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen()[0].title, QStringLiteral("NDEF"));
    QCOMPARE(answerer.seen()[0].icon, QMessageBox::Critical);
    QCOMPARE(answerer.seen()[0].text,
             QString::fromUtf8(kvo::apps::HipAbortException(kvo::apps::HipAbortStatus::ConnectionLost,
                                                            kvo::hip::StatusCode::gui(kvo::hip::SUCCESS),
                                                            QString())
                                   .what()));
    // After the abort, Stop is disabled and Start is enabled.
    QVERIFY(!control("stopButton")->isEnabled());
    // The board is plugged back in here, because cleanup resets only its tags and external reader.
    QVERIFY(m_fixture.board().plug());
}

QTEST_MAIN(tst_NDEFWidget)
#include "tst_NDEFWidget.moc"
