/*
 * Hands each Type F and Type V threshold editor the configuration's receiver setting for its own
 * NFC type, and shows or hides the higher-rate Type V group boxes. The Type V boxes can only be
 * shown when the page was built with showTypeV true.
 */
#include "ui/editors/ReceiverFVWidget.h"

#include "model/KvoConfig.h"
#include "model/TypeNames.h"

#include "ui_ReceiverFVWidget.h"

namespace kvo::ui {

using model::NfcType;

ReceiverFVWidget::ReceiverFVWidget(QWidget *parent, bool showTypeV)
    : KvoWidget(parent, QString())
    , m_ui(std::make_unique<Ui_ReceiverFVWidget>())
    , m_showTypeV(showTypeV)
{
    m_ui->setupUi(this);
    if (!showTypeV) {
        m_ui->typeV026groupBox->hide();
        m_ui->typeV053groupBox->hide();
        m_ui->typeV106groupBox->hide();
    }
}

ReceiverFVWidget::~ReceiverFVWidget() = default;

void ReceiverFVWidget::onSetConfig(kvo::model::KvoConfig *config)
{
    m_ui->typeF212->setSetting(config->rxSettings(NfcType::TypeF_212));
    m_ui->typeF424->setSetting(config->rxSettings(NfcType::TypeF_424));
    m_ui->typeV026->setSetting(config->rxSettings(NfcType::TypeV_026));
    m_ui->typeV053->setSetting(config->rxSettings(NfcType::TypeV_053));
    m_ui->typeV106->setSetting(config->rxSettings(NfcType::TypeV_106));
}

void ReceiverFVWidget::setHbrVisibility(bool visible)
{
    // Example: a page built with showTypeV false gets true && false from setHbrVisibility(true),
    // so both boxes stay hidden.
    m_ui->typeV053groupBox->setVisible(visible && m_showTypeV);
    m_ui->typeV106groupBox->setVisible(visible && m_showTypeV);
}

} // namespace kvo::ui
