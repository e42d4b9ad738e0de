#pragma once

#include "ui/KvoWidget.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>

namespace kvo::model {
class FeliCaSettingsParam;
}

namespace kvo::ui {

class Ui_FeliCaWidget;

// The FeliCa device tests: performance, reader/writer digital protocol and generic commands, one
// tab each, bound to the configuration's FeliCa settings. The board logs the test; a line that
// ends it stops the run. GUI thread only.
class FeliCaWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit FeliCaWidget(QWidget *parent = nullptr);
    ~FeliCaWidget() override;

    static constexpr std::chrono::milliseconds CONSOLE_REFRESH{200};

public slots:
    void consoleMessage(const QString &line);
    void startApp();
    void stopApp() override;
    void updateTextOutput();

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;
    void onRunStarted() override;
    void onRunEnded() override;

private:
    void clearConsole();
    // A test control the run must not change under the worker.
    void setTestControlsEnabled(bool enabled);

    std::unique_ptr<Ui_FeliCaWidget> m_ui;
    QPointer<kvo::model::FeliCaSettingsParam> m_settings; // not owned
    QTimer m_consoleTimer{this};
    bool m_stopPending = false; // the test ended while Stop could not be pressed yet
};

} // namespace kvo::ui
