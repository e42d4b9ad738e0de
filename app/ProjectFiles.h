#pragma once

#include "conv/DatModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QMainWindow;
class QMenu;
class QMimeData;

namespace kvo::model {
class AppModel;
}

namespace kvo::ui {

// The main window's project files from start to finish: open through the dialog, a drop or a
// recent-files entry, save and save as, the unsaved-data question, loading a default project,
// the recent-files list and its menu, the report of a load, and the DAT and C exports. It reaches
// the window through Window only. GUI thread only.
class ProjectFiles
{
    Q_DECLARE_TR_FUNCTIONS(kvo::ui::MainWindow)
public:
    // What project files need of the window; a test may stand in for it.
    class Window
    {
    public:
        // The parent of the project dialogs and of the boxes; its status bar reports.
        virtual QMainWindow &mainWindow() = 0;
        // The "Recent Files" menu.
        virtual QMenu &recentFilesMenu() = 0;
        virtual QString currentFile() const = 0;
        virtual void setCurrentFile(const QString &file) = 0;
        // Binds the views to the configuration that has just become current, and shows it.
        virtual void updateUiModel() = 0;
        virtual void updateWindowTitle() = 0;
        // Writes the C files into the folder; true when the export failed, with the reason in
        // errorText.
        [[nodiscard]] virtual bool exportCFiles(const QString &folder, QString &errorText) = 0;

    protected:
        ~Window() = default;
    };

    // Shows a prepared file dialog and returns its selected entries; empty when it was cancelled.
    using DialogRunner = std::function<QStringList(QFileDialog &dialog)>;
    // The local time of an export's metadata.
    using Clock = std::function<QDateTime()>;

    explicit ProjectFiles(Window &window);

    void setDialogRunner(DialogRunner runner);
    void setClock(Clock clock);

    // The window's title for the current file: the unsaved mark, the file's name, the tool.
    static QString windowTitle(const QString &currentFile);

public: // the project
    // The unsaved-data question, then the open dialog and loadFile().
    void open();
    // Makes the file the current project and reports what reading it changed of its values; a
    // file that does not load is reported and the open project stays. Callers ask
    // checkForUnsaved() first.
    void loadFile(const QString &path);
    // One project file is dragged over the window, and no board application runs.
    static bool acceptsDrop(const QMimeData &data);
    // The first file of a drop, after the unsaved-data question; nothing while a board
    // application runs.
    void drop(const QMimeData &data);
    // saveCurrentFile() with a current file, else Save As.
    void save();
    // Save As: true only when a file was chosen and written.
    [[nodiscard]] bool saveAs();
    // Writes the configuration to the current file; a failure is reported and leaves the file on
    // disk and the unsaved mark as they were. True when the file was written.
    [[nodiscard]] bool saveCurrentFile();
    // The unsaved-data question, a value still being typed counted: true to go on, false to stop
    // the operation. Save All goes on only when Save As wrote the project.
    [[nodiscard]] bool checkForUnsaved();
    // Loads the default project of a set-up (empty: the line's generic one) after the
    // unsaved-data question; true when it was loaded.
    [[nodiscard]] bool loadDefault(const QString &setupName);

public: // the recent files and the dialogs' start folder, in the settings store
    // The file's folder becomes the start folder of the open and save dialogs.
    static void rememberDirOfFilename(const QString &path);
    // The recent project files that still exist, newest first.
    static QStringList fileList();
    // Puts the file at the head of the list, which keeps the ten newest, and of the menu.
    void addToFileList(const QString &path);
    // Rebuilds the "Recent Files" menu from fileList().
    void setFileListMenuEntries();

public: // exports
    // Asks for a folder and writes "NSC_RF_CONFIG.dat" into it.
    void exportDat();
    // Writes "NSC_RF_CONFIG.dat" into the folder; a failure is reported.
    void writeDatFile(const QString &folder);
    // Asks for a folder and has the window write the C files into it; the status bar tells
    // where they went, a box why they did not.
    void exportC();
    // What the C files name as their origin: tool version, time of the export, project file.
    kvo::conv::MetaData metaData() const;

private:
    // The project as the pages show it: a value still being typed is committed first, as leaving
    // its field would. What saves or exports the project, or may drop it, reads it through here.
    static kvo::model::AppModel &project();
    // The folder dialog of the exports: the first entry chosen.
    std::optional<QString> chooseFolder(const QString &title, const QString &toolTip) const;
    // The form of a folder handed to the writers; the folder itself where it has no other form.
    static QString accessibleFolder(const QString &folder);
    QString chooseFileToLoad() const;
    // The extension is appended to a name that lacks it.
    QString chooseFileToSave() const;
    // Reads the file into the model; a failure is reported, and the open project stays. warnings
    // gets what the reader has to say about a file it read.
    [[nodiscard]] bool read(const QString &path, QString &warnings) const;
    // Shows what the reader had to say about a file it read, the values it changed included;
    // nothing when it said nothing.
    void reportLoad(const QString &warnings) const;
    // Writes the project; a failure is reported. True when the file was written.
    [[nodiscard]] bool write(const QString &path) const;
    enum class UnsavedAnswer { Cancel, SaveAll, Discard };
    UnsavedAnswer askAboutUnsaved() const;

    Window &m_window;
    DialogRunner m_runDialog;
    Clock m_clock;
};

} // namespace kvo::ui
