/*
 * Tests the vCard editor's file loading with an injected file chooser, while ModalAnswerer answers
 * any message box. init gives every row an editor already holding BEFORE, so a failed load can be
 * seen to keep it. load places a regular file, a FIFO, a folder or nothing at a path in the
 * temporary folder, and checks that the chooser was asked once, the box's title, text, icon and
 * parent, and whether the shown card and getData took the file or kept BEFORE. cleanup removes the
 * last-used-folder setting between rows. Other tests check the chooser's arguments and that card
 * text is shown as plain text.
 */
#include "NDEFFixtures.h"
#include "support/ModalAnswerer.h"

#include "apps/NDEF.h"
#include "config/settingskeys.h"
#include "ui/ndef/NDEFVCardWidget.h"

#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextEdit>

#include <sys/stat.h>

#include <memory>

using kvo::ui::NDEFVCardWidget;

class tst_NDEFVCardWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void load_data();
    void load();
    void fileDialogArguments();
    void shownAsPlainText();

private:
    // Makes the editor "choose" `path`, or cancel with an empty one.
    void choose(const QString &path);
    QString shown() const { return control<QTextEdit>(*m_editor, "vCardData")->toPlainText(); }

    // One folder for the whole test case; load gives every row its own name inside it.
    QTemporaryDir m_dir;
    std::unique_ptr<NDEFVCardWidget> m_editor;
    int m_chosen = 0; // how often the file chooser was asked
};

namespace {

// 12 + 10 + 10 = 32 bytes, written as the length byte 0x20 in "kept".
const QByteArray BEFORE = "BEGIN:VCARD\nFN:Before\nEND:VCARD\n";

} // namespace

void tst_NDEFVCardWidget::initTestCase()
{
    isolateSettings();
    QVERIFY(m_dir.isValid());
}

void tst_NDEFVCardWidget::init()
{
    m_editor = std::make_unique<NDEFVCardWidget>();
    m_chosen = 0;
    // Every row starts from a loaded card, so failures can be checked against BEFORE.
    QVERIFY(m_editor->setData(kvo::apps::NDEF::createMediaNDEFMessage("text/vcard", BEFORE)));
}

void tst_NDEFVCardWidget::cleanup()
{
    // Removes the folder that fileDialogArguments stores, so rows do not inherit it.
    QSettings().remove(kvo::config::LAST_USED_DIRECTORY_KEY);
}

void tst_NDEFVCardWidget::choose(const QString &path)
{
    // Ignores the caption, folder and filter, counts the call and returns the set path; an empty
    // path acts as a cancel.
    m_editor->setFileChooser([this, path](QWidget *, const QString &, const QString &, const QString &) {
        ++m_chosen;
        return path;
    });
}

void tst_NDEFVCardWidget::load_data()
{
    QTest::addColumn<QString>("kind");      // what stands at the chosen path
    QTest::addColumn<int>("size");          // bytes of a regular file
    QTest::addColumn<QString>("title");     // of the box shown, empty for none
    QTest::addColumn<QString>("reason");    // the text's second paragraph, if any
    QTest::addColumn<QByteArray>("header"); // of getData() afterwards, before "text/vcard"

    // The "64 KiB" row expects a 65536-byte card (length 00 01 00 00), so loading accepts exactly
    // this many bytes.
    const int cap = int(NDEFVCardWidget::MAX_FILE_SIZE);
    const QByteArray kept = hex("D20A20"); // the 32 bytes loaded before
    QTest::newRow("cancelled") << "cancel" << 0 << ""
                               << "" << kept;
    // 300 = 0x12C needs the four-byte length, so the header starts with C2.
    QTest::newRow("300 bytes") << "file" << 300 << ""
                               << "" << hex("C20A0000012C");
    QTest::newRow("64 KiB") << "file" << cap << ""
                            << "" << hex("C20A00010000");
    QTest::newRow("empty file") << "file" << 0 << "Failed to read vCard file!"
                                << "" << kept;
    // One byte over the cap is refused, and the box gives the reason in a second paragraph.
    QTest::newRow("over 64 KiB") << "file" << cap + 1 << "Failed to read vCard file!"
                                 << "The file is larger than 64 KiB." << kept;
    QTest::newRow("missing") << "missing" << 0 << "Failed to open vCard file!"
                             << "" << kept;
    // A FIFO and a folder are both turned away at the open step, with the same reason.
    QTest::newRow("FIFO") << "fifo" << 0 << "Failed to open vCard file!"
                          << "It is not a regular file." << kept;
    QTest::newRow("folder") << "folder" << 0 << "Failed to open vCard file!"
                            << "It is not a regular file." << kept;
}

