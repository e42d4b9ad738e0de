/*
 * Exercises the record editor dialog. A combo box picks the record type and shows the matching
 * editor; setNDEFData loads a message and picks the type, and getNDEFData builds the message from
 * the shown editor only. A message the dialog refuses leaves it on the empty type and returns the
 * empty message. Pressing Ok validates the current editor; on an error a critical box opens over
 * the dialog, and the dialog stays open. Further tests check that the dialog widens, up to the
 * screen's width, so that loaded or typed texts fit without scrolling; modal dialogs are answered
 * by a ModalAnswerer set up before exec.
 */
#include "NDEFFixtures.h"
#include "support/ModalAnswerer.h"
#include "support/Screenshots.h"

#include "apps/NDEF.h"
#include "ui/ndef/NDEFEditorDialog.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <memory>

using kvo::apps::NDEF;

class tst_NDEFEditorDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void newDialogAcceptsEmpty();
    void setNDEFData_data();
    void setNDEFData();
    void hiddenEditorsKeepContents();
    void onlyCurrentEditorCounts();
    void invalidKeepsOpen_data();
    void invalidKeepsOpen();
    void cancelRejects();
    void opensWideEnoughForTexts_data();
    void opensWideEnoughForTexts();
    void growsForTextsWhileOpen_data();
    void growsForTextsWhileOpen();
    void screenshots_data();
    void screenshots();

private:
    // The combo index matches the NDEF type enumeration, so tests set it with values such as
    // NDEF::Text and NDEF::URL.
    QComboBox *messageType() const { return control<QComboBox>(*m_dialog, "messageType"); }
    // Object names of the editors that show when the dialog does.
    QStringList shownEditors() const;
    // Uses setText, which emits textChanged but not textEdited, and needs no focus or key events.
    void type(const char *lineEdit, const QString &text)
    {
        control<QLineEdit>(*m_dialog, lineEdit)->setText(text);
    }

    std::unique_ptr<NDEFEditorDialog> m_dialog;
};

namespace {

// Two messages the dialog takes; URL_ABC is also the starting state that a refused message must
// clear.
const QByteArray TEXT_HI = hex("D1010554 02656E 4869");
const QByteArray URL_ABC = hex("D101045503616263");

} // namespace

QStringList tst_NDEFEditorDialog::shownEditors() const
{
    QStringList names;
    // isVisibleTo is true when the editor would be visible once the dialog shows, so this works on
    // a dialog that was never shown. The names follow the combo order after "Empty".
    for (const char *name : {"textRTD", "emailRTD", "phoneRTD", "urlRTD", "vCardRTD"}) {
        if (control<QWidget>(*m_dialog, name)->isVisibleTo(m_dialog.get()))
            names.append(QString::fromLatin1(name));
    }
    return names;
}

void tst_NDEFEditorDialog::initTestCase()
{
    // Runs once, before any dialog is made, so every test reads the isolated settings.
    isolateSettings();
}

void tst_NDEFEditorDialog::init()
{
    m_dialog = std::make_unique<NDEFEditorDialog>();
}

