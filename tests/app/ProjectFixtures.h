#pragma once

#include "app/ProjectFiles.h"
#include "model/AppModel.h"
#include "model/FileFixtures.h"
#include "model/KvoConfig.h"
#include "model/KvoJsonWriter.h"
#include "support/ModalAnswerer.h"
#include "support/RunTimeout.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

// What the project-file tests share: the user at the file dialogs, projects written from the
// current configuration, and the menus and dialogs as they read them.

inline const QString TOOL = QStringLiteral("KVO7xxK MOX Config Tool 1.5.0");
inline const QDateTime EXPORT_TIME(QDate(2024, 3, 5), QTime(7, 8, 9));

// Presses stop and answers No to the board scan that the window runs once the run has ended;
// true when the run has ended and the scan was answered.
inline bool stopRunDecliningScan(QAbstractButton &stop)
{
    ModalAnswerer answerer;
    answerer.reject();
    stop.click();
    return QTest::qWaitFor(
        [&] { return answerer.done() && !kvo::model::AppModel::instance()->measurementRunning(); },
        RUN_TIMEOUT_MS);
}

// A file dialog as it was prepared.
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

// Stands in for the user at the project's file dialogs: each dialog takes the next queued answer,
// the entries it returns (none: cancelled); a dialog without an answer is cancelled.
class DialogScript
{
public:
    void answer(const QStringList &entries) { m_answers.append(entries); }
    void cancel() { m_answers.append(QStringList()); }

    kvo::ui::ProjectFiles::DialogRunner runner()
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

inline QByteArray projectDocument(const kvo::model::KvoConfig &config)
{
    return kvo::model::writers::KvoJsonWriter().writeJson(config).toJson(QJsonDocument::Indented);
}

// The default project of a set-up as a fresh model loads it.
inline QByteArray defaultProject(const QString &setupName)
{
    kvo::model::AppModel reference;
    return reference.loadDefaultConfiguration(setupName) ? projectDocument(*reference.configuration())
                                                         : QByteArray();
}

// The current configuration as a project file, changed by edit on its main object.
inline bool writeProject(const QString &path, const std::function<void(QJsonObject &)> &edit = {})
{
    QJsonObject root =
        QJsonDocument::fromJson(projectDocument(*kvo::model::AppModel::instance()->configuration())).object();
    QJsonObject main = root.value("kvo-config").toObject();
    if (edit)
        edit(main);
    root["kvo-config"] = main;
    return writeFile(path, QJsonDocument(root).toJson());
}

// The exports' dialog: Qt's own, in the working directory, for a folder with its files listed.
inline bool isFolderDialog(const SeenDialog &dialog)
{
    return dialog.fileMode == QFileDialog::Directory &&
           dialog.options.testFlag(QFileDialog::DontUseNativeDialog) &&
           !dialog.options.testFlag(QFileDialog::ShowDirsOnly) &&
           !dialog.flags.testFlag(Qt::WindowContextHelpButtonHint) && !dialog.hasParent &&
           dialog.directory == QDir::currentPath();
}

inline QStringList menuTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->actions())
        texts.append(action->text());
    return texts;
}

// The status bar clears its message with a timer of its own: one runs for this interval.
inline bool hasTimer(const QStatusBar *bar, int intervalMs)
{
    const QList<QTimer *> timers = bar->findChildren<QTimer *>();
    return std::any_of(timers.begin(), timers.end(), [intervalMs](const QTimer *timer) {
        return timer->isActive() && timer->interval() == intervalMs;
    });
}

// Answers the unsaved-data question with Save All, and its Save As as saveAs says: "cancelled",
// "failed" (into a missing folder; the error box gets its OK) or "written" (dir's "saved.vltmox").
inline void answerSaveAll(const QTemporaryDir &dir, DialogScript &dialogs, ModalAnswerer &answerer,
                          const QString &saveAs)
{
    answerer.press(QDialogButtonBox::SaveAll);
    if (saveAs == "failed") {
        dialogs.answer({dir.filePath("no-such-folder/saved.vltmox")});
        answerer.press(QDialogButtonBox::Ok);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Can't save file"));
    } else if (saveAs == "written") {
        dialogs.answer({dir.filePath("saved.vltmox")});
    } else {
        dialogs.cancel();
    }
}

// The outcomes of an export, as a table's one column "outcome".
inline void addExportOutcomes()
{
    QTest::addColumn<QString>("outcome");
    QTest::newRow("written") << "written";
    QTest::newRow("failed") << "failed";
    QTest::newRow("cancelled") << "cancelled";
}

// Queues the answer to an export's folder dialog: "written" (into dir's "out"), "failed" or
// "cancelled", and returns the folder answered. For a failure the folder is missing, the writer
// logs failureLog and the error box gets its OK.
inline QString answerFolderDialog(const QTemporaryDir &dir, DialogScript &dialogs, const QString &outcome,
                                  ModalAnswerer &answerer, const QString &failureLog)
{
    QDir().mkpath(dir.filePath("out"));
    const QString folder = dir.filePath(outcome == "written" ? "out" : "missing");
    if (outcome == "cancelled")
        dialogs.cancel();
    else
        dialogs.answer({folder});
    if (outcome == "failed") {
        answerer.press(QDialogButtonBox::Ok);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(failureLog));
    }
    return folder;
}
