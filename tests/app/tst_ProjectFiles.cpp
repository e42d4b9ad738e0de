#include "app/MainWindowMOX.h"
#include "apps/Cache.h"
#include "config/boardsetups.h"
#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/CardModeSetting.h"
#include "model/FileFixtures.h"
#include "model/JsonEdits.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "model/ProjectFile.h"
#include "model/SettableEntity.h"
#include "model/TxPowerSettings.h"
#include "support/DiskFault.h"
#include "support/ModalAnswerer.h"
#include "support/Screenshots.h"
#include "support/TestSettings.h"
#include "support/WindowTestMain.h"
#include "ui/editors/ReceiverWidget.h"
#include "ui/views/DiscoveryWidget.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

using kvo::model::AppModel;
using kvo::model::KvoConfig;

namespace {

const QString TOOL = QStringLiteral("KVO7xxK MOX Config Tool 1.5.0");
const QDateTime EXPORT_TIME(QDate(2024, 3, 5), QTime(7, 8, 9));

// A file dialog as the window prepared it.
struct SeenDialog
{
    QString title;
    QString toolTip;
    QString directory;
    QStringList nameFilters;
    QString defaultSuffix;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::Options options;
    Qt::WindowFlags flags;
    bool hasParent = false;
};

// Stands in for the user at the window's file dialogs: each dialog takes the next queued answer,
// the entries it returns (none: cancelled); a dialog without an answer is cancelled.
class DialogScript
{
public:
    void answer(const QStringList &entries) { m_answers.append(entries); }
    void cancel() { m_answers.append(QStringList()); }

    kvo::ui::MainWindow::DialogRunner runner()
    {
        return [this](QFileDialog &dialog) {
            SeenDialog seen;
            seen.title = dialog.windowTitle();
            seen.toolTip = dialog.toolTip();
            seen.directory = dialog.directory().absolutePath();
            seen.nameFilters = dialog.nameFilters();
            seen.defaultSuffix = dialog.defaultSuffix();
            seen.acceptMode = dialog.acceptMode();
            seen.fileMode = dialog.fileMode();
            seen.options = dialog.options();
            seen.flags = dialog.windowFlags();
            seen.hasParent = dialog.parentWidget() != nullptr;
            m_seen.append(seen);
            return m_answers.isEmpty() ? QStringList() : m_answers.takeFirst();
        };
    }

    [[nodiscard]] const QList<SeenDialog> &seen() const { return m_seen; }

private:
    QList<QStringList> m_answers;
    QList<SeenDialog> m_seen;
};

QByteArray projectDocument(const KvoConfig &config)
{
    return kvo::model::writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
}

// The current configuration as a project file, changed by edit on its main object.
bool writeProject(const QString &path, const std::function<void(QJsonObject &)> &edit = {})
{
    QJsonObject root = QJsonDocument::fromJson(projectDocument(*AppModel::instance()->configuration())).object();
    QJsonObject main = root.value("kvo-config").toObject();
    if (edit)
        edit(main);
    root["kvo-config"] = main;
    return writeFile(path, QJsonDocument(root).toJson());
}

// The window under a strip with its title: a picture of the window's inside has no title bar.
bool saveTitledShot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KVO_SHOTS");
    if (folder.isEmpty())
        return true;
    const QPixmap inside = window->grab();
    constexpr int STRIP = 28;
    QPixmap shot(inside.width(), inside.height() + STRIP);
    shot.fill(QColor(0xdd, 0xdd, 0xdd));
    QPainter painter(&shot);
    painter.drawText(QRect(8, 0, inside.width() - 16, STRIP), Qt::AlignVCenter | Qt::AlignLeft,
                     window->windowTitle());
    painter.drawPixmap(0, STRIP, inside);
    painter.end();
    QDir().mkpath(folder);
    return shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// The exports' dialog: Qt's own, in the working directory, for a folder with its files listed.
bool isFolderDialog(const SeenDialog &dialog)
{
    return dialog.fileMode == QFileDialog::Directory && dialog.options.testFlag(QFileDialog::DontUseNativeDialog) &&
           !dialog.options.testFlag(QFileDialog::ShowDirsOnly) &&
           !dialog.flags.testFlag(Qt::WindowContextHelpButtonHint) && !dialog.hasParent &&
           dialog.directory == QDir::currentPath();
}

QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

} // namespace