void tst_NDEFEditorDialog::newDialogAcceptsEmpty()
{
    QCOMPARE(m_dialog->windowTitle(), "NDEF Record Editor");
    // Expects no help button in the title bar, six types in this order, Empty selected and no
    // editor shown.
    QVERIFY(!m_dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QStringList items;
    for (int i = 0; i < messageType()->count(); ++i)
        items.append(messageType()->itemText(i));
    QCOMPARE(items, (QStringList{"Empty", "Text", "E-mail", "Phone", "URL", "vCard"}));
    QCOMPARE(messageType()->currentIndex(), 0);
    QCOMPARE(shownEditors(), QStringList());

    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    // Ok on the empty type passes validation, so exec returns Accepted and the answerer records no
    // errors.
    QCOMPARE(m_dialog->exec(), int(QDialog::Accepted));
    QVERIFY(answerer.errors().isEmpty());
    QCOMPARE(spaced(m_dialog->getNDEFData()), spaced(hex("D00000")));
}

void tst_NDEFEditorDialog::setNDEFData_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("editor");

    QTest::newRow("empty message") << hex("D00000") << true << 0 << "";
    QTest::newRow("text") << TEXT_HI << true << 1 << "textRTD";
    // Kept away from the URL editor, which would write it back without "mailto:".
    QTest::newRow("e-mail (mailto code)")
        << NDEF::createURINDEFMessage(6, "me?subject=Q%26A&body=") << true << 2 << "emailRTD";
    QTest::newRow("phone") << NDEF::createPhoneNDEFMessage("+123") << true << 3 << "phoneRTD";
    QTest::newRow("URL, listed prefix") << URL_ABC << true << 4 << "urlRTD";
    QTest::newRow("URL, no prefix") << NDEF::createURINDEFMessage(0, "x:y") << true << 4 << "urlRTD";
    QTest::newRow("vCard") << hex("D20A02") + "text/vcard" + "AB" << true << 5 << "vCardRTD";
    // The last four rows are refused: setNDEFData returns false, the type falls back to Empty and
    // no editor shows.
    QTest::newRow("malformed") << hex("D101095503") << false << 0 << "";
    QTest::newRow("not recognised") << hex("D10102550E61") << false << 0 << "";
    QTest::newRow("text its editor refuses") << hex("D1010154 05") << false << 0 << "";
    QTest::newRow("too short") << hex("D000") << false << 0 << "";
}

void tst_NDEFEditorDialog::setNDEFData()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, taken);
    QFETCH(int, index);
    QFETCH(QString, editor);

    QVERIFY(m_dialog->setNDEFData(URL_ABC)); // a refused message must not leave this shown
    // Messages under three bytes are expected to log this warning. ignoreMessage also fails the
    // test if the warning never appears.
    if (message.size() < 3)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid NDEF message size"));
    QCOMPARE(m_dialog->setNDEFData(message), taken);
    QCOMPARE(messageType()->currentIndex(), index);
    QCOMPARE(shownEditors(), editor.isEmpty() ? QStringList() : QStringList{editor});
    // A message that is taken comes back byte for byte; a refused one leaves the empty message.
    QCOMPARE(spaced(m_dialog->getNDEFData()), spaced(taken ? message : NDEF::getEmptyNDEFMessage()));
}

void tst_NDEFEditorDialog::hiddenEditorsKeepContents()
{
    messageType()->setCurrentIndex(NDEF::Text);
    QCOMPARE(shownEditors(), QStringList{"textRTD"});
    type("textEntered", "kept");
    messageType()->setCurrentIndex(NDEF::URL);
    QCOMPARE(shownEditors(), QStringList{"urlRTD"});
    type("urlAddr", "abc");
    messageType()->setCurrentIndex(NDEF::Text);

    QCOMPARE(shownEditors(), QStringList{"textRTD"});
    QCOMPARE(control<QLineEdit>(*m_dialog, "textEntered")->text(), "kept");
    // Each call encodes only the editor shown now, so the same dialog returns the text message or
    // the URL message depending on the chosen type.
    QCOMPARE(spaced(m_dialog->getNDEFData()), spaced(hex("D1010754 02656E 6B657074")));
    messageType()->setCurrentIndex(NDEF::URL);
    QCOMPARE(spaced(m_dialog->getNDEFData()), spaced(hex("D101045500616263")));
}

void tst_NDEFEditorDialog::onlyCurrentEditorCounts()
{
    QVERIFY(m_dialog->setNDEFData(TEXT_HI));
    // The loaded text record is dropped: the result comes from the vCard editor alone, with
    // nothing entered in it.
    messageType()->setCurrentIndex(NDEF::VCard);

    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok);
    QCOMPARE(m_dialog->exec(), int(QDialog::Accepted));
    QCOMPARE(spaced(m_dialog->getNDEFData()), spaced(hex("D20A00") + "text/vcard"));
}

