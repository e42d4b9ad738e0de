#pragma once

#include "ui/KvoWidget.h"

#include <memory>

namespace kvo::ui {

class Ui_ReceiverFVWidget;

// The receiver thresholds of the two Type F and the three Type V bit rates, one editor per type.
// GUI thread only.
class ReceiverFVWidget : public KvoWidget
{
    Q_OBJECT
public:
    // showTypeV false hides the Type V editors for good.
    explicit ReceiverFVWidget(QWidget *parent = nullptr, bool showTypeV = true);
    ~ReceiverFVWidget() override;

    // Shows or hides the Type V-53 and V-106 editors; the Type F and V-26.5 editors always show.
    void setHbrVisibility(bool visible) override;

protected:
    void onSetConfig(kvo::model::KvoConfig *config) override;

private:
    std::unique_ptr<Ui_ReceiverFVWidget> m_ui;
    bool m_showTypeV;
};

} // namespace kvo::ui
