#include "ProjectFixtures.h"
#include "app/ProjectFiles.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/CardModeSetting.h"
#include "model/JsonEdits.h"
#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "support/DiskFault.h"
#include "support/ModalAnswerer.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <tuple>

using kvo::model::AppModel;
using kvo::model::KvoConfig;

namespace {

// Stands in for the main window: a parent for the boxes, the "Recent Files" menu and the current
// file; it records the configurations it was asked to bind. The C files are written as asked.
class StandInWindow : public QMainWindow, public kvo::ui::ProjectFiles::Window
{
public:
    QMainWindow &mainWindow() override { return *this; }
    QMenu &recentFilesMenu() override { return menu; }
    QString currentFile() const override { return file; }
    void setCurrentFile(const QString &current) override { file = current; }
    // Records the configuration the model holds whenever ProjectFiles asks the window to bind it.
    void updateUiModel() override { bound.append(AppModel::instance()->configuration()); }
    void updateWindowTitle() override {}
    // Records each folder asked for and hands back exportError; the result is true exactly when
    // that text is set.
    bool exportCFiles(const QString &folder, QString &errorText) override
    {
        exportedTo.append(folder);
        errorText = exportError;
        return !exportError.isEmpty();
    }
    // The title the window shows for what is current now.
    QString shownTitle() const { return kvo::ui::ProjectFiles::windowTitle(file); }

    QMenu menu;
    QString file;
    QList<const KvoConfig *> bound;
    QStringList exportedTo;
    QString exportError; // empty: the export succeeds
};

// Has the answerer press OK in a failed save's box, keeping the reason the box gives.
void answerSaveError(ModalAnswerer &answerer, QString &reason)
{
    // The handler keeps the box's informative text in reason, which is held by reference and so
    // must outlive the answerer's run.
    answerer.then([&reason](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        reason = box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });
}

} // namespace

// The project files against a stand-in window: open, drop, recent files, save and save as with
// the unsaved-data question, loading a default project, and the DAT export with the metadata.
class tst_ProjectFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void recentFilesFromStoredValue_data();
    void recentFilesFromStoredValue();
    void addToFileList_data();
    void addToFileList();
    void recentMenuFollowsSession();
    void recentEntryAsksFirst_data();
    void recentEntryAsksFirst();
    void openThroughDialog_data();
    void openThroughDialog();
    void saveAsNames_data();
    void saveAsNames();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void readOnlyFolderSaveExplains();
    void specialFileSaveExplains();
    void unsavedQuestion();
    void saveAllGoesOnOnlyWhenWritten_data();
    void saveAllGoesOnOnlyWhenWritten();
    void loadFailureKeepsOpenProject_data();
    void loadFailureKeepsOpenProject();
    void loadWarningFitsScreen_data();
    void loadWarningFitsScreen();
    void loadDefault_data();
    void loadDefault();
    void dragEnter_data();
    void dragEnter();
    void metaData_data();
    void metaData();
    void exportDat_data();
    void exportDat();
    void exportC_data();
    void exportC();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    // The stored value is one string with paths separated by ';', under the directory key with the
    // line's suffix.
    QStringList storedRecentFiles() const
    {
        return QSettings()
            .value(kvo::config::LAST_USED_FILELIST_KEY + QStringLiteral("MOX"))
            .toString()
            .split(';');
    }
    // Sets the mark that makes ProjectFiles ask about unsaved data.
    void markEdited() const { AppModel::instance()->configuration()->setUpdated(true); }
    // What the window's action of that name runs.
    void trigger(const QString &action);
    // Builds the drop as a single local-file URL.
    void drop(const QString &file);

    // A new folder each test, so files from earlier tests never reach the recent list.
    std::unique_ptr<QTemporaryDir> m_dir;
    DialogScript m_dialogs;
    // The window lives for the whole run; init clears its fields instead of replacing it.
    StandInWindow m_window;
    std::unique_ptr<kvo::ui::ProjectFiles> m_files;
};

void tst_ProjectFiles::trigger(const QString &action)
{
    // The names are those of the window's actions; Save As's result is dropped, as a menu action
    // would drop it.
    if (action == "actionLoad")
        m_files->open();
    else if (action == "actionSave")
        m_files->save();
    else if (action == "actionSaveAs")
        std::ignore = m_files->saveAs();
    else
        QFAIL(qPrintable("no action " + action));
}

void tst_ProjectFiles::drop(const QString &file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    m_files->drop(data);
}