void tst_NDEFEditorDialog::invalidKeepsOpen_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("lineEdit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("why");
    // 248 characters give a 251-byte message, one over the 250-byte limit that the error states.
    QTest::newRow("text too long")
        << int(NDEF::Text) << "textEntered" << QString(248, 'a')
        << "NDEF message too long: 251 bytes.\n\nMust be less or equal to 250 total bytes, "
           "please shorten the message!";
    QTest::newRow("URL without address") << int(NDEF::URL) << "urlAddr"
                                         << ""
                                         << "URL address must not be empty!";
    QTest::newRow("phone without number") << int(NDEF::Phone) << "phoneNumber"
                                          << ""
                                          << "Phone number must not be emepty!";
}

void tst_NDEFEditorDialog::invalidKeepsOpen()
{
    QFETCH(int, index);
    QFETCH(QString, lineEdit);
    QFETCH(QString, typed);
    QFETCH(QString, why);

    messageType()->setCurrentIndex(index);
    type(qPrintable(lineEdit), typed);
    bool stillOpen = false;
    ModalAnswerer answerer;
    // The first Ok goes to the dialog and the second closes the error box. The callback gets the
    // next modal, which must be the dialog itself, still open, and rejects it so that exec
    // returns.
    answerer.press(QDialogButtonBox::Ok).press(QDialogButtonBox::Ok).then([&stillOpen, this](QWidget *modal) {
        stillOpen = modal == m_dialog.get();
        m_dialog->reject();
    });

    QCOMPARE(m_dialog->exec(), int(QDialog::Rejected));
    QVERIFY(answerer.done());
    QVERIFY(answerer.errors().isEmpty());
    QVERIFY(stillOpen);
    // Entry 1 of the modals seen is the error box: it must be critical, carry this title and
    // reason, and have the dialog as parent. The chosen type and the typed text must survive.
    const SeenModal &box = answerer.seen().at(1);
    QCOMPARE(box.title, "Edited value not correct!");
    QCOMPARE(box.text, why);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_dialog.get()));
    QCOMPARE(messageType()->currentIndex(), index);
    QCOMPARE(control<QLineEdit>(*m_dialog, qPrintable(lineEdit))->text(), typed);
}

void tst_NDEFEditorDialog::cancelRejects()
{
    QVERIFY(m_dialog->setNDEFData(TEXT_HI));
    type("textEntered", "changed");
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Cancel);
    // Cancel ends exec with Rejected even after an edit, and no error box is involved.
    QCOMPARE(m_dialog->exec(), int(QDialog::Rejected));
    QVERIFY(answerer.errors().isEmpty());
}

namespace {

// Whether the line edit shows its whole text: from its end to its start the cursor moves by the
// text's full advance, which it does not when the text has to scroll.
bool showsWholeText(QLineEdit *edit)
{
    edit->setCursorPosition(int(edit->text().size()));
    // Repainting after each cursor move lets the line edit update its scroll offset before the
    // cursor rectangle is read.
    edit->repaint();
    const int end = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    edit->setCursorPosition(0);
    edit->repaint();
    const int start = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    // A 300-pixel text that fits gives a distance of about 300 and passes; scrolled in a 200-pixel
    // field, the distance is near 200 and fails. The minus one allows one pixel of rounding.
    return end - start >= edit->fontMetrics().horizontalAdvance(edit->text()) - 1;
}

const QString LONG_URL = QStringLiteral(
    "https://www.example.org/products/readers/evaluation-kits/documentation/latest/index.html");

} // namespace

