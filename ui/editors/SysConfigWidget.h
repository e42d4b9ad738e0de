#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kvo::model {
class KvoConfig;
class SystemConfig;
} // namespace kvo::model

namespace kvo::ui {

class Ui_SysConfig;

// The page of the chip's system settings (peripherals, SPI clock, over-temperature shutdown) with
// the C snippet that applies them. Edits go straight into the bound SystemConfig. GUI thread only.
class SysConfigWidget : public QWidget
{
    Q_OBJECT
public:
    explicit SysConfigWidget(QWidget *parent = nullptr);
    ~SysConfigWidget() override;

    // Binds the configuration's system settings and fills the page from them; null is ignored.
    // Binding the same settings again adds no second refresh.
    void setConfig(kvo::model::KvoConfig *config);

    // Fills the controls and the snippet from the bound settings; a value outside a control's
    // range is shown clamped and stored so.
    void updateUIModel();

    // fixedSupply true disables the VDD_TX control: the identified board has no DC/DC converter
    // to set. The control stays hidden either way.
    void setDcDcConfigEnabled(bool fixedSupply);

private:
    void copySnippet() const;

    std::unique_ptr<Ui_SysConfig> m_ui;
    QPointer<kvo::model::SystemConfig> m_config; // owned by its configuration; null until bound
};

} // namespace kvo::ui