void tst_ProjectFiles::initTestCase()
{
    // Keeps the settings the tests write apart from the user's.
    isolateSettings();
    // Otherwise hiding the window or closing the last box could end the application while tests
    // still run.
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_ProjectFiles::init()
{
    // Each test starts with no recent files and no last directory.
    QSettings().clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = DialogScript();

    // The line's generic default project, as a window starts with it.
    QVERIFY(AppModel::instance()->loadDefaultConfiguration(QString()));
    m_window.file.clear();
    m_window.bound.clear();
    m_window.exportedTo.clear();
    m_window.exportError.clear();
    // Built after the model and the window are reset; file dialogs go to the script, and the fixed
    // clock gives the export time in the metadata.
    m_files = std::make_unique<kvo::ui::ProjectFiles>(m_window);
    m_files->setDialogRunner(m_dialogs.runner());
    m_files->setClock([] { return EXPORT_TIME; });
    // Builds the recent menu from the cleared settings, so it starts empty.
    m_files->setFileListMenuEntries();
}

void tst_ProjectFiles::cleanup()
{
    // ProjectFiles goes before its folder, which QTemporaryDir removes.
    m_files.reset();
    m_dir.reset();
}

void tst_ProjectFiles::recentFilesFromStoredValue_data()
{
    QTest::addColumn<QString>("stored"); // "<d>" stands for the test's folder
    QTest::addColumn<QStringList>("shown");
    // Empty parts are skipped and missing files are hidden, the stored order being kept.
    QTest::newRow("empty part between two")
        << "<d>/a.vltmox;;<d>/b.vltmox" << QStringList{"a.vltmox", "b.vltmox"};
    QTest::newRow("separator alone") << ";" << QStringList();
    QTest::newRow("nothing stored") << "" << QStringList();
    QTest::newRow("missing file hidden")
        << "<d>/b.vltmox;<d>/gone.vltmox;<d>/a.vltmox" << QStringList{"b.vltmox", "a.vltmox"};
}

void tst_ProjectFiles::recentFilesFromStoredValue()
{
    QFETCH(QString, stored);
    QFETCH(QStringList, shown);
    QVERIFY(writeFile(path("a.vltmox"), "{}"));
    QVERIFY(writeFile(path("b.vltmox"), "{}"));
    // The files are written first because missing ones never show.
    stored.replace("<d>", m_dir->path());
    for (QString &file : shown)
        file = path(file);
    QSettings().setValue(kvo::config::LAST_USED_FILELIST_KEY + QStringLiteral("MOX"), stored);

    // fileList reads the stored value directly; the menu gets one entry per shown file and is
    // disabled when there are none.
    QCOMPARE(kvo::ui::ProjectFiles::fileList(), shown);
    m_files->setFileListMenuEntries();
    QCOMPARE(menuTexts((&m_window.menu)), shown);
    QCOMPARE((&m_window.menu)->menuAction()->isEnabled(), !shown.isEmpty());
    // Reading leaves the stored value as it was, hidden entries included.
    QCOMPARE(QSettings().value(kvo::config::LAST_USED_FILELIST_KEY + QStringLiteral("MOX")).toString(),
             stored);
}

void tst_ProjectFiles::addToFileList_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("stored"); // newest first
    // Eleven files, f1 to f11, added in order: the list keeps ten, newest first, so it reads f11
    // down to f2.
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.append(QStringLiteral("f%1.vltmox").arg(i));
    // mid(1) drops f1, the oldest; reversing puts the newest first.
    QStringList tenNewest = eleven.mid(1);
    std::reverse(tenNewest.begin(), tenNewest.end());
    QTest::newRow("eleventh drops the oldest") << eleven << tenNewest;
    // Adding b again moves it to the front without a second entry; the comparison is
    // case-sensitive, so p and P are two entries.
    QTest::newRow("re-adding moves to the front")
        << QStringList{"a.vltmox", "b.vltmox", "c.vltmox", "b.vltmox"}
        << QStringList{"b.vltmox", "c.vltmox", "a.vltmox"};
    QTest::newRow("letter case makes two entries")
        << QStringList{"p.vltmox", "P.vltmox"} << QStringList{"P.vltmox", "p.vltmox"};
}

void tst_ProjectFiles::addToFileList()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, stored);
    for (const QString &name : added) {
        // Each file exists before it is added, since missing files are hidden from the menu.
        QVERIFY(writeFile(path(name), "{}"));
        m_files->addToFileList(path(name));
    }
    for (QString &file : stored)
        file = path(file);
    QCOMPARE(storedRecentFiles(), stored);
    QCOMPARE(menuTexts((&m_window.menu)), stored);
}

// Every way a file becomes the project puts it on top of the menu at once, within the session.
void tst_ProjectFiles::recentMenuFollowsSession()
{
    // Only a and c exist beforehand; b is created by the Save As below.
    for (const char *name : {"a.vltmox", "c.vltmox"})
        QVERIFY(writeProject(path(name)));

    // Answers the open dialog that the load action shows.
    m_dialogs.answer({path("a.vltmox")});
    trigger("actionLoad");
    QCOMPARE(menuTexts((&m_window.menu)), QStringList{path("a.vltmox")});

    m_dialogs.answer({path("b.vltmox")});
    trigger("actionSaveAs");
    QCOMPARE(menuTexts((&m_window.menu)), (QStringList{path("b.vltmox"), path("a.vltmox")}));

    drop(path("c.vltmox"));
    QCOMPARE(menuTexts((&m_window.menu)),
             (QStringList{path("c.vltmox"), path("b.vltmox"), path("a.vltmox")}));

    (&m_window.menu)->actions().at(2)->trigger();
    QCOMPARE(m_window.currentFile(), path("a.vltmox"));
    QCOMPARE(menuTexts((&m_window.menu)),
             (QStringList{path("a.vltmox"), path("c.vltmox"), path("b.vltmox")}));
}

void tst_ProjectFiles::recentEntryAsksFirst_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QDialogButtonBox::StandardButton>("answer");
    QTest::addColumn<bool>("loads");
    // The question comes only when there is unsaved data; Discard loads and Cancel leaves the
    // project as it was.
    QTest::newRow("saved: no question") << false << QDialogButtonBox::NoButton << true;
    QTest::newRow("unsaved, Discard") << true << QDialogButtonBox::Discard << true;
    QTest::newRow("unsaved, Cancel") << true << QDialogButtonBox::Cancel << false;
}

