#pragma once

#include "conv/DatModel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QFileDialog;
class QWidget;

namespace kvo::ui {

// The main window's project files and exports: the file and folder dialogs, the recent-files
// list and the dialogs' start folder, reading and writing a project, writing the DAT file, and
// the boxes that report them. GUI thread only.
class ProjectFiles
{
    Q_DECLARE_TR_FUNCTIONS(kvo::ui::MainWindow)
public:
    // Shows a prepared file dialog and returns its selected entries; empty when it was cancelled.
    using DialogRunner = std::function<QStringList(QFileDialog &dialog)>;
    // The local time of an export's metadata.
    using Clock = std::function<QDateTime()>;

    // The window is the parent of the project dialogs and of the boxes.
    explicit ProjectFiles(QWidget *window);

    void setDialogRunner(DialogRunner runner);
    void setClock(Clock clock);

public: // dialogs; each returns an empty text when it was cancelled
    QString chooseFileToLoad() const;
    // The extension is appended to a name that lacks it.
    QString chooseFileToSave() const;
    // The folder dialog of the exports: the first entry chosen.
    std::optional<QString> chooseFolder(const QString &title, const QString &toolTip) const;

public: // the project
    // Reads the file into the model; a failure is reported, and the open project stays. warnings
    // gets what the reader has to say about a file it read.
    [[nodiscard]] bool read(const QString &path, QString &warnings) const;
    // Shows what the reader had to say about a file it read, the values it changed included;
    // nothing when it said nothing.
    void reportLoad(const QString &warnings) const;
    // Writes the project; a failure is reported. True when the file was written.
    [[nodiscard]] bool write(const QString &path) const;
    enum class UnsavedAnswer { Cancel, SaveAll, Discard };
    // The unsaved-data question.
    UnsavedAnswer askAboutUnsaved() const;

public: // the recent files and the dialogs' start folder, in the settings store
    static void rememberDirOfFilename(const QString &path);
    // The recent project files that still exist, newest first.
    static QStringList fileList();
    // Puts the file at the head of the list, which keeps the ten newest.
    static void addToFileList(const QString &path);

public: // exports
    // The form of a folder handed to the writers; the folder itself where it has no other form.
    static QString accessibleFolder(const QString &folder);
    // Writes "NSC_RF_CONFIG.dat" into the folder and returns its path; a failure is reported.
    std::optional<QString> writeDatFile(const QString &folder) const;
    void reportCExportFailure(const QString &errorText) const;
    // What the C files name as their origin: tool version, time of the export, project file.
    kvo::conv::MetaData metaData(const QString &currentFile) const;

private:
    QWidget *m_window;
    DialogRunner m_runDialog;
    Clock m_clock;
};

} // namespace kvo::ui
