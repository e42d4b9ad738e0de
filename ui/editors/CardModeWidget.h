#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kvo::model {
class CardModeSetting;
}

namespace kvo::ui {

class Ui_CardModeWidget;

// Card mode: the load-modulation amplitude at reduced power and the RF field detection
// threshold. The other card-mode settings have editors too, bound like these but kept hidden.
class CardModeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CardModeWidget(QWidget *parent = nullptr);
    ~CardModeWidget() override;

    // Null unbinds the page, which keeps what it shows.
    void setSetting(kvo::model::CardModeSetting *settings);

private:
    // Fills the controls from the bound settings; a value the shown field detection box cannot
    // show is stored as the one it shows.
    void modelLogic();

    // The WURX handlers: without a bound settings object, or while the page fills itself, they
    // write nothing.
    [[nodiscard]] kvo::model::CardModeSetting *editable() const;
    void onWurxPollingToggled(int state);
    void onWurxPollingTimeChanged(int microseconds);

    std::unique_ptr<Ui_CardModeWidget> m_ui;
    QPointer<kvo::model::CardModeSetting> m_settings; // owned by the configuration
    bool m_filling = false;
};

} // namespace kvo::ui