void tst_ProjectFiles::recentEntryAsksFirst()
{
    QFETCH(bool, unsaved);
    QFETCH(QDialogButtonBox::StandardButton, answer);
    QFETCH(bool, loads);
    const QString project = path("recent.vltmox");
    QVERIFY(writeProject(project));
    m_files->addToFileList(project);
    QCOMPARE((&m_window.menu)->actions().size(), 1);
    if (unsaved)
        markEdited();
    ModalAnswerer answerer;
    if (answer != QDialogButtonBox::NoButton)
        answerer.press(answer);

    (&m_window.menu)->actions().first()->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    // One question box when unsaved, none otherwise.
    QCOMPARE(answerer.seen().size(), unsaved ? 1 : 0);
    QCOMPARE(m_window.currentFile(), loads ? project : QString());
    // A load clears the unsaved mark; a cancelled one leaves it set.
    QCOMPARE(AppModel::instance()->updatedByUi(), !loads);
    // The menu was rebuilt under the entry that was triggered; the new one still works.
    QCOMPARE(menuTexts((&m_window.menu)), QStringList{project});
}

void tst_ProjectFiles::openThroughDialog_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::newRow("file chosen") << true;
    QTest::newRow("dialog cancelled") << false;
}

void tst_ProjectFiles::openThroughDialog()
{
    QFETCH(bool, chosen);
    // The dialog must start in "start" while the file is picked from "other", to tell the two
    // folders apart.
    QVERIFY(QDir().mkpath(path("start")));
    QVERIFY(QDir().mkpath(path("other")));
    QSettings().setValue(kvo::config::LAST_USED_DIRECTORY_KEY, path("start"));
    const QString project = path("other/opened.vltmox");
    QVERIFY(writeProject(project));
    const KvoConfig *before = AppModel::instance()->configuration();
    if (chosen)
        m_dialogs.answer({project});
    else
        m_dialogs.cancel();

    trigger("actionLoad");
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Load configuration file for MOX"));
    QCOMPARE(dialog.directory, path("start"));
    QCOMPARE(dialog.nameFilters, QStringList{"*.vltmox"});
    QCOMPARE(dialog.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(dialog.fileMode, QFileDialog::ExistingFile);
    QVERIFY(dialog.hasParent);

    QCOMPARE(m_window.currentFile(), chosen ? project : QString());
    // A loaded file replaces the model's configuration object, so the pointer changes only when a
    // file was chosen.
    QCOMPARE(AppModel::instance()->configuration() != before, chosen);
    QCOMPARE(m_window.shownTitle(), chosen ? "opened.vltmox - " + TOOL : TOOL);
    QCOMPARE(menuTexts((&m_window.menu)), chosen ? QStringList{project} : QStringList());
    // Opening does not move the start folder of the dialogs.
    QCOMPARE(QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString(), path("start"));
}

void tst_ProjectFiles::saveAsNames_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    // The extension is added only when missing, and an existing one is recognised in any case;
    // Save without a current file goes through the Save As dialog.
    QTest::newRow("extension appended") << "actionSaveAs"
                                        << "proj"
                                        << "proj.vltmox";
    QTest::newRow("extension in capitals kept") << "actionSaveAs"
                                                << "X.VLTMOX"
                                                << "X.VLTMOX";
    QTest::newRow("extension kept") << "actionSaveAs"
                                    << "demo.vltmox"
                                    << "demo.vltmox";
    QTest::newRow("Save without a current file") << "actionSave"
                                                 << "first"
                                                 << "first.vltmox";
}

void tst_ProjectFiles::saveAsNames()
{
    QFETCH(QString, trigger);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QVERIFY(QDir().mkpath(path("start")));
    QSettings().setValue(kvo::config::LAST_USED_DIRECTORY_KEY, path("start"));
    // Marked as edited, so the check below shows that saving clears the mark.
    markEdited();
    m_dialogs.answer({path(chosen)});

    // The member is named, since the fetched string shadows it.
    this->trigger(trigger);
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Store configuration file for MOX"));
    QCOMPARE(dialog.directory, path("start"));
    QCOMPARE(dialog.nameFilters, QStringList{"*.vltmox"});
    QCOMPARE(dialog.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(dialog.defaultSuffix, QStringLiteral("vltmox"));

    // Only the written file is left in the folder: no temporary file remains and "start", a
    // folder, is not listed.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{written});
    // The file holds the model's configuration as projectDocument renders it.
    QCOMPARE(readFile(path(written)), projectDocument(*AppModel::instance()->configuration()));
    QCOMPARE(m_window.currentFile(), path(written));
    QVERIFY(!AppModel::instance()->updatedByUi());
    QCOMPARE(m_window.shownTitle(), written + " - " + TOOL);
    // Saving, unlike opening, moves the dialogs' start folder to where the file went.
    QCOMPARE(QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString(), m_dir->path());
    QCOMPARE(menuTexts((&m_window.menu)), QStringList{path(written)});
}

void tst_ProjectFiles::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("atFlush"); // the disk fails as the data is flushed to it; else it is full
    QTest::addColumn<int>("error");
    // Both saves meet a disk that is full or fails as the data is flushed, each with its own
    // errno.
    QTest::newRow("Save, full disk") << "actionSave" << false << EFBIG;
    QTest::newRow("Save As over an existing file, full disk") << "actionSaveAs" << false << EFBIG;
    QTest::newRow("Save, disk fails at the flush") << "actionSave" << true << EIO;
    QTest::newRow("Save As, quota met at the flush") << "actionSaveAs" << true << ENOSPC;
}

