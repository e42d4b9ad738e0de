/*
 * Edits the threshold of one RxSetting through a spin box. The constructor sets the box's range
 * and wires it to the bound setting. setSetting binds a setting and refreshes the box whenever
 * that setting reports an update.
 */
#include "ui/editors/ReceiverTypeWidget.h"

#include "model/RxSetting.h"
#include "ui/editors/settingsedit.h"

#include "ui_ReceiverTypeWidget.h"

#include <QSignalBlocker>

namespace kvo::ui {

using model::RxSetting;

ReceiverTypeWidget::ReceiverTypeWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_ReceiverTypeWidget>())
{
    m_ui->setupUi(this);
    applyRange(m_ui->thresholdSpinBox, model::PageValues::RX_THRESHOLD);
    connectSpinBox(m_ui->thresholdSpinBox, m_setting, &RxSetting::rxThreshold);
}

ReceiverTypeWidget::~ReceiverTypeWidget() = default;

void ReceiverTypeWidget::setSetting(RxSetting *setting)
{
    m_setting = setting;
    if (!setting)
        return;
    connect(setting, &RxSetting::settingsUpdated, this, &ReceiverTypeWidget::updateUIModel,
            Qt::UniqueConnection);
    // Mutes the setting while the box is filled, so a value the box clamps and writes back does
    // not emit settingsUpdated and rerun updateUIModel.
    const QSignalBlocker blocker(setting);
    updateUIModel();
}

void ReceiverTypeWidget::updateUIModel()
{
    fillSpinBox(m_ui->thresholdSpinBox, m_setting, &RxSetting::rxThreshold);
}

} // namespace kvo::ui
