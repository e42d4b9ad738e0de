/*
 * Edits the configuration's SystemConfig. The constructor sets control ranges and wires each
 * control to write its field into whatever m_config holds. setConfig binds the settings and
 * subscribes to their updates. updateUIModel refills the controls and regenerates the init code
 * snippet, which the copy button puts on the clipboard. The VDD_TX row is built hidden, and only
 * its enabled state changes later.
 */
#include "ui/editors/SysConfigWidget.h"

#include "model/CodeGenSystem.h"
#include "model/KvoConfig.h"
#include "model/SystemConfig.h"
#include "ui/editors/settingsedit.h"

#include "ui_SysConfigWidget.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalBlocker>

namespace kvo::ui {

using model::SystemConfig;

SysConfigWidget::SysConfigWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_SysConfig>())
{
    m_ui->setupUi(this);
    // Ranges are set before any value is filled, so the boxes clamp loaded values to them.
    applyRange(m_ui->spinBoxSpiClockFrequency, model::PageValues::SPI_CLOCK_FREQUENCY);
    applyRange(m_ui->sbTemp, model::PageValues::SHUTDOWN_TEMPERATURE);
    // The browser's text area keeps a cursor of its own, apart from the widget's.
    m_ui->code->viewport()->setCursor(Qt::IBeamCursor);

    connectCheckBox(m_ui->cbEnablePeripherals, m_config, &SystemConfig::peripheralsEnable);
    connectSpinBox(m_ui->spinBoxVDDTXVoltage, m_config, &SystemConfig::vddtxVoltage);
    connectSpinBox(m_ui->spinBoxSpiClockFrequency, m_config, &SystemConfig::spiClockFrequency);
    connectCheckBox(m_ui->cbEnableTempProt, m_config, &SystemConfig::shutdownTempEnabled);
    connectSpinBox(m_ui->sbTemp, m_config, &SystemConfig::shutdownTemp);
    connect(m_ui->pbCopy, &QPushButton::pressed, this, &SysConfigWidget::copySnippet);

    m_ui->labelVDDTXVoltage->hide();
    m_ui->spinBoxVDDTXVoltage->hide();
    m_ui->labelVDDTXVoltage->setToolTip(
        tr("DC/DC configuration is not used for KVO716EB (fixed voltage from USB / LDO only)"));
}

SysConfigWidget::~SysConfigWidget() = default;

void SysConfigWidget::setConfig(model::KvoConfig *config)
{
    // A null configuration leaves the earlier binding and the page as they were.
    if (!config)
        return;
    m_config = config->systemConfig();
    connect(m_config, &SystemConfig::settingsUpdated, this, &SysConfigWidget::updateUIModel,
            Qt::UniqueConnection);
    // Mutes the settings so that values stored back by clamping controls do not emit
    // settingsUpdated and re-enter updateUIModel.
    const QSignalBlocker blocker(m_config);
    updateUIModel();
}

void SysConfigWidget::updateUIModel()
{
    if (!m_config)
        return;
    // The controls' signals stay live: a value clamped by its box is stored back.
    m_ui->cbEnablePeripherals->setChecked(m_config->peripheralsEnable);
    fillSpinBox(m_ui->spinBoxVDDTXVoltage, m_config, &SystemConfig::vddtxVoltage);
    fillSpinBox(m_ui->spinBoxSpiClockFrequency, m_config, &SystemConfig::spiClockFrequency);
    fillSpinBox(m_ui->sbTemp, m_config, &SystemConfig::shutdownTemp);
    // The temperature box is enabled from the stored flag, so it can be edited only while shutdown
    // protection is on.
    m_ui->sbTemp->setEnabled(m_config->shutdownTempEnabled);
    m_ui->cbEnableTempProt->setChecked(m_config->shutdownTempEnabled);
    // The snippet is rebuilt from the whole bound settings on every refresh, so it follows each
    // value the controls show.
    m_ui->code->setPlainText(QString::fromUtf8(model::generateInitCodeSnippet(*m_config)));
}

void SysConfigWidget::setDcDcConfigEnabled(bool fixedSupply)
{
    m_ui->spinBoxVDDTXVoltage->setEnabled(!fixedSupply);
}

void SysConfigWidget::copySnippet() const
{
    QGuiApplication::clipboard()->setText(m_ui->code->toPlainText());
}

} // namespace kvo::ui