// The window's project files: open, drop, recent files, save and save as with the unsaved-data
// question, the title; and the DAT and C exports with their metadata.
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
    void emptyRecentMenuOpensOnceFilled();
    void recentEntryAsksFirst_data();
    void recentEntryAsksFirst();
    void openThroughDialog_data();
    void openThroughDialog();
    void saveAsNames_data();
    void saveAsNames();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
    void readOnlyFolderSaveExplains();
    void titleShowsFileAndUnsavedMark();
    void unsavedQuestion();
    void saveAllGoesOnOnlyWhenWritten_data();
    void saveAllGoesOnOnlyWhenWritten();
    void loadFailureKeepsOpenProject_data();
    void loadFailureKeepsOpenProject();
    void outOfRangeValuesListed();
    void hiddenControlsKeepValues();
    void exportNamesRefusedValue();
    void defaultProjectsBindUnchanged();
    void loadWarningAfterViewsRefreshed();
    void dragEnter_data();
    void dragEnter();
    void metaData_data();
    void metaData();
    void exportCFiles_data();
    void exportCFiles();
    void exportDat_data();
    void exportDat();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QAction *action(const char *name) const { return m_window->findChild<QAction *>(QString::fromLatin1(name)); }
    QMenu *recentMenu() const { return m_window->findChild<QMenu *>(QStringLiteral("menuRecent_Files")); }
    QStringList storedRecentFiles() const
    {
        return QSettings().value(kvo::config::LAST_USED_FILELIST_KEY + QStringLiteral("MOX")).toString().split(';');
    }
    void markEdited() const { AppModel::instance()->configuration()->setUpdated(true); }
    void drop(const QString &file);
    // Queues the answer to an export's folder dialog: "written", "failed" or "cancelled". For a
    // failure the folder is missing, the writer logs failureLog and the error box gets its OK.
    QString answerFolderDialog(const QString &outcome, ModalAnswerer &answerer, const QString &failureLog);

    std::unique_ptr<QTemporaryDir> m_dir;
    DialogScript m_dialogs;
    QPointer<kvo::ui::MainWindowMOX> m_window;
};

void tst_ProjectFiles::initTestCase()
{
    isolateSettings();
    QApplication::setQuitOnLastWindowClosed(false);
}

void tst_ProjectFiles::init()
{
    QSettings().clear();
    AppModel::instance()->setMeasurementRunning(nullptr);
    kvo::apps::Cache::instance()->clear();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_dialogs = DialogScript();

    m_window = new kvo::ui::MainWindowMOX(nullptr);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->setDialogRunner(m_dialogs.runner());
    m_window->setClock([] { return EXPORT_TIME; });
    m_window->loadView();
    m_window->resize(1100, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_ProjectFiles::cleanup()
{
    if (m_window) {
        AppModel::instance()->configuration()->setUpdated(false); // closes without a question
        delete m_window;
    }
    m_dir.reset();
}

void tst_ProjectFiles::drop(const QString &file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // To the window's own handler: without a running drag the application does not deliver a drop.
    static_cast<QObject *>(m_window.data())->event(&event);
}

void tst_ProjectFiles::recentFilesFromStoredValue_data()
{
    QTest::addColumn<QString>("stored"); // "<d>" stands for the test's folder
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty part between two") << "<d>/a.vltmox;;<d>/b.vltmox" << QStringList{"a.vltmox", "b.vltmox"};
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
    stored.replace("<d>", m_dir->path());
    for (QString &file : shown)
        file = path(file);
    QSettings().setValue(kvo::config::LAST_USED_FILELIST_KEY + QStringLiteral("MOX"), stored);

    QCOMPARE(m_window->getFileList(), shown);
    m_window->setFileListMenuEntries();
    QCOMPARE(menuTexts(recentMenu()), shown);
    QCOMPARE(recentMenu()->menuAction()->isEnabled(), !shown.isEmpty());
    QCOMPARE(QSettings().value(kvo::config::LAST_USED_FILELIST_KEY + QStringLiteral("MOX")).toString(), stored);
}

void tst_ProjectFiles::addToFileList_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("stored"); // newest first
    QStringList eleven;
    for (int i = 1; i <= 11; ++i)
        eleven.append(QStringLiteral("f%1.vltmox").arg(i));
    QStringList tenNewest = eleven.mid(1);
    std::reverse(tenNewest.begin(), tenNewest.end());
    QTest::newRow("eleventh drops the oldest") << eleven << tenNewest;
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
        QVERIFY(writeFile(path(name), "{}"));
        m_window->addToFileList(path(name));
    }
    for (QString &file : stored)
        file = path(file);
    QCOMPARE(storedRecentFiles(), stored);
    QCOMPARE(menuTexts(recentMenu()), stored);
}

// Every way a file becomes the project puts it on top of the menu at once, within the session.
void tst_ProjectFiles::recentMenuFollowsSession()
{
    for (const char *name : {"a.vltmox", "c.vltmox"})
        QVERIFY(writeProject(path(name)));

    m_dialogs.answer({path("a.vltmox")});
    action("actionLoad")->trigger();
    QCOMPARE(menuTexts(recentMenu()), QStringList{path("a.vltmox")});

    m_dialogs.answer({path("b.vltmox")});
    action("actionSaveAs")->trigger();
    QCOMPARE(menuTexts(recentMenu()), (QStringList{path("b.vltmox"), path("a.vltmox")}));

    drop(path("c.vltmox"));
    QCOMPARE(menuTexts(recentMenu()), (QStringList{path("c.vltmox"), path("b.vltmox"), path("a.vltmox")}));

    recentMenu()->actions().at(2)->trigger();
    QCOMPARE(m_window->currentFile(), path("a.vltmox"));
    QCOMPARE(menuTexts(recentMenu()), (QStringList{path("a.vltmox"), path("c.vltmox"), path("b.vltmox")}));
}