void tst_NDEFVCardWidget::load()
{
    QFETCH(QString, kind);
    QFETCH(int, size);
    QFETCH(QString, title);
    QFETCH(QString, reason);
    QFETCH(QByteArray, header);

    // The data tag with spaces replaced names the path, so the rows do not collide in the shared
    // folder.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    QByteArray content;
    if (kind == "file") {
        // Pads with 'x' up to size and truncates when size is below 12, so a size of 0 writes an
        // empty file.
        content = QByteArray("BEGIN:VCARD\n").leftJustified(size, 'x', true);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), qint64(size));
    } else if (kind == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    }
    // A cancel returns an empty path, so no box is shown and the card is kept.
    choose(kind == "cancel" ? QString() : path);

    ModalAnswerer answerer;
    // OK is pressed only when a box is expected.
    if (!title.isEmpty())
        answerer.press(QDialogButtonBox::Ok);
    m_editor->loadVCardFile();

    QCOMPARE(m_chosen, 1);
    QVERIFY2(answerer.done(), "no box was shown");
    QVERIFY(answerer.errors().isEmpty());
    if (!title.isEmpty()) {
        const SeenModal &box = answerer.seen().at(0);
        QCOMPARE(box.title, title);
        // The first paragraph is the title without its last character, then ": <path>!", e.g.
        // "Failed to open vCard file: <path>!".
        const QString first = title.chopped(1) + QStringLiteral(": %1!").arg(path);
        QCOMPARE(box.text, reason.isEmpty() ? first : first + "\n\n" + reason);
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_editor.get()));
    }

    // Only a regular file that raised no box replaces the card.
    const bool loaded = kind == "file" && title.isEmpty();
    const QByteArray vCard = loaded ? content : BEFORE;
    QCOMPARE(shown(), QString::fromUtf8(vCard));
    // The expected record is the row's header, then the media type, then the card bytes.
    QCOMPARE(spaced(m_editor->getData()), spaced(header + "text/vcard" + vCard));
}

void tst_NDEFVCardWidget::fileDialogArguments()
{
    const QString folder = m_dir.path();
    // The chooser must be offered this stored folder as its start.
    QSettings().setValue(kvo::config::LAST_USED_DIRECTORY_KEY, folder);
    QStringList asked;
    QWidget *parent = nullptr;
    m_editor->setFileChooser(
        [&](QWidget *p, const QString &caption, const QString &dir, const QString &filter) {
            parent = p;
            asked = {caption, dir, filter};
            return QString();
        });

    // The dialog opens as the mouse button goes down, before any click.
    QTest::mousePress(control<QPushButton>(*m_editor, "loadVCard"), Qt::LeftButton);
    // The caption, the stored folder and the filter must reach the chooser unchanged.
    QCOMPARE(asked, (QStringList{"Open vCard file", folder, "vCard files (*.vcf *.vcard)"}));
    QCOMPARE(parent, static_cast<QWidget *>(m_editor.get()));
    QTest::mouseRelease(control<QPushButton>(*m_editor, "loadVCard"), Qt::LeftButton);
    // A cancelled choice leaves the stored folder as it was.
    QCOMPARE(QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString(), folder);
}

void tst_NDEFVCardWidget::shownAsPlainText()
{
    // The markup is set as card data, and the editor must show it character for character rather
    // than render it as rich text.
    const QByteArray markup = "<b>bold</b><img src=\"file:///etc/passwd\">";
    QVERIFY(m_editor->setData(kvo::apps::NDEF::createMediaNDEFMessage("text/vcard", markup)));
    QCOMPARE(shown(), QString::fromUtf8(markup));
}

QTEST_MAIN(tst_NDEFVCardWidget)
#include "tst_NDEFVCardWidget.moc"
