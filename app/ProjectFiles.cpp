#include "app/ProjectFiles.h"

#include "config/settingskeys.h"
#include "model/AppModel.h"
#include "model/KvoConfig.h"
#include "model/KvoRfDatWriter.h"
#include "model/pathutils.h"
#include "model/version.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>

#include <algorithm>
#include <utility>

namespace kvo::ui {

namespace {

using kvo::model::AppModel;

// The recent-files list keeps this many of the newest files.
constexpr qsizetype MAX_RECENT_FILES = 10;
// Lines of a message box up to this many average characters stay whole.
constexpr int READABLE_LINE_CHARACTERS = 120;

QString lineName()
{
    return version::DiversityNames.value(version::THIS_DIVERSITY);
}

QString recentFilesKey()
{
    return kvo::config::LAST_USED_FILELIST_KEY + lineName();
}

// The stored recent files, newest first, without the empty parts a hand-edited value may hold.
QStringList storedFileList()
{
    return QSettings().value(recentFilesKey()).toString().split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

QString lastUsedDir()
{
    return QSettings().value(kvo::config::LAST_USED_DIRECTORY_KEY).toString();
}

// A message box is only as wide as its widest unbreakable line, and wraps longer lines into a
// narrow column. A spacer as wide as its widest line, up to READABLE_LINE_CHARACTERS, keeps the
// lines whole where they fit.
void widenToRead(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    const auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (!grid || !label || grid->indexOf(label) < 0)
        return;
    const QFontMetrics metrics = label->fontMetrics();
    int widest = 0;
    for (const QString &line : (box.text() + QLatin1Char('\n') + box.informativeText()).split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // A little more than the line itself: a label wraps a line that fills it to the last pixel.
    const int width =
        std::min(widest + metrics.averageCharWidth(), metrics.averageCharWidth() * READABLE_LINE_CHARACTERS);
    int row = 0;
    int column = 0;
    int rowSpan = 0;
    int columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), column, 1,
                  columnSpan);
}

QStringList execDialog(QFileDialog &dialog)
{
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

} // namespace

ProjectFiles::ProjectFiles(QWidget *window)
    : m_window(window)
    , m_runDialog(&execDialog)
    , m_clock(&QDateTime::currentDateTime)
{
}

void ProjectFiles::setDialogRunner(DialogRunner runner)
{
    m_runDialog = std::move(runner);
}

void ProjectFiles::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QString ProjectFiles::chooseFileToLoad() const
{
    QFileDialog dialog(m_window, QStringLiteral("Load configuration file for ") + lineName(), lastUsedDir(),
                       QStringLiteral("*.") + version::TARSOLA_CFGFILE_EXT);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QStringList chosen = m_runDialog(dialog);
    return chosen.isEmpty() ? QString() : chosen.first();
}

QString ProjectFiles::chooseFileToSave() const
{
    const QString suffix = QLatin1Char('.') + version::TARSOLA_CFGFILE_EXT;
    QFileDialog dialog(m_window, QStringLiteral("Store configuration file for ") + lineName(), lastUsedDir(),
                       QLatin1Char('*') + suffix);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog then asks before it replaces "name.vltmox" when the user typed "name".
    dialog.setDefaultSuffix(version::TARSOLA_CFGFILE_EXT);
    const QStringList chosen = m_runDialog(dialog);
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return QString();
    QString name = chosen.first();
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
    if (AppModel::instance()->loadConfiguration(path, warnings, upgraded, lineName(), true))
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Error loading file"), warnings, QMessageBox::Ok, m_window);
    box.setInformativeText(QDir::toNativeSeparators(path));
    widenToRead(box); // the path breaks at every "/" otherwise
    box.exec();
    return false;
}

void ProjectFiles::reportLoad(const QString &warnings) const
{
    if (warnings.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, tr("Load file warning"),
                    tr("Following warning has been raised while loading the file,\n"
                       "further use of the loaded data only at own risk:\n\n%1")
                        .arg(warnings),
                    QMessageBox::Ok, m_window);
    widenToRead(box);
    box.exec();
}

bool ProjectFiles::write(const QString &path) const
{
    QString reason;
    if (AppModel::instance()->saveConfiguration(path, &reason))
        return true;
    QMessageBox box(QMessageBox::Warning, tr("Error"), tr("Can't save file\n%1").arg(path), QMessageBox::Ok,
                    m_window);
    box.setInformativeText(reason);
    widenToRead(box);
    box.exec();
    return false;
}

ProjectFiles::UnsavedAnswer ProjectFiles::askAboutUnsaved() const
{
    QMessageBox box(QMessageBox::Question, tr("Unsaved data"),
                    tr("You have unsaved data. Do you want to save your changes before closing?"),
                    QMessageBox::NoButton, m_window);
    box.addButton(QMessageBox::Cancel);
    box.addButton(QMessageBox::SaveAll);
    box.addButton(QMessageBox::Discard);
    box.setDefaultButton(QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    if (auto *buttons = box.findChild<QDialogButtonBox *>())
        buttons->setCenterButtons(true);
    switch (box.exec()) {
    case QMessageBox::SaveAll:
        return UnsavedAnswer::SaveAll;
    case QMessageBox::Discard:
        return UnsavedAnswer::Discard;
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
    const QString entry = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    files.removeOne(entry);
    files.prepend(entry);
    while (files.size() > MAX_RECENT_FILES)
        files.removeLast();
    QSettings().setValue(recentFilesKey(), files.join(QLatin1Char(';')));
}

QString ProjectFiles::accessibleFolder(const QString &folder)
{
    const QString accessible = kvo::model::makePathAccessible(folder);
    return accessible.isEmpty() ? folder : accessible;
}

std::optional<QString> ProjectFiles::writeDatFile(const QString &folder) const
{
    const QString target = QDir::cleanPath(accessibleFolder(folder) + QLatin1Char('/') + kvo::config::DEFAULT_RFDAT_FILE);
    QString errorText;
    if (kvo::model::writers::writeRFDatFile(*AppModel::instance()->configuration(), target, errorText, {}))
        return target;
    QMessageBox::warning(m_window, tr("Write error"),
                         tr("Error while writing RF configuration file:\n%1\nError: %2").arg(target, errorText));
    return std::nullopt;
}

void ProjectFiles::reportCExportFailure(const QString &errorText) const
{
    QMessageBox box(QMessageBox::Warning, tr("C file generation failed!"),
                    tr("C file generation failed.\nError: %1").arg(errorText), QMessageBox::Ok);
    widenToRead(box);
    box.exec();
}

kvo::conv::MetaData ProjectFiles::metaData(const QString &currentFile) const
{
    const QString input = currentFile.isEmpty() ? QStringLiteral(".") + version::TARSOLA_CFGFILE_EXT : currentFile;
    return {
        {"Config Tool version", version::TARSOLA_VERSION.toStdString()},
        {"Date/Time", m_clock().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString()},
        {"Input file", input.toStdString()},
    };
}

} // namespace kvo::ui
