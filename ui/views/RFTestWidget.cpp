#include "ui/views/RFTestWidget.h"

#include "model/utils.h"

#include "ui_RFTestWidget.h"

#include <QPushButton>
#include <QSignalBlocker>

#include <cmath>

namespace kvo::ui {

using kvo::model::RfTestWaveform;

namespace {

// Text, weight and checked state follow one another; the button itself reports nothing here.
void updateButton(bool checked, QPushButton *button)
{
    const QSignalBlocker blocker(button);
    button->setText(
        QObject::tr("Turn %1 RF output").arg(checked ? QStringLiteral("off") : QStringLiteral("on")));
    button->setStyleSheet(checked ? QStringLiteral("QPushButton {font-weight: bold;}") : QString());
    button->setChecked(checked);
}

} // namespace

RFTestWidget::RFTestWidget(QWidget *parent)
    : QWidget(parent)
    , m_ui(std::make_unique<Ui_RFTestWidget>())
{
    m_ui->setupUi(this);
    qRegisterMetaType<RfTestWaveform>("kvo::model::RfTestWaveform");

    // The supply voltage is not for the user to change; its value is still reported.
    m_ui->labelVDDTXVoltage->hide();
    m_ui->spinBoxVDDTXVoltage->hide();
    // A typed amplitude is rounded and sent once it is complete (Enter or leaving the field):
    // rounding each keystroke would rewrite the text under the user's fingers and send the levels
    // on the way.
    m_ui->spinBoxWaveLevel->setKeyboardTracking(false);

    connect(m_ui->btnCW, &QPushButton::clicked, this, &RFTestWidget::onButtonClicked);
    connect(m_ui->spinBoxWaveLevel, &QDoubleSpinBox::valueChanged, this, &RFTestWidget::reportParameters);
    connect(m_ui->spinBoxVDDTXVoltage, &QSpinBox::valueChanged, this, &RFTestWidget::reportParameters);
    for (QRadioButton *radio : {m_ui->radioCW, m_ui->radioPRBS9, m_ui->radioPRBS15})
        connect(radio, &QRadioButton::toggled, this, &RFTestWidget::onWaveToggled);
}

RFTestWidget::~RFTestWidget() = default;

void RFTestWidget::setVDDTX(uint16_t value)
{
    m_ui->spinBoxVDDTXVoltage->setValue(value);
}

uint16_t RFTestWidget::vddtx() const
{
    return static_cast<uint16_t>(m_ui->spinBoxVDDTXVoltage->value());
}

void RFTestWidget::setAmplitude(uint8_t value)
{
    m_ui->spinBoxWaveLevel->setValue(value);
}

uint8_t RFTestWidget::amplitude() const
{
    return static_cast<uint8_t>(m_ui->spinBoxWaveLevel->value());
}

void RFTestWidget::setButtonEnabled(bool enable)
{
    m_ui->btnCW->setEnabled(enable);
}

bool RFTestWidget::buttonEnabled() const
{
    return m_ui->btnCW->isEnabled();
}

void RFTestWidget::setButtonChecked(bool pressed)
{
    updateButton(pressed, m_ui->btnCW);
}

bool RFTestWidget::buttonChecked() const
{
    return m_ui->btnCW->isChecked();
}

void RFTestWidget::setWave(RfTestWaveform wave)
{
    switch (wave) {
    case RfTestWaveform::CW:
        m_ui->radioCW->setChecked(true);
        break;
    case RfTestWaveform::PRBS9:
        m_ui->radioPRBS9->setChecked(true);
        break;
    case RfTestWaveform::PRBS15:
        m_ui->radioPRBS15->setChecked(true);
        break;
    }
}

RfTestWaveform RFTestWidget::wave() const
{
    if (m_ui->radioCW->isChecked())
        return RfTestWaveform::CW;
    if (m_ui->radioPRBS9->isChecked())
        return RfTestWaveform::PRBS9;
    return RfTestWaveform::PRBS15;
}

void RFTestWidget::onButtonClicked(bool checked)
{
    updateButton(checked, m_ui->btnCW);
    reportParameters();
}

void RFTestWidget::onWaveToggled(bool checked)
{
    // The radio button losing the check toggles too; a change of waveform reports once.
    if (checked)
        reportParameters();
}

void RFTestWidget::reportParameters()
{
    const RfTestWaveform waveform = wave();
    if (!m_ui->btnCW->isChecked()) {
        emit parametersChanged(false, RfTestWaveform{}, 0, 0);
        return;
    }
    // Amplitudes go out in half percent steps, rounded up. A spin box changed here reports from
    // within, so the same parameters then come twice.
    QDoubleSpinBox *level = m_ui->spinBoxWaveLevel;
    level->setValue(std::ceil(2.0 * level->value()) / 2.0);
    const auto code = static_cast<uint8_t>(kvo::model::waveAmpToRegister(level->value()));
    emit parametersChanged(true, waveform, vddtx(), code);
}

} // namespace kvo::ui