// A save that did not reach the disk says so, names the file and why, and keeps the old file and
// the unsaved mark.
void tst_ProjectFiles::failedSaveKeepsOldFile()
{
    QFETCH(QString, trigger);
    QFETCH(bool, atFlush);
    QFETCH(int, error);
    const QString old = path("old.vltmox");
    QVERIFY(writeProject(old));
    const QByteArray oldBytes = readFile(old);
    // Save needs a current file, so the old file is loaded first; Save As picks it in the dialog
    // and so overwrites it.
    if (trigger == "actionSave")
        m_files->loadFile(old);
    else
        m_dialogs.answer({old});
    markEdited();
    QString reason;
    ModalAnswerer answerer;
    answerSaveError(answerer, reason);

    // The save logs this warning; the test also fails if it is not logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
    if (atFlush) {
        // The fault holds only while the trigger runs and is lifted when the block ends.
        const DiskFault disk(m_dir->path() + '/', DiskFault::Call::Sync, error);
        this->trigger(trigger);
    } else {
        const FullDisk disk;
        QVERIFY(disk.isSet());
        this->trigger(trigger);
    }
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, "Can't save file\n" + old);
    // Qt words some errors in English in any locale.
    QCOMPARE(reason, "Unable to save file: " + qt_error_string(error));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(&m_window));

    // The old file keeps its bytes, nothing else is left in the folder, and the project keeps its
    // mark, its file and the "* " in its title.
    QCOMPARE(readFile(old), oldBytes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"old.vltmox"});
    QVERIFY(AppModel::instance()->updatedByUi());
    QCOMPARE(m_window.currentFile(), old);
    QCOMPARE(m_window.shownTitle(), "* old.vltmox - " + TOOL);
}

// A folder that takes no new files refuses every save; the box says so in words a user reads at
// a glance, not in a narrow column.
void tst_ProjectFiles::readOnlyFolderSaveExplains()
{
    const QString folder = path("locked");
    QVERIFY(QDir().mkpath(folder));
    m_dialogs.answer({folder + "/project.vltmox"});
    QString reason;
    int reasonWidth = 0;
    int readableWidth = 0;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        reason = box->informativeText();
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
        reasonWidth = label ? label->width() : 0;
        // Fifty average characters is the least width at which the reason counts as readable.
        readableWidth = box->fontMetrics().averageCharWidth() * 50;
        std::ignore = saveShot(box, QStringLiteral("project-save-read-only-folder"));
        box->button(QMessageBox::Ok)->click();
    });

    bool obeyed = false;
    // Read and enter only: new files cannot be made in the folder.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    {
        ObeyFilePermissions obey;
        // Permissions do not bind every process, root among them, so the save runs only when they
        // hold.
        obeyed = obey.isActive();
        if (obeyed) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
            trigger("actionSaveAs");
        }
    }
    // Write access is restored whether or not the save ran, before the skip can end the test.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (!obeyed)
        QSKIP("root cannot give up its file access rights here, so no folder is read-only for it");

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    // The reason names the folder in native separators and the system's text for EACCES.
    QCOMPARE(reason, "Unable to save file: the folder " + QDir::toNativeSeparators(folder) +
                         " is read-only (" + qt_error_string(EACCES) +
                         "). Saving writes a new file in the project's folder, so the folder itself must be "
                         "writable.");
    QVERIFY2(reasonWidth >= readableWidth, qPrintable(QString::number(reasonWidth)));
}

// Save As onto a FIFO: the FIFO stays, and the box names the file and why.
void tst_ProjectFiles::specialFileSaveExplains()
{
    const QString fifo = path("pipe.vltmox");
    // A FIFO under a project file name.
    QVERIFY(makeSpecialFile(fifo, "fifo"));
    m_dialogs.answer({fifo});
    markEdited();
    QString reason;
    ModalAnswerer answerer;
    answerSaveError(answerer, reason);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
    trigger("actionSaveAs");
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Error"));
    QCOMPARE(answerer.seen().first().text, "Can't save file\n" + fifo);
    QCOMPARE(reason, QStringLiteral("Unable to save file: it is not a regular file"));
    // The FIFO is still a FIFO and the only entry in the folder, hidden ones included.
    QCOMPARE(fileType(fifo), mode_t(S_IFIFO));
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList{"pipe.vltmox"});
    QVERIFY(AppModel::instance()->updatedByUi());
}