void tst_NDEFEditorDialog::opensWideEnoughForTexts_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("long URL") << NDEF::urlAsNdefMessage(LONG_URL) << QStringList{"urlAddr", "fullUrl"};
    const QByteArray text = "A text record long enough to need more than the dialog's first width";
    // The byte built as 3 + text.size() counts the three bytes from hex("02656E") plus the text: 3
    // + 68 = 71. It is one char, so the text must stay short enough to fit in one byte.
    QTest::newRow("long text") << hex("D101") + char(3 + text.size()) + "T" + hex("02656E") + text
                               << QStringList{"textEntered"};
    QTest::newRow("long e-mail") << NDEF::createEmailNDEFMessage(
                                        {{"mailto", "evaluation.kit.support.team@example.org"},
                                         {"subject",
                                          "Questions about the antenna matching of the evaluation board"}})
                                 << QStringList{"emailAddress", "emailSubject"};
}

// The dialog opens wide enough for the fields of the loaded record to show their texts whole.
void tst_NDEFEditorDialog::opensWideEnoughForTexts()
{
    QFETCH(QByteArray, message);
    QFETCH(QStringList, fields);
    auto *parent = new QWidget;
    // The parent is shown at 800 by 600 so the dialog opens over a real window. The unique_ptr
    // deletes the parent, and the dialog with it.
    parent->resize(800, 600);
    parent->show();
    const std::unique_ptr<QWidget> owner(parent);
    NDEFEditorDialog *dialog = new NDEFEditorDialog(parent);
    QVERIFY(dialog->setNDEFData(message));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    for (const QString &field : fields) {
        auto *edit = control<QLineEdit>(*dialog, qPrintable(field));
        // An empty field would pass showsWholeText trivially, so each field must hold text.
        QVERIFY2(!edit->text().isEmpty(), qPrintable(field));
        QVERIFY2(showsWholeText(edit), qPrintable(field + QStringLiteral(": ") + edit->text()));
    }
    // Still placed over its parent.
    QVERIFY(dialog->frameGeometry().intersects(parent->frameGeometry()));

    // A text no screen holds: the dialog stops at the screen's width, and the field scrolls.
    dialog->hide();
    // The dialog is hidden and then shown again, so it opens anew with the URL repeated 40 times.
    QVERIFY(dialog->setNDEFData(NDEF::urlAsNdefMessage(LONG_URL.repeated(40))));
    dialog->show();
    QVERIFY(dialog->width() <= dialog->screen()->availableGeometry().width());
}

void tst_NDEFEditorDialog::growsForTextsWhileOpen_data()
{
    QTest::addColumn<QByteArray>("message"); // loaded before the dialog opens on Text
    QTest::addColumn<int>("chosen");         // the type then chosen in the list
    QTest::addColumn<QString>("typed");      // "field=text" typed into the chosen editor, or empty
    QTest::addColumn<QStringList>("fields"); // those that must show their texts whole
    const QString longText = QStringLiteral("A text typed long after the dialog opened at its first width");
    QTest::newRow("URL editor holding a long URL") << NDEF::urlAsNdefMessage(LONG_URL) << int(NDEF::URL)
                                                   << QString() << QStringList{"urlAddr", "fullUrl"};
    QTest::newRow("long URL typed") << TEXT_HI << int(NDEF::URL) << QStringLiteral("urlAddr=") + LONG_URL
                                    << QStringList{"urlAddr", "fullUrl"};
    QTest::newRow("long text typed") << TEXT_HI << int(NDEF::Text)
                                     << QStringLiteral("textEntered=") + longText
                                     << QStringList{"textEntered"};
    QTest::newRow("long language code typed")
        << TEXT_HI << int(NDEF::Text) << QStringLiteral("languageCode=x-private-use-language-tag-31")
        << QStringList{"languageCode"};
}