// The user points at the empty "Recent Files" before any file is known, then saves a project:
// pointing at it again opens it with the saved file.
void tst_ProjectFiles::emptyRecentMenuOpensOnceFilled()
{
    auto *bar = m_window->findChild<QMenuBar *>(QStringLiteral("menubar"));
    auto *file = m_window->findChild<QMenu *>(QStringLiteral("menuFile"));
    const auto pointAtRecentFiles = [&] {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        QTRY_VERIFY(file->isVisible());
        // Along the menu, as a hand moves: over Load first.
        QTest::mouseMove(file, file->actionGeometry(action("actionLoad")).center());
        QTest::mouseMove(file, file->actionGeometry(recentMenu()->menuAction()).center());
        // Long enough for a submenu to open after the style's delay.
        QTest::qWait(2 * file->style()->styleHint(QStyle::SH_Menu_SubMenuPopupDelay, nullptr, file) + 100);
    };
    QVERIFY(recentMenu()->actions().isEmpty());
    pointAtRecentFiles();
    QVERIFY(!recentMenu()->isVisible()); // nothing to show
    QVERIFY(saveShot(file, QStringLiteral("file-menu-no-recent-files")));
    QTest::keyClick(file, Qt::Key_Escape);
    QTRY_VERIFY(!file->isVisible());
    // The hand leaves the menu bar.
    QTest::mouseMove(m_window, m_window->rect().center());

    m_dialogs.answer({path("saved.vltmox")});
    action("actionSaveAs")->trigger();
    QCOMPARE(menuTexts(recentMenu()), QStringList{path("saved.vltmox")});

    pointAtRecentFiles();
    QTRY_VERIFY(recentMenu()->isVisible());
    QCOMPARE(menuTexts(recentMenu()), QStringList{path("saved.vltmox")});
    QVERIFY(saveShot(recentMenu(), QStringLiteral("recent-files-after-save")));
    QTest::keyClick(recentMenu(), Qt::Key_Escape);
    QTest::keyClick(file, Qt::Key_Escape);
}

void tst_ProjectFiles::recentEntryAsksFirst_data()
{
    QTest::addColumn<bool>("unsaved");
    QTest::addColumn<QDialogButtonBox::StandardButton>("answer");
    QTest::addColumn<bool>("loads");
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
    m_window->addToFileList(project);
    QCOMPARE(recentMenu()->actions().size(), 1);
    if (unsaved)
        markEdited();
    ModalAnswerer answerer;
    if (answer != QDialogButtonBox::NoButton)
        answerer.press(answer);

    recentMenu()->actions().first()->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), unsaved ? 1 : 0);
    QCOMPARE(m_window->currentFile(), loads ? project : QString());
    QCOMPARE(AppModel::instance()->updatedByUi(), !loads);
    // The menu was rebuilt under the entry that was triggered; the new one still works.
    QCOMPARE(menuTexts(recentMenu()), QStringList{project});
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

    action("actionLoad")->trigger();
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Load configuration file for MOX"));
    QCOMPARE(dialog.directory, path("start"));
    QCOMPARE(dialog.nameFilters, QStringList{"*.vltmox"});
    QCOMPARE(dialog.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(dialog.fileMode, QFileDialog::ExistingFile);
    QVERIFY(dialog.hasParent);

    QCOMPARE(m_window->currentFile(), chosen ? project : QString());
    QCOMPARE(AppModel::instance()->configuration() != before, chosen);
    QCOMPARE(m_window->windowTitle(), chosen ? "opened.vltmox - " + TOOL : TOOL);
    QCOMPARE(menuTexts(recentMenu()), chosen ? QStringList{project} : QStringList());
    // Opening does not move the start folder of the dialogs.
    QCOMPARE(QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString(), path("start"));
}

void tst_ProjectFiles::saveAsNames_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::newRow("extension appended") << "actionSaveAs" << "proj" << "proj.vltmox";
    QTest::newRow("extension in capitals kept") << "actionSaveAs" << "X.VLTMOX" << "X.VLTMOX";
    QTest::newRow("extension kept") << "actionSaveAs" << "demo.vltmox" << "demo.vltmox";
    QTest::newRow("Save without a current file") << "actionSave" << "first" << "first.vltmox";
}

