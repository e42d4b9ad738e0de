#pragma once

#include "config/IWizard.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QStatusBar;

namespace Ui {
class ConnectionDialog;
}

namespace kvo::ui {

class ConnectionWizardLogic;

// The connection wizard's window: one row per step with a text and a status icon, a status bar
// for messages, Abort and Retry. Each exec() runs a new wizard logic, which fills the rows.
class ConnectionDialog : public QDialog, public IWizard
{
    Q_OBJECT
public:
    ConnectionDialog(const QStringList &devices, QWidget *parent);
    ~ConnectionDialog() override;

    // The logic of the last exec(), or null before the first; the dialog keeps it.
    [[nodiscard]] ConnectionWizardLogic *logic() const { return m_logic.get(); }

public slots:
    // Starts a new wizard run and blocks in the dialog's modal loop: Accepted or Rejected.
    int exec() override;

public:
    // Abort, Escape, the window's close button and anything else that rejects: no port stays
    // recorded. A step at work on the board (a firmware upgrade) goes on to its end first; the
    // window says so and closes after it.
    void reject() override;

public: // IWizard
    void detectionDone() override;
    bool requestUserSelectBoard(const std::vector<kvo::hip::ConnectedBoardPortInfo> &boards,
                                kvo::hip::ConnectedBoardPortInfo &selected) override;
    // Shows at most STATUS_TEXT_LIMIT characters; the whole text is the tool tip.
    void showStatusMessage(const QString &text) override;

    static constexpr qsizetype STATUS_TEXT_LIMIT = 70;

private:
    // What Abort or Retry left to do once the running step has ended.
    enum class Pending {
        None,
        Restart,
        Reject,
    };

    void setStatusText(const QString &text);
    void retry();
    void waitForRunningStep(Pending then);
    void onJobFinished();
    void finishReject();

    const QStringList m_devices; // first, so it outlives the logic, which keeps a reference to it
    std::unique_ptr<Ui::ConnectionDialog> m_ui;
    std::unique_ptr<ConnectionWizardLogic> m_logic;
    QStatusBar *m_statusBar;
    QLabel *m_statusText; // in the status bar; wraps, so a long message shows whole
    Pending m_pending = Pending::None;
};

} // namespace kvo::ui
