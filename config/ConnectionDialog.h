#pragma once

#include "config/IWizard.h"

#include <QDialog>
#include <QStringList>

#include <memory>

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
    // Abort, Escape and anything else that rejects: no port stays recorded.
    void reject() override;

public: // IWizard
    void detectionDone() override;
    bool requestUserSelectBoard(const std::vector<kvo::hip::ConnectedBoardPortInfo> &boards,
                                kvo::hip::ConnectedBoardPortInfo &selected) override;
    // Shows at most STATUS_TEXT_LIMIT characters; the whole text is the tool tip.
    void showStatusMessage(const QString &text) override;

    static constexpr qsizetype STATUS_TEXT_LIMIT = 70;

private:
    void setStatusText(const QString &text);

    const QStringList m_devices; // first, so it outlives the logic, which keeps a reference to it
    std::unique_ptr<Ui::ConnectionDialog> m_ui;
    std::unique_ptr<ConnectionWizardLogic> m_logic;
    QStatusBar *m_statusBar;
};

} // namespace kvo::ui
