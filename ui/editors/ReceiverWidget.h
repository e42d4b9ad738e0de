#pragma once

#include "ui/KvoWidget.h"

#include <memory>

namespace kvo::ui {

class Ui_ReceiverABWidget;

// The receiver thresholds of the eight Type A and Type B bit rates, one editor per type.
// GUI thread only.
class ReceiverWidget : public KvoWidget
{
    Q_OBJECT
public:
    explicit ReceiverWidget(QWidget *parent = nullptr);
    ~ReceiverWidget() override;

    // Shows or hides the 212, 424 and 848 kbit/s editors; those of 106 kbit/s always show.
    void setHbrVisibility(bool visible) override;

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;

private:
    std::unique_ptr<Ui_ReceiverABWidget> m_ui;
};

} // namespace kvo::ui
