#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kvo::model {
class AppConfigPollingSetting;
} // namespace kvo::model

namespace kvo::ui {

class Ui_AppConfigPollingWidget;

// The page of the reader's discovery loop: loop kind, poll mode and bail-out, polled technologies,
// protocol options, wake-up sources, card mode and idle time, with the C snippet that sets them up.
// Edits go straight into the bound settings object. GUI thread only.
class AppConfigPollingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AppConfigPollingWidget(QWidget *parent = nullptr);
    ~AppConfigPollingWidget() override;

    // Binds the settings and fills the page from them; null unbinds and keeps what is shown.
    // Binding the same settings again adds no second refresh.
    void setSetting(kvo::model::AppConfigPollingSetting *setting);

    // What any change of the bound settings runs: enabling rules, loop controls, poll mode, snippet.
    void updateUIModel();

    // Puts the snippet as shown on the clipboard.
    void generateCodeSnippet() const;

signals:
    // True exactly when the settings listen (card mode) with at least one listen type.
    void cardModeSettingChanged(bool enabled);

private:
    void connectUISignals();
    void setDiscoveryLoop(int entry);
    void setNthCycle(int cycle);
    void setPollMode(int entry);
    void clickTypeF(bool is212, bool checked);
    void emitCardMode();
    // A loop with card detection needs a pause between its cycles: the idle time's range follows it.
    void applyIdleMinimum(int loopEntry);
    void modelLogic();

    std::unique_ptr<Ui_AppConfigPollingWidget> m_ui;
    QPointer<kvo::model::AppConfigPollingSetting> m_setting; // owned by its configuration; null until bound
};

} // namespace kvo::ui