void tst_ProjectFiles::saveAsNames()
{
    QFETCH(QString, trigger);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QVERIFY(QDir().mkpath(path("start")));
    QSettings().setValue(kvo::config::LAST_USED_DIRECTORY_KEY, path("start"));
    markEdited();
    m_dialogs.answer({path(chosen)});

    action(trigger.toLatin1().constData())->trigger();
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Store configuration file for MOX"));
    QCOMPARE(dialog.directory, path("start"));
    QCOMPARE(dialog.nameFilters, QStringList{"*.vltmox"});
    QCOMPARE(dialog.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(dialog.defaultSuffix, QStringLiteral("vltmox"));

    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{written});
    QCOMPARE(readFile(path(written)), projectDocument(*AppModel::instance()->configuration()));
    QCOMPARE(m_window->currentFile(), path(written));
    QVERIFY(!AppModel::instance()->updatedByUi());
    QCOMPARE(m_window->windowTitle(), written + " - " + TOOL);
    QCOMPARE(QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString(), m_dir->path());
    QCOMPARE(menuTexts(recentMenu()), QStringList{path(written)});
}

void tst_ProjectFiles::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("atFlush"); // the disk fails as the data is flushed to it; else it is full
    QTest::addColumn<int>("error");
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
    if (trigger == "actionSave")
        m_window->loadFile(old);
    else
        m_dialogs.answer({old});
    markEdited();
    QString reason;
    ModalAnswerer answerer;
    answerer.then([&reason](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        reason = box->informativeText();
        box->button(QMessageBox::Ok)->click();
    });

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
    if (atFlush) {
        const DiskFault disk(m_dir->path() + '/', DiskFault::Call::Sync, error);
        action(trigger.toLatin1().constData())->trigger();
    } else {
        const FullDisk disk;
        QVERIFY(disk.isSet());
        action(trigger.toLatin1().constData())->trigger();
    }
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Error"));
    QCOMPARE(box.text, "Can't save file\n" + old);
    QCOMPARE(reason, "Unable to save file: " + QString::fromLocal8Bit(strerror(error)));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.data()));

    QCOMPARE(readFile(old), oldBytes);
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"old.vltmox"});
    QVERIFY(AppModel::instance()->updatedByUi());
    QCOMPARE(m_window->currentFile(), old);
    QCOMPARE(m_window->windowTitle(), "* old.vltmox - " + TOOL);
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
        readableWidth = box->fontMetrics().averageCharWidth() * 50;
        std::ignore = saveShot(box, QStringLiteral("project-save-read-only-folder"));
        box->button(QMessageBox::Ok)->click();
    });

    bool obeyed = false;
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    {
        ObeyFilePermissions obey;
        obeyed = obey.isActive();
        if (obeyed) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
            action("actionSaveAs")->trigger();
        }
    }
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    if (!obeyed)
        QSKIP("root cannot give up its file access rights here, so no folder is read-only for it");

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(reason, "Unable to save file: the folder " + QDir::toNativeSeparators(folder) + " is read-only (" +
                         QString::fromLocal8Bit(strerror(EACCES)) +
                         "). Saving writes a new file in the project's folder, so the folder itself must be "
                         "writable.");
    QVERIFY2(reasonWidth >= readableWidth, qPrintable(QString::number(reasonWidth)));
}

void tst_ProjectFiles::titleShowsFileAndUnsavedMark()
{
    QCOMPARE(m_window->windowTitle(), TOOL);
    m_dialogs.answer({path("demo.vltmox")});
    action("actionSaveAs")->trigger();
    QCOMPARE(m_window->windowTitle(), "demo.vltmox - " + TOOL);

    markEdited();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("* demo.vltmox - KVO7xxK MOX Config Tool 1.5.0"));
    QVERIFY(saveTitledShot(m_window, QStringLiteral("project-title-unsaved")));

    action("actionSave")->trigger();
    QCOMPARE(m_window->windowTitle(), "demo.vltmox - " + TOOL);
    QCOMPARE(m_dialogs.seen().size(), 1); // Save wrote the current file without asking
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
        defaultAndEscapeCancel = box->defaultButton() == cancel && box->escapeButton() == cancel;
        centred = box->findChild<QDialogButtonBox *>()->centerButtons();
        std::ignore = saveShot(box, QStringLiteral("project-unsaved-question"));
        QTest::keyClick(box, Qt::Key_Escape);
    });

    action("actionLoad")->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Unsaved data"));
    QCOMPARE(box.text, QStringLiteral("You have unsaved data. Do you want to save your changes before closing?"));
    QCOMPARE(box.buttons, QMessageBox::Cancel | QMessageBox::SaveAll | QMessageBox::Discard);
    QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.data()));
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
    QTest::newRow("close, Save As cancelled") << "close" << "cancelled" << false;
    QTest::newRow("close, Save As failed") << "close" << "failed" << false;
    QTest::newRow("close, Save As written") << "close" << "written" << true;
    QTest::newRow("open, Save As cancelled") << "open" << "cancelled" << false;
    QTest::newRow("open, Save As written") << "open" << "written" << true;
    QTest::newRow("drop, Save As cancelled") << "drop" << "cancelled" << false;
    QTest::newRow("drop, Save As written") << "drop" << "written" << true;
    QTest::newRow("recent entry, Save As failed") << "recent" << "failed" << false;
    QTest::newRow("load defaults, Save As cancelled") << "defaults" << "cancelled" << false;
    QTest::newRow("load defaults, Save As written") << "defaults" << "written" << true;
}