void tst_ProjectFiles::unsavedQuestion()
{
    markEdited();
    bool defaultAndEscapeCancel = false;
    bool centred = false;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        QAbstractButton *cancel = box->button(QMessageBox::Cancel);
        // Cancel must be both the default and the Escape button, so a stray Enter or Escape keeps
        // the changes.
        defaultAndEscapeCancel = box->defaultButton() == cancel && box->escapeButton() == cancel;
        centred = box->findChild<QDialogButtonBox *>()->centerButtons();
        std::ignore = saveShot(box, QStringLiteral("project-unsaved-question"));
        // Escape answers the question like Cancel would.
        QTest::keyClick(box, Qt::Key_Escape);
    });

    trigger("actionLoad");
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Unsaved data"));
    QCOMPARE(box.text,
             QStringLiteral("You have unsaved data. Do you want to save your changes before closing?"));
    // Exactly these three buttons: Cancel, Save All and Discard.
    QCOMPARE(box.buttons, QMessageBox::Cancel | QMessageBox::SaveAll | QMessageBox::Discard);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(&m_window));
    QVERIFY(defaultAndEscapeCancel);
    QVERIFY(centred);
    // Escape is Cancel: no open dialog, the changes stay.
    QCOMPARE(m_dialogs.seen().size(), 0);
    QVERIFY(AppModel::instance()->updatedByUi());
}

void tst_ProjectFiles::saveAllGoesOnOnlyWhenWritten_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("saveAs");
    QTest::addColumn<bool>("goesOn");
    // Save All in the question runs a Save As, and the pending operation goes on only when that
    // save really wrote the file, whichever way it was started.
    QTest::newRow("open, Save As cancelled") << "open"
                                             << "cancelled" << false;
    QTest::newRow("open, Save As written") << "open"
                                           << "written" << true;
    QTest::newRow("drop, Save As cancelled") << "drop"
                                             << "cancelled" << false;
    QTest::newRow("drop, Save As written") << "drop"
                                           << "written" << true;
    QTest::newRow("recent entry, Save As failed") << "recent"
                                                  << "failed" << false;
    QTest::newRow("load defaults, Save As cancelled") << "defaults"
                                                      << "cancelled" << false;
    QTest::newRow("load defaults, Save As written") << "defaults"
                                                    << "written" << true;
}

void tst_ProjectFiles::saveAllGoesOnOnlyWhenWritten()
{
    QFETCH(QString, operation);
    QFETCH(QString, saveAs);
    QFETCH(bool, goesOn);
    const QString project = path("other.vltmox");
    QVERIFY(writeProject(project));
    if (operation == "recent")
        m_files->addToFileList(project);
    markEdited();
    const KvoConfig *before = AppModel::instance()->configuration();

    ModalAnswerer answerer;
    // Plans Save All in the question and the given Save As outcome; a written save ends up as
    // saved.vltmox in the test folder.
    answerSaveAll(*m_dir, m_dialogs, answerer, saveAs);
    // Queued after the Save As answer, for the open dialog that comes next when the operation goes
    // on.
    m_dialogs.answer({project}); // the open dialog, when the operation goes on

    if (operation == "open")
        trigger("actionLoad");
    else if (operation == "drop")
        drop(project);
    else if (operation == "recent")
        (&m_window.menu)->actions().first()->trigger();
    else
        std::ignore = m_files->loadDefault(QString(kvo::config::supportedSetups().front().second));

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Unsaved data"));
    QCOMPARE(QFile::exists(path("saved.vltmox")), saveAs == "written");
    QCOMPARE(AppModel::instance()->configuration() != before, goesOn);
    QCOMPARE(AppModel::instance()->updatedByUi(), !goesOn);
    // A default has no file, so only the other operations set one.
    if (operation != "defaults")
        QCOMPARE(m_window.currentFile() == project, goesOn);
}

void tst_ProjectFiles::loadFailureKeepsOpenProject_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file; "<...>": what is there instead of a file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "Unable to open file";
    QTest::newRow("not JSON") << QByteArray("{") << "Unable to read file";
    // A project whose Diversity field names another variant.
    QTest::newRow("another product line")
        << QByteArray("WLC") << "Configuration created by a different SW variant is not supported!\n";
    // Opened, a FIFO would hold the window until some program wrote to it.
    const QString notAFile = QStringLiteral("Unable to open file: it is not a regular file");
    QTest::newRow("a FIFO") << QByteArray("<fifo>") << notAFile;
    // A folder and a link to a device are refused with the same words as a FIFO.
    QTest::newRow("a folder") << QByteArray("<folder>") << notAFile;
    QTest::newRow("a link to a device") << QByteArray("<device>") << notAFile;
}

