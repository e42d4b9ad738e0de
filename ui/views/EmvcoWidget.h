#pragma once

#include "apps/EmvCoStatus.h"
#include "hip/EmvCoConfiguration.h"
#include "ui/KvoWidget.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <chrono>
#include <memory>

class QPushButton;

namespace kvo::model {
class EmvCoSettingsParam;
}

namespace kvo::ui {

class Ui_EmvcoWidget;

// The EMVCo loopback with its lamps, and the device test environment with its continuous and
// short commands. Every choice lives in the configuration's EMVCo settings; during a run on the
// test tab a choice the board uses goes to it at once. GUI thread only.
class EmvcoWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit EmvcoWidget(QWidget *parent = nullptr);
    ~EmvcoWidget() override;

    // "yyyy-MM-dd HH:mm:ss:mmm:uuu" and a tab, in local time.
    [[nodiscard]] static QString consoleTimestamp(const std::chrono::system_clock::time_point &time);

    static constexpr std::chrono::milliseconds CONSOLE_REFRESH{200};

public slots:
    void consoleMessage(const std::chrono::system_clock::time_point &time, const QString &text);
    void updateStatus(const kvo::apps::EmvCoStatus &status);
    void startApp();
    void stopApp() override;
    void updateTextOutput();
    void updateUIModel();
    void handleCommandChange(QPushButton *button, bool checked);
    void handleActionChange(QPushButton *button, bool checked);

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;
    void onRunStarted() override;
    void onRunEnded() override;

private:
    // A stored one-shot action is never replayed at a start; a looping wake-up is shown looping.
    void validateStartConditions();
    void onTabChanged(int index);
    void onLoopToggled(QPushButton *wakeUp, bool &loopSetting, bool on);
    void setRunningControls(bool running);

    std::unique_ptr<Ui_EmvcoWidget> m_ui;
    QPointer<kvo::model::EmvCoSettingsParam> m_settings; // not owned
    std::array<QPushButton *, 3> m_commandButtons{};     // Carrier, Transac A, Transac B
    std::array<QPushButton *, 5> m_actionButtons{};      // RESET, WUPA, WUPB, RATS, ATTRIB
    QTimer m_consoleTimer{this};
    bool m_skipNextUpdate = false; // a loop switch whose change the board must not see yet
    bool m_sendNextUpdate = false; // a command button was clicked: the next update goes out
    // The record the board last got (or was spared): only a change of it is sent.
    kvo::hip::EmvCoConfiguration m_sentRecord;
};

} // namespace kvo::ui