void tst_ProjectFiles::saveAllGoesOnOnlyWhenWritten()
{
    QFETCH(QString, operation);
    QFETCH(QString, saveAs);
    QFETCH(bool, goesOn);
    const QString project = path("other.vltmox");
    QVERIFY(writeProject(project));
    if (operation == "recent")
        m_window->addToFileList(project);
    markEdited();
    const KvoConfig *before = AppModel::instance()->configuration();

    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::SaveAll);
    if (saveAs == "failed") {
        m_dialogs.answer({path("no-such-folder/saved.vltmox")});
        answerer.press(QDialogButtonBox::Ok);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
    } else if (saveAs == "written") {
        m_dialogs.answer({path("saved.vltmox")});
    } else {
        m_dialogs.cancel();
    }
    m_dialogs.answer({project}); // the open dialog, when the operation goes on

    if (operation == "close")
        m_window->close();
    else if (operation == "open")
        action("actionLoad")->trigger();
    else if (operation == "drop")
        drop(project);
    else if (operation == "recent")
        recentMenu()->actions().first()->trigger();
    else
        m_window->findChild<QMenu *>(QStringLiteral("menuLoad_Defaults"))->actions().first()->trigger();

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Unsaved data"));
    QCOMPARE(QFile::exists(path("saved.vltmox")), saveAs == "written");
    if (operation == "close") {
        QTRY_COMPARE(m_window.isNull(), goesOn);
        QCOMPARE(QSettings().contains(kvo::config::MAIN_WINDOW_GEOMETRY_KEY), goesOn);
        QCOMPARE(QSettings().contains(kvo::config::MAIN_WINDOW_STATE_KEY), goesOn);
        return;
    }
    QCOMPARE(AppModel::instance()->configuration() != before, goesOn);
    QCOMPARE(AppModel::instance()->updatedByUi(), !goesOn);
    if (operation != "defaults")
        QCOMPARE(m_window->currentFile() == project, goesOn);
}

void tst_ProjectFiles::loadFailureKeepsOpenProject_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file; "<...>": what is there instead of a file
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QByteArray() << "Unable to open file";
    QTest::newRow("not JSON") << QByteArray("{") << "Unable to read file";
    QTest::newRow("another product line")
        << QByteArray("WLC") << "Configuration created by a different SW variant is not supported!\n";
    // Opened, a FIFO would hold the window until some program wrote to it.
    const QString notAFile = QStringLiteral("Unable to open file: it is not a regular file");
    QTest::newRow("a FIFO") << QByteArray("<fifo>") << notAFile;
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

    m_dialogs.answer({path("mine.vltmox")});
    action("actionSaveAs")->trigger();
    KvoConfig *config = AppModel::instance()->configuration();
    config->cardModeSetting()->modAmpRp()->setValue(12.5); // an edit not saved yet
    const QByteArray edited = projectDocument(*config);

    ModalAnswerer answerer;
    QString fileNamed;
    QString fileNameLines; // how the box shows the name, where it is not on one line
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
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't (open file|load JSON document|parse JSON file)"));
    if (content == "WLC")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Json file Not supported, diversity"));
    action("actionLoad")->trigger();

    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    if (fifo)
        QVERIFY2(!fifo->wasOpened(), "the FIFO was opened");
    QCOMPARE(answerer.seen().size(), 2);
    QCOMPARE(answerer.seen().at(0).title, QStringLiteral("Unsaved data"));
    const SeenModal &error = answerer.seen().at(1);
    QCOMPARE(error.title, QStringLiteral("Error loading file"));
    QCOMPARE(error.text, message);
    QCOMPARE(error.icon, QMessageBox::Warning);
    QCOMPARE(fileNamed, QDir::toNativeSeparators(broken));
    QCOMPARE(fileNameLines, QString()); // a path that the screen has room for is not wrapped

    QCOMPARE(AppModel::instance()->configuration(), config);
    QCOMPARE(projectDocument(*config), edited);
    QVERIFY(config->updated());
    QCOMPARE(m_window->currentFile(), path("mine.vltmox"));
    QCOMPARE(m_window->windowTitle(), "* mine.vltmox - " + TOOL);
    QCOMPARE(menuTexts(recentMenu()), QStringList{path("mine.vltmox")});
}

