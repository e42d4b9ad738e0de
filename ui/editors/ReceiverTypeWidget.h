#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

namespace kvo::model {
class RxSetting;
}

namespace kvo::ui {

class Ui_ReceiverTypeWidget;

// The receiver noise-level threshold of one NFC type. Edits go straight into the bound RxSetting;
// its gain and input resistance are not touched. GUI thread only.
class ReceiverTypeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ReceiverTypeWidget(QWidget *parent = nullptr);
    ~ReceiverTypeWidget() override;

    // Binds the setting, replacing an earlier binding, and shows its threshold. Binding the same
    // setting again adds no second refresh.
    void setSetting(kvo::model::RxSetting *setting);
    // Shows the bound threshold. One above the box's maximum is shown as the maximum and stored
    // so: what is exported is what is shown.
    void updateUIModel();

private:
    std::unique_ptr<Ui_ReceiverTypeWidget> m_ui;
    QPointer<kvo::model::RxSetting> m_setting; // owned by its configuration; null until bound
};

} // namespace kvo::ui