// While the dialog is open, choosing another record type or typing into a field widens it so
// that the fields of the shown editor show their texts whole.
void tst_NDEFEditorDialog::growsForTextsWhileOpen()
{
    QFETCH(QByteArray, message);
    QFETCH(int, chosen);
    QFETCH(QString, typed);
    QFETCH(QStringList, fields);
    // Returns a field's line edit by name, taking the inner line edit of an editable combo box;
    // null when the field is neither.
    const auto lineEdit = [this](const QString &name) {
        QWidget *field = control<QWidget>(*m_dialog, qPrintable(name));
        auto *combo = qobject_cast<QComboBox *>(field);
        return combo ? combo->lineEdit() : qobject_cast<QLineEdit *>(field);
    };
    QVERIFY(m_dialog->setNDEFData(message));
    // Opens on the Text editor whatever the message, so choosing the type below is a change while
    // open. The opening width is kept for the failure text.
    m_dialog->showEditor(NDEF::Text);
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    const int opened = m_dialog->width();

    messageType()->setCurrentIndex(chosen);
    if (!typed.isEmpty()) {
        // The part before the first '=' names the field, and the part after it is typed. Section 1
        // stops at a second '=', so typed texts must not contain one.
        QLineEdit *edit = lineEdit(typed.section(QLatin1Char('='), 0, 0));
        QVERIFY(edit);
        // Selecting all first makes the keys replace the field's current text.
        edit->selectAll();
        QTest::keyClicks(edit, typed.section(QLatin1Char('='), 1));
    }
    for (const QString &field : fields) {
        QLineEdit *edit = lineEdit(field);
        QVERIFY2(edit, qPrintable(field));
        QVERIFY2(!edit->text().isEmpty(), qPrintable(field));
        // Awaited because the dialog widens through events after the change.
        QTRY_VERIFY2(showsWholeText(edit),
                     qPrintable(QStringLiteral("%1: %2 in %3 pixels of a %4 pixel dialog, opened at %5")
                                    .arg(field, edit->text())
                                    .arg(edit->width())
                                    .arg(m_dialog->width())
                                    .arg(opened)));
        QVERIFY2(m_dialog->rect().contains(QRect(edit->mapTo(m_dialog.get(), QPoint()), edit->size())),
                 qPrintable(field + QStringLiteral(" reaches outside the dialog")));
    }
    // The grown frame must still fit inside the screen's available area.
    QVERIFY(m_dialog->screen()->availableGeometry().contains(m_dialog->frameGeometry()));
    // The data tag, with spaces turned into dashes, names the picture.
    QVERIFY(saveShot(
        m_dialog.get(),
        QStringLiteral("NDEFEditorDialog-grown-") +
            QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
}

void tst_NDEFEditorDialog::screenshots_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::newRow("empty") << NDEF::getEmptyNDEFMessage();
    QTest::newRow("text") << hex("D1011354 02656E") + "Hello from a tag";
    QTest::newRow("e-mail") << NDEF::createEmailNDEFMessage(
        {{"mailto", "lab@example.org"}, {"subject", "Q&A"}, {"body", "First line\nSecond line"}});
    QTest::newRow("phone") << NDEF::createPhoneNDEFMessage("+49 30 1234567");
    QTest::newRow("url") << NDEF::urlAsNdefMessage("https://www.example.org/reader");
    QTest::newRow("vcard") << NDEF::createMediaNDEFMessage(
        "text/vcard", "BEGIN:VCARD\nVERSION:3.0\nFN:Ada Example\nTEL:+49301234567\nEND:VCARD\n");
}

// Set KVO_SHOTS to a folder to keep the pictures, one per record type.
void tst_NDEFEditorDialog::screenshots()
{
    QFETCH(QByteArray, message);
    QVERIFY(m_dialog->setNDEFData(message));
    m_dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_dialog.get()));
    // Rendered and checked even when no folder is set, so a failed render still fails the test.
    const QPixmap picture = m_dialog->grab();
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("KVO_SHOTS");
    if (!folder.isEmpty()) {
        // mkpath creates the folder and any missing parents, and succeeds when the folder already
        // exists.
        QVERIFY(QDir().mkpath(folder));
        const QString name =
            QStringLiteral("NDEFEditorDialog-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(picture.save(QDir(folder).filePath(name)));
    }
}

QTEST_MAIN(tst_NDEFEditorDialog)
#include "tst_NDEFEditorDialog.moc"