// Values that the file holds out of range, or that a page cannot show, are changed as the project
// is read and bound; the warning lists each one, the project counts as changed, and the saved
// and exported project holds what the pages show.
void tst_ProjectFiles::outOfRangeValuesListed()
{
    const QString project = path("edited.vltmox");
    QVERIFY(writeProject(project, [](QJsonObject &main) {
        set(main, "CardMode_settings/0/FdThreshold", "70000");
        set(main, "RX_settings/0/TypeA_106/Rx_Threshold", "99999999");
        set(main, "AppConfig/System/SpiClockFrequency", 50);
        set(main, "AppConfig/System/ShutdownTemp", 200);
        set(main, "AppConfigPolling/PollIdleTime", 12000);
        set(main, "TX_settings/0/Transmitter_Setting1/AmplitudeHp", "150%");
        set(main, "TX_settings/0/Transmitter_LPCD/Amplitude", "-5%");
    }));
    ModalAnswerer answerer;
    answerer.then([](QWidget *box) {
        std::ignore = saveShot(box, QStringLiteral("project-values-changed"));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });

    m_window->loadFile(project);
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("Load file warning"));
    QCOMPARE(answerer.seen().first().text,
             QStringLiteral("Following warning has been raised while loading the file,\n"
                            "further use of the loaded data only at own risk:\n\n"
                            "These values are out of range and were changed:\n"
                            "/kvo-config/CardMode_settings/0/FdThreshold: 70000 is now 32767\n"
                            "/kvo-config/TX_settings/0/Transmitter_Setting1/AmplitudeHp: 150% is now 100%\n"
                            "/kvo-config/TX_settings/0/Transmitter_LPCD/Amplitude: -5% is now 0%\n"
                            "These values lie beyond what the pages show and were changed to what they show:\n"
                            "/kvo-config/AppConfig/System/ShutdownTemp: 200 is now 127\n"
                            "/kvo-config/AppConfig/System/SpiClockFrequency: 50 is now 120000\n"
                            "/kvo-config/AppConfigPolling/PollIdleTime: 12000 is now 9999\n"
                            "/kvo-config/RX_settings/0/TypeA_106/Rx_Threshold: 99999999 is now 2097151\n"));
    QVERIFY(AppModel::instance()->updatedByUi());
    QCOMPARE(m_window->windowTitle(), "* edited.vltmox - " + TOOL);

    // What the pages show is what is saved, and it converts.
    m_window->save();
    const QJsonObject saved = QJsonDocument::fromJson(readFile(project)).object().value("kvo-config").toObject();
    const QJsonObject system = saved["AppConfig"].toObject()["System"].toObject();
    QCOMPARE(system["SpiClockFrequency"].toInt(), 120000);
    QCOMPARE(system["ShutdownTemp"].toInt(), 127);
    QCOMPARE(saved["CardMode_settings"].toArray().at(0).toObject()["FdThreshold"].toString(), "32767");
    QVERIFY(!AppModel::instance()->updatedByUi());
    QDir().mkpath(path("out"));
    QString errorText;
    QVERIFY2(!m_window->exportCFiles(path("out"), errorText), qPrintable(errorText));
}

// Values of controls that no page shows stay as the file holds them: binding the pages changes
// nothing, asks nothing, and a save writes them back unchanged.
void tst_ProjectFiles::hiddenControlsKeepValues()
{
    const QString project = path("hidden.vltmox");
    const QList<std::pair<QString, QJsonValue>> values{
        {"CardMode_settings/0/ALM_PowerThreshold", "40000"}, // two 8-bit registers
        {"CardMode_settings/0/ALM_PowerAverage", "40000"},
        {"CardMode_settings/0/FrameDelayTime", "40000"},
        {"AppConfig/System/VddtxVoltage", 2000},
    };
    QVERIFY(writeProject(project, [&values](QJsonObject &main) {
        for (const auto &[member, value] : values)
            set(main, member, value);
    }));
    const QByteArray written = readFile(project);
    ModalAnswerer answerer;
    answerer.press(QDialogButtonBox::Ok); // for a warning box, which should not come

    m_window->loadFile(project);
    QCOMPARE(answerer.seen().size(), 0);
    QCOMPARE(m_window->currentFile(), project);
    QVERIFY(!AppModel::instance()->updatedByUi());
    QCOMPARE(m_window->windowTitle(), "hidden.vltmox - " + TOOL);

    m_window->save();
    QCOMPARE(QJsonDocument::fromJson(readFile(project)), QJsonDocument::fromJson(written));
}

// The built-in projects hold only values that the pages show, so binding them changes nothing.
// One window serves every set-up: building one per set-up would cost more than the checks.
void tst_ProjectFiles::defaultProjectsBindUnchanged()
{
    QStringList setups{QString()}; // the line's generic default project
    for (const auto &[text, setup] : kvo::config::supportedSetups())
        setups.append(QString(setup));
    const kvo::model::writers::KvoJsonWriter writer;
    for (const QString &setup : std::as_const(setups)) {
        QVERIFY2(AppModel::instance()->loadDefaultConfiguration(setup), qPrintable(setup));
        const QJsonDocument read = writer.writeJson(*AppModel::instance()->configuration());
        m_window->updateUiModel();
        const QStringList changed =
            kvo::model::ProjectFile::changedValues(read, writer.writeJson(*AppModel::instance()->configuration()));
        QVERIFY2(changed.isEmpty(), qPrintable(setup + ": " + changed.join(", ")));
    }
}