// A file that does not load changes nothing: the open project stays with its edits, its file and
// its title, and the box names the file.
void tst_ProjectFiles::loadFailureKeepsOpenProject()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString broken = path("broken.vltmox");
    std::unique_ptr<Fifo> fifo;
    // The content column picks what stands at the broken path, or nothing when it is empty.
    if (content == "WLC")
        QVERIFY(writeProject(broken, [](QJsonObject &main) { main["Diversity"] = "WLC"; }));
    else if (content == "<fifo>")
        fifo = std::make_unique<Fifo>(broken);
    else if (content == "<folder>")
        QVERIFY(QDir().mkpath(broken));
    else if (content == "<device>")
        QVERIFY(QFile::link("/dev/null", broken));
    else if (!content.isEmpty())
        QVERIFY(writeFile(broken, content));

    // Saving first gives the project a file, a title and a recent entry that the failed load must
    // keep.
    m_dialogs.answer({path("mine.vltmox")});
    trigger("actionSaveAs");
    KvoConfig *config = AppModel::instance()->configuration();
    // Edited after the save, so the project is marked again and the edit shows in the document
    // snapshot.
    config->cardModeSetting()->modAmpRp()->setValue(12.5); // an edit not saved yet
    const QByteArray edited = projectDocument(*config);

    ModalAnswerer answerer;
    QString fileNamed;
    QString fileNameLines; // how the box shows the name, where it is not on one line
    // Discard answers the question; the handler then reads and closes the error box.
    answerer.press(QDialogButtonBox::Discard).then([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        fileNamed = box->informativeText();
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            // Taller at its width than on one long line.
            const int oneLine = label->heightForWidth(10000);
            if (label->text() == fileNamed && label->heightForWidth(label->width()) > oneLine)
                fileNameLines = QStringLiteral("%1 pixels high in %2 pixels, one line %3 pixels high")
                                    .arg(label->heightForWidth(label->width()))
                                    .arg(label->width())
                                    .arg(oneLine);
        }
        std::ignore = saveShot(box, QStringLiteral("project-load-error"));
        box->button(QMessageBox::Ok)->click();
    });
    m_dialogs.answer({broken});
    // The row's failure logs one of these three warnings; the other-variant row logs a second one
    // too.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Can't (open file|load JSON document|parse JSON file)"));
    if (content == "WLC")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Json file Not supported, diversity"));
    trigger("actionLoad");

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    if (fifo)
        QVERIFY2(!fifo->wasOpened(), "the FIFO was opened");
    // Two boxes: the question first, then the error.
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Unsaved data"));
    const SeenModal &error = answerer.seen().at(1);
    QCOMPARE(error.title, QStringLiteral("Error loading file"));
    QCOMPARE(error.text, message);
    QCOMPARE(error.icon, QMessageBox::Warning);
    QCOMPARE(fileNamed, QDir::toNativeSeparators(broken));
    QCOMPARE(fileNameLines, QString()); // a path that the screen has room for is not wrapped

    // The same configuration object, document and mark: nothing was replaced.
    QCOMPARE(AppModel::instance()->configuration(), config);
    QCOMPARE(projectDocument(*config), edited);
    QVERIFY(config->updated());
    QCOMPARE(m_window.currentFile(), path("mine.vltmox"));
    QCOMPARE(m_window.shownTitle(), "* mine.vltmox - " + TOOL);
    QCOMPARE(menuTexts((&m_window.menu)), QStringList{path("mine.vltmox")});
}

void tst_ProjectFiles::loadWarningFitsScreen_data()
{
    using Edit = std::function<void(QJsonObject & main)>;
    QTest::addColumn<Edit>("edit"); // of the current project's main object
    // One command repeated 2000 times, its line breaks changed on load, makes a single very long
    // value.
    QTest::newRow("2,000 commands whose line breaks change") << Edit([](QJsonObject &main) {
        set(main, "FeliCa_settings/0/genericCommands",
            QStringLiteral("0602FE112233440506010B00018004\r").repeated(2000));
    });
    QTest::newRow("every number far above, hundreds of lines") << Edit([](QJsonObject &main) {
        // The version is kept so the file still loads; every other number is pushed far above its
        // range, making hundreds of changed values.
        const QJsonValue format = main.value("version");
        main = everyNumberChanged(main, [](double) { return 99999999.0; }).toObject();
        main["version"] = format;
    });
}

// A load that changes a long value, or a great many, reports it in a box that fits a small
// screen: its OK on the screen, its last line within reach.
void tst_ProjectFiles::loadWarningFitsScreen()
{
    using Edit = std::function<void(QJsonObject & main)>;
    QFETCH(Edit, edit);
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Looks for a screen whose available size is 1024 by 700.
    const auto small = std::find_if(screens.cbegin(), screens.cend(), [](const QScreen *each) {
        return each->availableSize() == QSize(1024, 700);
    });
    if (small == screens.cend())
        QSKIP("no 1024 x 700 screen (the test's offscreen screens have one, as has Xvfb started with it)");
    const QRect available = (*small)->availableGeometry();
    // The window takes the top-left 800 by 600 of that screen, so the box is placed in relation to
    // it.
    m_window.setScreen(*small);
    m_window.setGeometry(QRect(available.topLeft(), QSize(800, 600)));
    m_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&m_window));
    const QString file = path("changed.vltmox");
    QVERIFY(writeProject(file, edit));

    QRect frame;
    QRect ok;
    bool lastLineReached = false;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        frame = box->frameGeometry();
        QAbstractButton *button = box->button(QMessageBox::Ok);
        ok = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
        auto *label = box->findChild<QLabel *>("qt_msgbox_label");
        QWidget *shown = box;
        // Walks up from the label to the box, scrolls any scroll area on the way to its end and
        // measures against its viewport.
        for (QWidget *above = label->parentWidget(); above != box; above = above->parentWidget()) {
            if (auto *area = qobject_cast<QScrollArea *>(above)) {
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
                shown = area->viewport();
            }
        }
        // Reached when the label has the full height its text needs at its width and its bottom
        // lies inside the area shown.
        lastLineReached = label->height() >= label->heightForWidth(label->width()) &&
                          label->mapTo(shown, QPoint(0, label->height())).y() <= shown->height();
        const QString shot =
            "load-warning-" +
            QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
        std::ignore = saveShot(box, shot);
        std::ignore = saveScreenShot(shot + "-screen");
        button->click();
    });
    m_files->loadFile(file);
    m_window.hide();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Load file warning"));
    const QString text = answerer.seen().first().text;
    QVERIFY(text.startsWith("Following warning has been raised while loading the file,\n"
                            "further use of the loaded data only at own risk:\n\n"));
    const auto shown = [](const QRect &rect) {
        return QStringLiteral("%1 x %2 at %3, %4")
            .arg(rect.width())
            .arg(rect.height())
            .arg(rect.x())
            .arg(rect.y());
    };
    // The box's frame and its OK button must lie inside the screen's available area.
    QVERIFY2(available.contains(frame), qPrintable(shown(frame)));
    QVERIFY2(available.contains(ok), qPrintable(shown(ok)));
    QVERIFY(lastLineReached);
    // Each changed value fits its line, however long the value.
    for (const QString &line : text.split('\n'))
        QVERIFY2(line.size() <= 120, qPrintable(line.left(200)));
}

