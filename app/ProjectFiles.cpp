/*
 * Handles the project file for the main window: opening by dialog, by drop or from the
 * recent-files menu, saving, loading a default setup, and exporting RF data and C files. Each
 * operation that replaces the project first passes checkForUnsaved, which may save it. Reads of
 * the model before saving or exporting go through project(), which calls commitFocusedEntry first.
 * The recent files are stored in QSettings under a key per product line, and the menu is rebuilt
 * from that list after each load or save. Dialog running and the clock are held as replaceable
 * functions, used by every file dialog and by metaData.
 */
#include "app/ProjectFiles.h"
#include "app/windowfit.h"

#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoRfDatWriter.h"
#include "model/pathutils.h"
#include "model/version.h"
#include "ui/fields/focusedentry.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QUrl>

#include <algorithm>
#include <tuple>
#include <utility>

namespace kvo::ui {

namespace {

using kvo::model::AppModel;

// The recent-files list keeps this many of the newest files.
constexpr qsizetype MAX_RECENT_FILES = 10;
// How long the status bar tells where the C files went.
constexpr int EXPORTED_MESSAGE_MS = 5000;

QString lineName()
{
    // Falls back to an empty string when the diversity has no name, which leaves the settings key
    // without a suffix.
    return version::DiversityNames.value(version::THIS_DIVERSITY);
}

QString recentFilesKey()
{
    // One list per product line, so the lines keep separate recent files in the same settings.
    return kvo::config::LAST_USED_FILELIST_KEY + lineName();
}

// The stored recent files, newest first, without the empty parts a hand-edited value may hold.
QStringList storedFileList()
{
    // For example "a.vltmox;;b.vltmox" gives two entries.
    return QSettings().value(recentFilesKey()).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString lastUsedDir()
{
    return QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString();
}

// A run keeps the project it was started with: the board has that configuration, and the running
// view writes its results into it. The menus and the tool bar are shut meanwhile; a drop is too.
bool runHoldsProject()
{
    return AppModel::instance()->measurementRunning() != nullptr;
}

QStringList execDialog(QFileDialog &dialog)
{
    // A rejected dialog yields an empty list, which each caller reads as cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

ProjectFiles::ProjectFiles(Window &window)
    : m_window(window)
    , m_runDialog(&execDialog)
    , m_clock(&QDateTime::currentDateTime)
{}

void ProjectFiles::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

void ProjectFiles::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QString ProjectFiles::windowTitle(const QString &currentFile)
{
    QString title;
    // For example "* setup.vltmox - " followed by product and version, the star marking unsaved
    // changes.
    if (AppModel::instance()->updatedByUi())
        title += QStringLiteral("* ");
    if (!currentFile.isEmpty())
        title += QFileInfo(currentFile).fileName() + QStringLiteral(" - ");
    return title + tr("%1 %2").arg(version::TARSOLA_PRODUCT_NAME, version::TARSOLA_VERSION);
}

void ProjectFiles::open()
{
    if (!checkForUnsaved())
        return;
    const QString chosen = chooseFileToLoad();
    if (!chosen.isEmpty())
        loadFile(chosen);
}

void ProjectFiles::loadFile(const QString &path)
{
    // The load holds the project to what the pages show, so the views not yet built have
    // nothing to change when they are.
    QString warnings;
    if (!read(path, warnings))
        return; // the open project stays, with its file and its title
    // Current file and recent list first, then updateUiModel so the pages show the loaded project,
    // and the warnings only once the window shows that project.
    m_window.setCurrentFile(path);
    addToFileList(path);
    m_window.updateUiModel();
    reportLoad(warnings);
}

bool ProjectFiles::acceptsDrop(const QMimeData &data)
{
    // Exactly one URL, whose local path ends in the configuration extension in any case; anything
    // else is refused before drop() is reached.
    return !runHoldsProject() && data.hasUrls() && data.urls().size() == 1 &&
           data.urls().first().toLocalFile().endsWith(version::TARSOLA_CFGFILE_EXT, Qt::CaseInsensitive);
}

void ProjectFiles::drop(const QMimeData &data)
{
    const QList<QUrl> urls = data.urls();
    // Repeats the run check and refuses an empty URL list before checkForUnsaved, so a refused
    // drop never shows a dialog.
    if (runHoldsProject() || urls.isEmpty() || !checkForUnsaved())
        return;
    loadFile(urls.first().toLocalFile());
}

void ProjectFiles::save()
{
    // The results are dropped: a failure was already reported in a message box.
    if (m_window.currentFile().isEmpty())
        std::ignore = saveAs();
    else
        std::ignore = saveCurrentFile();
}

bool ProjectFiles::saveAs()
{
    const QString name = chooseFileToSave();
    if (name.isEmpty())
        return false;
    // The chosen name stays current even when the write fails, so that Save tries it again.
    m_window.setCurrentFile(name);
    return saveCurrentFile();
}

bool ProjectFiles::saveCurrentFile()
{
    const QString file = m_window.currentFile();
    if (!write(file))
        return false;
    // The directory, the recent list and the title change only after a successful write.
    rememberDirOfFilename(file);
    addToFileList(file);
    m_window.updateWindowTitle();
    return true;
}

bool ProjectFiles::checkForUnsaved()
{
    // project() runs commitFocusedEntry before updatedByUi is read.
    if (!project().updatedByUi())
        return true;
    switch (askAboutUnsaved()) {
    case UnsavedAnswer::SaveAll:
        // Only a written project lets the operation discard it.
        return saveAs();
    case UnsavedAnswer::Discard:
        return true;
    case UnsavedAnswer::Cancel:
        break;
    }
    // Cancel, and any answer the switch does not handle, keeps the project and stops the
    // operation.
    return false;
}

bool ProjectFiles::loadDefault(const QString &setupName)
{
    if (!checkForUnsaved())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool loaded = AppModel::instance()->loadDefaultConfiguration(setupName);
    if (loaded) {
        m_window.updateWindowTitle();
        m_window.updateUiModel();
        m_window.setCurrentFile(QString());
    } else {
        QMessageBox::critical(&m_window.mainWindow(), tr("No default configuration"),
                              tr("Unable to load the default configuration."));
    }
    // Restores every override cursor on the stack, including any the load itself pushed.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    return loaded;
}

AppModel &ProjectFiles::project()
{
    // Every read of the model through here first calls commitFocusedEntry.
    commitFocusedEntry();
    return *AppModel::instance();
}

QString ProjectFiles::chooseFileToLoad() const
{
    QFileDialog dialog(&m_window.mainWindow(), QStringLiteral("Load configuration file for ") + lineName(),
                       lastUsedDir(), QStringLiteral("*.") + version::TARSOLA_CFGFILE_EXT);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList chosen = m_runDialog(dialog);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString ProjectFiles::chooseFileToSave() const
{
    const QString suffix = QLatin1Char('.') + version::TARSOLA_CFGFILE_EXT;
    QFileDialog dialog(&m_window.mainWindow(), QStringLiteral("Store configuration file for ") + lineName(),
                       lastUsedDir(), QLatin1Char('*') + suffix);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog then asks before it replaces "name.vltmox" when the user typed "name".
    dialog.setDefaultSuffix(version::TARSOLA_CFGFILE_EXT);
    const QStringList chosen = m_runDialog(dialog);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return QString();
    QString name = chosen.first();
    // "setup.VLTMOX" is kept as it is, while "setup.txt" becomes "setup.txt.vltmox".
    if (!name.endsWith(suffix, Qt::CaseInsensitive))
        name += suffix;
    return name;
}

std::optional<QString> ProjectFiles::chooseFolder(const QString &title, const QString &toolTip) const
{
    // No parent; the working directory by name, since an empty one would mean the folder of the
    // last file dialog.
    QFileDialog dialog(nullptr, QString(), QDir::currentPath(), QString());
    dialog.setWindowTitle(title);
    dialog.setToolTip(toolTip);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setFileMode(QFileDialog::Directory);
    // Qt's own dialog is used, and with ShowDirsOnly off it lists files too, while only a folder
    // can be chosen.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    dialog.setModal(true);
    const QStringList chosen = m_runDialog(dialog);
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.first();
}

bool ProjectFiles::read(const QString &path, QString &warnings) const
{
    bool upgraded = false;
    // On failure warnings holds the text shown as the box's main message, with the path below it.
    if (AppModel::instance()->loadConfiguration(path, warnings, upgraded, lineName(), true))
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Error loading file"), warnings, QMessageBox::Ok,
                    &m_window.mainWindow());
    box.setInformativeText(QDir::toNativeSeparators(path));
    fitToRead(box); // the path breaks at every "/" otherwise
    box.exec();
    return false;
}

void ProjectFiles::reportLoad(const QString &warnings) const
{
    // A load without warnings shows nothing.
    if (warnings.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Load file warning"),
                    tr("Following warning has been raised while loading the file,\n"
                       "further use of the loaded data only at own risk:\n\n%1")
                        .arg(warnings),
                    QMessageBox::Ok, &m_window.mainWindow());
    fitToRead(box);
    box.exec();
}

bool ProjectFiles::write(const QString &path) const
{
    QString reason;
    // On failure reason is shown as the box's informative text, under the file's path.
    if (project().saveConfiguration(path, &reason))
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Error"), tr("Can't save file\n%1").arg(path), QMessageBox::Ok,
                    &m_window.mainWindow());
    box.setInformativeText(reason);
    fitToRead(box);
    box.exec();
    return false;
}

ProjectFiles::UnsavedAnswer ProjectFiles::askAboutUnsaved() const
{
    QMessageBox box(QMessageBox::Question, tr("Unsaved data"),
                    tr("You have unsaved data. Do you want to save your changes before closing?"),
                    QMessageBox::NoButton, &m_window.mainWindow());
    box.addButton(QMessageBox::Cancel);
    box.addButton(QMessageBox::SaveAll);
    box.addButton(QMessageBox::Discard);
    // Cancel is default and escape button, so Enter or Esc keeps the project unsaved and the
    // operation stopped.
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    if (auto *buttons = box.findChild<QDialogButtonBox *>())
        buttons->setCenterButtons(true);
    switch (box.exec()) {
    case QMessageBox::SaveAll:
        return UnsavedAnswer::SaveAll;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
    // Closing the box any other way also counts as Cancel.
    default:
        return UnsavedAnswer::Cancel;
    }
}

void ProjectFiles::rememberDirOfFilename(const QString &path)
{
    QSettings().setValue(kvo::config::LAST_USED_DIRECTORY_KEY, QFileInfo(path).absolutePath());
}

QStringList ProjectFiles::fileList()
{
    QStringList files = storedFileList();
    // Files that are gone stay stored: they may come back, on a drive plugged in again.
    files.removeIf([](const QString &file) { return !QFileInfo::exists(file); });
    return files;
}

void ProjectFiles::addToFileList(const QString &path)
{
    QStringList files = storedFileList();
    // An absolute path with forward slashes, so one file reached by a relative path or by
    // backslashes stays a single entry, which removeOne then moves to the front.
    const QString entry = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    files.removeOne(entry);
    files.prepend(entry);
    // With ten entries stored, adding a new file drops the oldest one.
    while (files.size() > MAX_RECENT_FILES)
        files.removeLast();
    QSettings().setValue(recentFilesKey(), files.join(QLatin1Char(';')));
    setFileListMenuEntries();
}

void ProjectFiles::setFileListMenuEntries()
{
    QMenu &menu = m_window.recentFilesMenu();
    // An entry may be the one whose trigger led here, so it goes once its signal has returned.
    const QList<QAction *> old = menu.actions();
    for (QAction *action : old) {
        menu.removeAction(action);
        action->deleteLater();
    }
    for (const QString &file : fileList()) {
        // "&" in a path would otherwise mark a shortcut key.
        QAction *entry = menu.addAction(QString(file).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The lambda holds the path itself, not the menu text with its doubled "&"; the connection
        // ends with the entry.
        QObject::connect(entry, &QAction::triggered, entry, [this, file] {
            if (checkForUnsaved())
                loadFile(file);
        });
    }
    // Greyed while empty: an empty submenu that was pointed at could stay shut once it had entries.
    menu.menuAction()->setEnabled(!menu.isEmpty());
}

QString ProjectFiles::accessibleFolder(const QString &folder)
{
    const QString accessible = kvo::model::makePathAccessible(folder);
    // When makePathAccessible returns an empty string, the folder is used as chosen.
    return accessible.isEmpty() ? folder : accessible;
}

void ProjectFiles::exportDat()
{
    const std::optional<QString> folder = chooseFolder(
        tr("Select folder for saving the files"),
        QStringLiteral("Choose a target directory for the generated RF and system configuration files"));
    if (folder)
        writeDatFile(*folder);
}

void ProjectFiles::writeDatFile(const QString &folder)
{
    const QString target =
        QDir::cleanPath(accessibleFolder(folder) + QLatin1Char('/') + kvo::config::DEFAULT_RFDAT_FILE);
    QString errorText;
    if (kvo::model::writers::writeRFDatFile(*project().configuration(), target, errorText, {})) {
        // Remembers the folder of the written file for the next file dialog.
        rememberDirOfFilename(target);
        m_window.updateWindowTitle();
        return;
    }
    QMessageBox::warning(
        &m_window.mainWindow(), tr("Write error"),
        tr("Error while writing RF configuration file:\n%1\nError: %2").arg(target, errorText));
}

void ProjectFiles::exportC()
{
    QStatusBar *bar = m_window.mainWindow().statusBar();
    bar->clearMessage();
    const std::optional<QString> folder =
        chooseFolder(tr("Select folder for saving the C files"),
                     tr("Choose a target directory for the generated C files"));
    if (!folder)
        return;
    project(); // for the window's C writer, which reads it itself
    QString errorText;
    if (!m_window.exportCFiles(accessibleFolder(*folder), errorText)) {
        // The message names the folder as chosen, not the path given to the writer.
        bar->showMessage(tr("Files have been exported to %1").arg(*folder), EXPORTED_MESSAGE_MS);
        return;
    }
    QMessageBox box(QMessageBox::Warning, tr("C file generation failed!"),
                    tr("C file generation failed.\nError: %1").arg(errorText), QMessageBox::Ok);
    fitToRead(box);
    box.exec();
}

kvo::conv::MetaData ProjectFiles::metaData() const
{
    const QString currentFile = m_window.currentFile();
    const QString input =
        currentFile.isEmpty() ? QStringLiteral(".") + version::TARSOLA_CFGFILE_EXT : currentFile;
    return {
        {"Config Tool version", version::TARSOLA_VERSION.toStdString()},
        {"Date/Time", m_clock().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()},
        {"Input file", input.toStdString()},
    };
}

} // namespace kvo::ui
