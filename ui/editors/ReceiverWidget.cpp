/*
 * Gives each of the eight Type A and Type B threshold editors the configuration's receiver setting
 * for its own NFC type. setHbrVisibility toggles the group boxes of every rate above 106 kbit/s
 * together, and never touches the 106 kbit/s groups.
 */
#include "ui/editors/ReceiverWidget.h"

#include "model/KvoConfig.h"
#include "model/TypeNames.h"

#include "ui_ReceiverWidget.h"

namespace kvo::ui {

using model::NfcType;

ReceiverWidget::ReceiverWidget(QWidget *parent)
    : KvoWidget(parent, QString())
    , m_ui(std::make_unique<Ui_ReceiverABWidget>())
{
    m_ui->setupUi(this);
}

ReceiverWidget::~ReceiverWidget() = default;

void ReceiverWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    // config is dereferenced for every type without a check, so it must not be null.
    m_ui->typeA106->setSetting(config->rxSettings(NfcType::TypeA_106));
    m_ui->typeA212->setSetting(config->rxSettings(NfcType::TypeA_212));
    m_ui->typeA424->setSetting(config->rxSettings(NfcType::TypeA_424));
    m_ui->typeA848->setSetting(config->rxSettings(NfcType::TypeA_848));
    m_ui->typeB106->setSetting(config->rxSettings(NfcType::TypeB_106));
    m_ui->typeB212->setSetting(config->rxSettings(NfcType::TypeB_212));
    m_ui->typeB424->setSetting(config->rxSettings(NfcType::TypeB_424));
    m_ui->typeB848->setSetting(config->rxSettings(NfcType::TypeB_848));
}

void ReceiverWidget::setHbrVisibility(bool visible)
{
    // All six boxes follow the one flag, so Type A and Type B always show the same set of rates.
    for (QWidget *box : {m_ui->typeA212Group, m_ui->typeA424Group, m_ui->typeA848Group, m_ui->typeB212Group,
                         m_ui->typeB424Group, m_ui->typeB848Group})
        box->setVisible(visible);
}

} // namespace kvo::ui