// A value that the conversion refuses is named in the export's error box, with the reason.
void tst_ProjectFiles::exportNamesRefusedValue()
{
    QDir().mkpath(path("out"));
    m_dialogs.answer({path("out")});
    AppModel::instance()->configuration()->txPowerSettings()->txPhaseOffset = 64; // 6 bits hold 0 to 63
    ModalAnswerer answerer;
    answerer.then([](QWidget *box) {
        std::ignore = saveShot(box, QStringLiteral("export-value-refused"));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Opening input stream succeeded"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Value exceeds bitslice range"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Export failed for"));

    action("actionGenerate_C")->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    QCOMPARE(answerer.seen().first().title, QStringLiteral("C file generation failed!"));
    QCOMPARE(answerer.seen().first().text,
             "C file generation failed.\nError: Export failed for: " + path("out/kvo_NSC_RfConfigVal.c") +
                 "\nValue exceeds bitslice range: /kvo-config/TX_settings/0/Transmitter_Setting1/TxPhaseOffset = "
                 "\"64/fc\"");
    QVERIFY(!QFile::exists(path("out/kvo_NSC_RfConfigVal.c")));
}

void tst_ProjectFiles::loadWarningAfterViewsRefreshed()
{
    const QString project = path("no-emvco.vltmox");
    QVERIFY(writeProject(project, [](QJsonObject &main) { main.remove("EmvCo_settings"); }));
    m_dialogs.answer({project});
    QString currentAtBox;
    bool viewsBound = false;
    ModalAnswerer answerer;
    answerer.then([&](QWidget *box) {
        currentAtBox = m_window->currentFile();
        // The view shown at start; the others are bound as they are first shown.
        viewsBound =
            m_window->findChild<kvo::ui::DiscoveryWidget *>()->config() == AppModel::instance()->configuration();
        std::ignore = saveShot(box, QStringLiteral("project-load-warning"));
        qobject_cast<QMessageBox *>(box)->button(QMessageBox::Ok)->click();
    });

    action("actionLoad")->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(answerer.seen().size(), 1);
    const SeenModal &box = answerer.seen().first();
    QCOMPARE(box.title, QStringLiteral("Load file warning"));
    QCOMPARE(box.text, QStringLiteral("Following warning has been raised while loading the file,\n"
                                      "further use of the loaded data only at own risk:\n\n"
                                      "EmvCo configuration not present!EmvCo configuration object not present!"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(currentAtBox, project);
    QVERIFY(viewsBound);
    QCOMPARE(m_window->currentFile(), project);
    QCOMPARE(m_window->windowTitle(), "no-emvco.vltmox - " + TOOL);
    QCOMPARE(menuTexts(recentMenu()), QStringList{project});
}

void tst_ProjectFiles::dragEnter_data()
{
    QTest::addColumn<QStringList>("files"); // local files carried as URLs
    QTest::addColumn<bool>("accepted");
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
    QDragEnterEvent event(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    event.setAccepted(false);
    QApplication::sendEvent(m_window, &event);
    QCOMPARE(event.isAccepted(), accepted);
}

void tst_ProjectFiles::metaData_data()
{
    QTest::addColumn<QString>("currentFile"); // "<d>" stands for the test's folder
    QTest::addColumn<QString>("inputFile");
    QTest::newRow("no current file") << "" << ".vltmox";
    QTest::newRow("current file") << "<d>/demo.vltmox" << "<d>/demo.vltmox";
    QTest::newRow("name beyond ASCII") << QString::fromUtf8("<d>/Prüfstand.vltmox")
                                       << QString::fromUtf8("<d>/Prüfstand.vltmox");
}

void tst_ProjectFiles::metaData()
{
    QFETCH(QString, currentFile);
    QFETCH(QString, inputFile);
    m_window->setCurrentFile(currentFile.replace("<d>", m_dir->path()));
    const kvo::conv::MetaData expected{
        {"Config Tool version", "1.5.0"},
        {"Date/Time", "2024-03-05 07:08:09"}, // 24-hour clock, leading zeros
        {"Input file", inputFile.replace("<d>", m_dir->path()).toUtf8().toStdString()},
    };
    QCOMPARE(m_window->getMetaData(), expected);
}

void tst_ProjectFiles::exportCFiles_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::newRow("written") << "written";
    QTest::newRow("failed") << "failed";
    QTest::newRow("cancelled") << "cancelled";
}

QString tst_ProjectFiles::answerFolderDialog(const QString &outcome, ModalAnswerer &answerer,
                                             const QString &failureLog)
{
    QDir().mkpath(path("out"));
    const QString folder = path(outcome == "written" ? "out" : "missing");
    if (outcome == "cancelled")
        m_dialogs.cancel();
    else
        m_dialogs.answer({folder});
    if (outcome == "failed") {
        answerer.press(QDialogButtonBox::Ok);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(failureLog));
    }
    return folder;
}

void tst_ProjectFiles::exportCFiles()
{
    QFETCH(QString, outcome);
    const QString project = path("demo.vltmox");
    QVERIFY(writeProject(project));
    m_window->loadFile(project);
    ModalAnswerer answerer;
    const QString folder = answerFolderDialog(outcome, answerer, "^Failed to create file");
    QStatusBar *bar = m_window->statusBar();
    bar->showMessage(QStringLiteral("an earlier message"));

    action("actionGenerate_C")->trigger();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Select folder for saving the C files"));
    QCOMPARE(dialog.toolTip, QStringLiteral("Choose a target directory for the generated C files"));
    QVERIFY(isFolderDialog(dialog));

    const QString source = path("out/kvo_NSC_RfConfigVal.c");
    QCOMPARE(QFile::exists(source), outcome == "written");
    QCOMPARE(QFile::exists(path("out/kvo_NSC_RfConfigVal.h")), outcome == "written");
    if (outcome == "written") {
        QCOMPARE(answerer.seen().size(), 0);
        const QString text = QString::fromUtf8(readFile(source));
        QVERIFY(text.contains(QRegularExpression("Input file\\s*:\\s*" + QRegularExpression::escape(project))));
        QVERIFY(text.contains(QRegularExpression(R"(Date/Time\s*:\s*2024-03-05 07:08:09)")));
        QCOMPARE(bar->currentMessage(), "Files have been exported to " + folder);
        // The status bar clears its message with a timer of its own.
        const QList<QTimer *> timers = bar->findChildren<QTimer *>();
        QVERIFY(std::any_of(timers.begin(), timers.end(),
                            [](const QTimer *timer) { return timer->isActive() && timer->interval() == 5000; }));
    } else if (outcome == "failed") {
        QCOMPARE(answerer.seen().size(), 1);
        const SeenModal &box = answerer.seen().first();
        QCOMPARE(box.title, QStringLiteral("C file generation failed!"));
        QCOMPARE(box.text, "C file generation failed.\nError: Failed to create file: " + folder +
                               "/kvo_NSC_RfConfigVal.c");
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(bar->currentMessage(), QString());
    } else {
        QCOMPARE(answerer.seen().size(), 0);
        QCOMPARE(bar->currentMessage(), QString());
    }
}

void tst_ProjectFiles::exportDat_data()
{
    exportCFiles_data();
}

void tst_ProjectFiles::exportDat()
{
    QFETCH(QString, outcome);
    ModalAnswerer answerer;
    const QString folder = answerFolderDialog(outcome, answerer, "^Failed to open output file");

    // The action is hidden in this line; the slot still exports.
    m_window->generateDatFile();
    QVERIFY2(answerer.done(), qPrintable(answerer.errors().join('\n')));
    QCOMPARE(m_dialogs.seen().size(), 1);
    const SeenDialog &dialog = m_dialogs.seen().first();
    QCOMPARE(dialog.title, QStringLiteral("Select folder for saving the files"));
    QCOMPARE(dialog.toolTip,
             QStringLiteral("Choose a target directory for the generated RF and system configuration files"));
    QVERIFY(isFolderDialog(dialog));

    const QString dat = path("out/NSC_RF_CONFIG.dat");
    QCOMPARE(QFile::exists(dat), outcome == "written");
    // A DAT file is no project: it stays out of the recent files.
    QCOMPARE(menuTexts(recentMenu()), QStringList());
    if (outcome == "written") {
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(QFileInfo(dat).size() > 0);
        QCOMPARE(QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString(), folder);
    } else if (outcome == "failed") {
        QCOMPARE(answerer.seen().size(), 1);
        const SeenModal &box = answerer.seen().first();
        QCOMPARE(box.title, QStringLiteral("Write error"));
        const QString target = folder + "/NSC_RF_CONFIG.dat";
        QVERIFY2(box.text.startsWith("Error while writing RF configuration file:\n" + target +
                                     "\nError: Failed to open output file " + target + " ("),
                 qPrintable(box.text));
        QCOMPARE(box.parent.data(), static_cast<QWidget *>(m_window.data()));
        QVERIFY(!QSettings().contains(kvo::config::LAST_USED_DIRECTORY_KEY));
    } else {
        QCOMPARE(answerer.seen().size(), 0);
        QVERIFY(!QSettings().contains(kvo::config::LAST_USED_DIRECTORY_KEY));
    }
}

KVO_WINDOW_TEST_MAIN(tst_ProjectFiles)

#include "tst_ProjectFiles.moc"
