#pragma once

#include "config/ConnectionDialog.h"
#include "config/ConnectionWizardLogic.h"
#include "config/KvoStatusIcon.h"
#include "config/settingskeys.h"

#include "support/TestSettings.h"
#include "support/ThreadHold.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <functional>

// What a modal dialog showed when it was seen first.
struct SeenDialog
{
    QString title;
    QString text; // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    QStringList buttons;                          // texts of its push buttons, in layout order
    QMessageBox::StandardButtons standardButtons; // a message box's
};

// Watches for visible dialogs whose title is `title`, from whatever modal loop is running, records
// each one once and, after `delay`, hands it to `act` (which closes it).
class ModalWatcher : public QObject
{
public:
    using Action = std::function<void(QDialog *)>;

    ModalWatcher(const QString &title, Action act,
                 std::chrono::milliseconds delay = std::chrono::milliseconds(0))
        : m_title(title)
        , m_act(std::move(act))
        , m_delay(delay)
    {
        connect(&m_poll, &QTimer::timeout, this, &ModalWatcher::poll);
        m_poll.start(10);
    }

    const QList<SeenDialog> &seen() const { return m_seen; }

    // Closes a message box with OK.
    static void clickOk(QDialog *dialog)
    {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        QVERIFY(box);
        QVERIFY(box->button(QMessageBox::Ok));
        box->button(QMessageBox::Ok)->click();
    }

private:
    void poll()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QDialog *>(widget);
            if (!dialog || !dialog->isVisible() || dialog->windowTitle() != m_title ||
                m_handled.contains(dialog))
                continue;
            if (!m_pending.contains(dialog)) {
                m_pending.insert(dialog);
                m_seen.append(describe(dialog));
                m_since.insert(dialog, QElapsedTimer());
                m_since[dialog].start();
            }
            if (m_since[dialog].elapsed() >= m_delay.count()) {
                m_handled.insert(dialog);
                m_act(dialog);
                return; // the action may have deleted windows of the list
            }
        }
    }

    static SeenDialog describe(QDialog *dialog)
    {
        SeenDialog seen;
        seen.title = dialog->windowTitle();
        seen.parent = dialog->parentWidget();
        if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.standardButtons = box->standardButtons();
            for (QAbstractButton *button : box->buttons())
                seen.buttons.append(button->text());
            return seen;
        }
        const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
        for (QPushButton *button : buttons)
            seen.buttons.append(button->text());
        return seen;
    }

    QString m_title;
    Action m_act;
    std::chrono::milliseconds m_delay;
    QTimer m_poll;
    QList<SeenDialog> m_seen;
    QSet<QDialog *> m_pending;
    QSet<QDialog *> m_handled;
    QHash<QDialog *, QElapsedTimer> m_since;
};

// The connection dialog of the running modal loop, or null.
inline kvo::ui::ConnectionDialog *openConnectionDialog()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<kvo::ui::ConnectionDialog *>(widget);
        if (dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Runs `script` inside the next modal loop, on the connection dialog shown there. The script may
// use QTRY_* (they run the loop further). A dialog still open afterwards is aborted, so a failed
// script never leaves the loop running.
inline void duringWizard(std::function<void(kvo::ui::ConnectionDialog &)> script)
{
    QTimer::singleShot(0, qApp, [script = std::move(script)] {
        const QPointer<kvo::ui::ConnectionDialog> dialog = openConnectionDialog();
        QVERIFY2(dialog, "no connection dialog is open");
        script(*dialog);
        if (dialog && dialog->isVisible())
            dialog->reject();
    });
}

// A connection dialog that can keep the wizard's job where it announces a status text, right after
// the text is sent, until the test lets it go. The job must announce nothing else while the window
// is being destroyed: the window stops its logic only after this part of it is gone.
class AnnouncementDialog : public kvo::ui::ConnectionDialog
{
public:
    explicit AnnouncementDialog(QWidget *parent = nullptr)
        : ConnectionDialog({kvo::config::DEVICE_NAME_EVALBOARD}, parent)
    {}
    ~AnnouncementDialog() override { m_hold.end(); }

    // Holds the job that next announces text.
    void holdAt(const QString &text)
    {
        m_hold.arm([this, &text] { m_text = text; });
    }
    [[nodiscard]] bool holding() const { return m_hold.holding(); }
    void release() { m_hold.release(); }

    void showStatusMessage(const QString &text) override
    {
        ConnectionDialog::showStatusMessage(text);
        if (QThread::currentThread() != thread())
            m_hold.holdHere([this, &text] { return text == m_text; });
    }

private:
    ThreadHold m_hold;
    QString m_text; // guarded by the hold
};

// Saves a picture of the widget when KVO_SHOTS names a folder; checks it can be taken.
inline void screenshot(QWidget &widget, const QString &name)
{
    const QPixmap picture = widget.grab();
    QVERIFY(!picture.isNull());
    const QString folder = qEnvironmentVariable("KVO_SHOTS");
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        QVERIFY(picture.save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }
}

template <typename T> T *child(QWidget &dialog, const char *name)
{
    return dialog.findChild<T *>(QLatin1String(name));
}

inline kvo::ui::KvoStatusIcon *icon(QWidget &dialog, const char *name)
{
    return child<kvo::ui::KvoStatusIcon>(dialog, name);
}

inline QString labelText(QWidget &dialog, const char *name)
{
    return child<QLabel>(dialog, name)->text();
}

inline QString labelStyle(QWidget &dialog, const char *name)
{
    return child<QLabel>(dialog, name)->styleSheet();
}

inline QStatusBar *statusBar(QWidget &dialog)
{
    return dialog.findChild<QStatusBar *>();
}

// The message the status bar shows.
inline QString statusText(QWidget &dialog)
{
    return child<QLabel>(dialog, "labelStatusText")->text();
}

inline QPushButton *dialogButton(QWidget &dialog, QDialogButtonBox::StandardButton which)
{
    return child<QDialogButtonBox>(dialog, "buttonBox")->button(which);
}

// What a status icon shows, in words: "none", "pending", "success" or "failure".
inline QString shown(kvo::ui::KvoStatusIcon *statusIcon)
{
    if (statusIcon->movie() && statusIcon->movie()->state() == QMovie::Running)
        return QStringLiteral("pending");
    const QPixmap picture = statusIcon->pixmap();
    if (picture.isNull())
        return QStringLiteral("none");
    const QImage image = picture.toImage();
    if (image == QImage(QStringLiteral(":/vorlant/success.png")).convertToFormat(image.format()))
        return QStringLiteral("success");
    if (image == QImage(QStringLiteral(":/vorlant/failure.png")).convertToFormat(image.format()))
        return QStringLiteral("failure");
    return QStringLiteral("other");
}

inline int stateOf(kvo::ui::ConnectionDialog &dialog)
{
    return dialog.logic() ? int(dialog.logic()->state()) : -1;
}