void tst_ProjectFiles::loadDefault_data()
{
    QTest::addColumn<QString>("setupName");
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QString>("answer"); // to the unsaved-data question
    QTest::addColumn<bool>("loads");
    // The name of the fourth supported set-up.
    const QString setup = QString(kvo::config::supportedSetups().at(3).second);
    QTest::newRow("generic default") << "" << false << "" << true;
    QTest::newRow("set-up default") << setup << false << "" << true;
    QTest::newRow("unsaved, Discard") << setup << true << "Discard" << true;
    QTest::newRow("unsaved, Cancel") << setup << true << "Cancel" << false;
    // A set-up name with no default project: an error box, and nothing loads.
    QTest::newRow("no such default") << "Custom EB+KVO731K+50x50mm" << false << "" << false;
}

void tst_ProjectFiles::loadDefault()
{
    QFETCH(QString, setupName);
    QFETCH(bool, unsaved);
    QFETCH(QString, answer);
    QFETCH(bool, loads);
    // A current file beforehand, to see whether a load clears it.
    m_window.setCurrentFile(QStringLiteral("/tmp/earlier.vltmox"));
    if (unsaved)
        AppModel::instance()->configuration()->setUpdated(true);
    const kvo::model::KvoConfig *before = AppModel::instance()->configuration();
    // Missing when a name is given and no default project exists for it.
    const bool missing = !setupName.isEmpty() && defaultProject(setupName).isEmpty();

    ModalAnswerer answerer;
    if (answer == "Discard")
        answerer.press(QDialogButtonBox::Discard);
    else if (answer == "Cancel")
        answerer.press(QDialogButtonBox::Cancel);
    if (missing)
        answerer.press(QDialogButtonBox::Ok);
    // A busy cursor set before the call.
    QApplication::setOverrideCursor(Qt::BusyCursor); // someone else's

    const bool loaded = m_files->loadDefault(setupName);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(loaded, loads);
    QCOMPARE(AppModel::instance()->configuration() != before, loads);
    // A default has no file, so a load clears the current one; otherwise the earlier file stays.
    QCOMPARE(m_window.currentFile(), loads ? QString() : QStringLiteral("/tmp/earlier.vltmox"));
    if (answer == "Cancel") {
        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(QApplication::overrideCursor()); // stopped before it took any
        // Removed here so the later tests start without it.
        QApplication::restoreOverrideCursor();
        return;
    }
    QVERIFY(!QApplication::overrideCursor());
    if (loads) {
        QCOMPARE(projectDocument(*AppModel::instance()->configuration()), defaultProject(setupName));
        // With no file, the title names only the tool.
        QCOMPARE(m_window.shownTitle(), QStringLiteral("KVO7xxK MOX Config Tool 1.5.0"));
    }
    if (missing) {
        const SeenModal &box = answerer.seen().last();
        QCOMPARE(box.title, QStringLiteral("No default configuration"));
        QCOMPARE(box.text, QStringLiteral("Unable to load the default configuration."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.parent.data(), static_cast<QWidget *>(&m_window));
    }
    QCOMPARE(m_window.statusBar()->currentMessage(), QString()); // the callers report a load
}

void tst_ProjectFiles::dragEnter_data()
{
    QTest::addColumn<QStringList>("files"); // local files carried as URLs
    QTest::addColumn<bool>("accepted");
    // Exactly one local file with the project extension, in any case, is accepted; two files,
    // another extension, or text without URLs are not.
    QTest::newRow("one project") << QStringList{"a.vltmox"} << true;
    QTest::newRow("extension in capitals") << QStringList{"X.VLTMOX"} << true;
    QTest::newRow("two projects") << QStringList{"a.vltmox", "b.vltmox"} << false;
    QTest::newRow("another extension") << QStringList{"NSC_RF_CONFIG.dat"} << false;
    QTest::newRow("no URL") << QStringList() << false;
}

void tst_ProjectFiles::dragEnter()
{
    QFETCH(QStringList, files);
    QFETCH(bool, accepted);
    QMimeData data;
    if (files.isEmpty()) {
        data.setText(QStringLiteral("a.vltmox"));
    } else {
        QList<QUrl> urls;
        for (const QString &file : files)
            urls.append(QUrl::fromLocalFile(path(file)));
        data.setUrls(urls);
    }
    QCOMPARE(kvo::ui::ProjectFiles::acceptsDrop(data), accepted);
}

void tst_ProjectFiles::metaData_data()
{
    QTest::addColumn<QString>("currentFile"); // "<d>" stands for the test's folder
    QTest::addColumn<QString>("inputFile");
    // The input file is the current file, or the bare extension when there is none; a name beyond
    // ASCII is written as UTF-8.
    QTest::newRow("no current file") << ""
                                     << ".vltmox";
    QTest::newRow("current file") << "<d>/demo.vltmox"
                                  << "<d>/demo.vltmox";
    QTest::newRow("name beyond ASCII")
        << QString::fromUtf8("<d>/Prüfstand.vltmox") << QString::fromUtf8("<d>/Prüfstand.vltmox");
}

void tst_ProjectFiles::metaData()
{
    QFETCH(QString, currentFile);
    QFETCH(QString, inputFile);
    m_window.setCurrentFile(currentFile.replace("<d>", m_dir->path()));
    // The time comes from the clock fixed in init.
    const kvo::conv::MetaData expected{
        {"Config Tool version", "1.5.0"},
        {"Date/Time", "2024-03-05 07:08:09"}, // 24-hour clock, leading zeros
        {"Input file", inputFile.replace("<d>", m_dir->path()).toUtf8().toStdString()},
    };
    QCOMPARE(m_files->metaData(), expected);
}

void tst_ProjectFiles::exportDat_data()
{
    // The rows name the outcomes "written", "failed" and a cancelled dialog, as the branches below
    // check.
    addExportOutcomes();
}

void tst_ProjectFiles::exportDat()
{
    QFETCH(QString, outcome);
    ModalAnswerer answerer;
    // Plans the folder dialog and any error box for the outcome and returns the folder chosen.
    const QString folder =
        answerFolderDialog(*m_dir, m_dialogs, outcome, answerer, "^Failed to open output file");

    // The action is hidden in this line; the slot still exports.
    m_files->exportDat();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Select folder for saving the files"));
    QCOMPARE(dialog.toolTip,
             QStringLiteral("Choose a target directory for the generated RF and system configuration files"));
    QVERIFY(isFolderDialog(dialog));

    const QString dat = path("out/NSC_RF_CONFIG.dat");
    // The DAT file exists only when written, and only a written export stores its folder as the
    // last directory.
    QCOMPARE(QFile::exists(dat), outcome == "written");
    // A DAT file is no project: it stays out of the recent files.
    QCOMPARE(menuTexts((&m_window.menu)), QStringList());
    if (outcome == "written") {
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(QFileInfo(dat).size() > 0);
        QCOMPARE(QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString(), folder);
    } else if (outcome == "failed") {
        QCOMPARE(answerer.seen().size(), 1);
        const SeenModal &box = answerer.seen().first();
        QCOMPARE(box.title, QStringLiteral("Write error"));
        const QString target = folder + "/NSC_RF_CONFIG.dat";
        // Only the start is compared, since the system's reason follows the parenthesis.
        QVERIFY2(box.text.startsWith("Error while writing RF configuration file:\n" + target +
                                     "\nError: Failed to open output file " + target + " ("),
                 qPrintable(box.text));
        QCOMPARE(box.parent.data(), static_cast<QWidget *>(&m_window));
        QVERIFY(!QSettings().contains(kvo::config::LAST_USED_DIRECTORY_KEY));
    } else {
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(!QSettings().contains(kvo::config::LAST_USED_DIRECTORY_KEY));
    }
}

void tst_ProjectFiles::exportC_data()
{
    addExportOutcomes();
}

// The C export asks for the folder, has the window write the files and tells where they went, or
// why they did not.
void tst_ProjectFiles::exportC()
{
    QFETCH(QString, outcome);
    QDir().mkpath(path("out"));
    const QString folder = path("out");
    if (outcome == "cancelled")
        m_dialogs.cancel();
    else
        m_dialogs.answer({folder});
    ModalAnswerer answerer;
    if (outcome == "failed") {
        m_window.exportError = QStringLiteral("Failed to create file: %1/kvo_NSC_RfConfigVal.c").arg(folder);
        answerer.press(QDialogButtonBox::Ok);
    }
    QStatusBar *bar = m_window.statusBar();
    // A message already on the bar must give way to the export's message, or be cleared when there
    // is none.
    bar->showMessage(QStringLiteral("an earlier message"));

    m_files->exportC();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Select folder for saving the C files"));
    QCOMPARE(dialog.toolTip, QStringLiteral("Choose a target directory for the generated C files"));
    QVERIFY(isFolderDialog(dialog));
    QCOMPARE(m_window.exportedTo, outcome == "cancelled" ? QStringList() : QStringList{folder});
    if (outcome == "written") {
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(bar->currentMessage(), "Files have been exported to " + folder);
        // The success message is shown with a timer of 5000 ms.
        QVERIFY(hasTimer(bar, 5000));
    } else if (outcome == "failed") {
        QCOMPARE(answerer.seen().size(), 1);
        const SeenModal &box = answerer.seen().first();
        QCOMPARE(box.title, QStringLiteral("C file generation failed!"));
        QCOMPARE(box.text, "C file generation failed.\nError: " + m_window.exportError);
        QCOMPARE(box.icon, QMessageBox::Warning);
        // On failure or cancel the earlier message is gone and nothing replaces it.
        QCOMPARE(bar->currentMessage(), QString());
    } else {
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(bar->currentMessage(), QString());
    }
}

QTEST_MAIN(tst_ProjectFiles)

#include "tst_ProjectFiles.moc"
