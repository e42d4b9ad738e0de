/*
 * Runs the signal-detector view, with one row per NFC type (a detect button, a value line and an
 * apply button); the constructor wires all thirteen. A detect click starts a SigDetMeasurement for
 * that type and disables the whole view until the run ends. The measured value comes back through
 * measurementReceived, which fills the row's line and enables its apply button. Apply reads the
 * line again and writes it into that type's receiver threshold.
 */
#include "ui/views/SigDetMeasurementWidget.h"

#include "apps/SigDetMeasurement.h"
#include "model/KvoConfig.h"
#include "model/RxSetting.h"
#include "model/settingsutils.h"

#include "ui_SigDetMeasurementWidget.h"

#include <QLineEdit>
#include <QPushButton>

namespace kvo::ui {

using kvo::model::NfcType;

namespace {

// The parameter byte the board's signal-detector request takes.
constexpr uint8_t SIGDET_PARAMETER = 4;

// Rows of the high bit rates, hidden with them.
constexpr NfcType HBR_TYPES[] = {NfcType::TypeA_212, NfcType::TypeA_424, NfcType::TypeA_848,
                                 NfcType::TypeB_212, NfcType::TypeB_424, NfcType::TypeB_848,
                                 NfcType::TypeV_053, NfcType::TypeV_106};

} // namespace

SigDetMeasurementWidget::SigDetMeasurementWidget(QWidget *parent)
    : KvoWidget(parent, QStringLiteral("Signal Detector Measurement"))
    , m_ui(std::make_unique<Ui_SigDetMeasurementWidget>())
{
    m_ui->setupUi(this);
    const Ui_SigDetMeasurementWidget &ui = *m_ui;
    m_rows = {
        {NfcType::TypeA_106, {ui.applyThTypeA106Button, ui.typeA106Line, ui.typeA106Button}},
        {NfcType::TypeA_212, {ui.applyThTypeA212Button, ui.typeA212Line, ui.typeA212Button}},
        {NfcType::TypeA_424, {ui.applyThTypeA424Button, ui.typeA424Line, ui.typeA424Button}},
        {NfcType::TypeA_848, {ui.applyThTypeA848Button, ui.typeA848Line, ui.typeA848Button}},
        {NfcType::TypeB_106, {ui.applyThTypeB106Button, ui.typeB106Line, ui.typeB106Button}},
        {NfcType::TypeB_212, {ui.applyThTypeB212Button, ui.typeB212Line, ui.typeB212Button}},
        {NfcType::TypeB_424, {ui.applyThTypeB424Button, ui.typeB424Line, ui.typeB424Button}},
        {NfcType::TypeB_848, {ui.applyThTypeB848Button, ui.typeB848Line, ui.typeB848Button}},
        {NfcType::TypeF_212, {ui.applyThTypeF212Button, ui.typeF212Line, ui.typeF212Button}},
        {NfcType::TypeF_424, {ui.applyThTypeF424Button, ui.typeF424Line, ui.typeF424Button}},
        {NfcType::TypeV_026, {ui.applyThTypeV026Button, ui.typeVLine026, ui.typeV026Button}},
        {NfcType::TypeV_053, {ui.applyThTypeV053Button, ui.typeVLine053, ui.typeV053Button}},
        {NfcType::TypeV_106, {ui.applyThTypeV106Button, ui.typeVLine106, ui.typeV106Button}},
    };
    for (const auto &[type, row] : m_rows) {
        // The type is copied into each capture, so every lambda keeps its own type after the loop
        // has moved on.
        connect(row.apply, &QPushButton::clicked, this, [this, type = type] { applyMeasuredValue(type); });
        connect(row.detect, &QPushButton::clicked, this, [this, type = type] { runMeasurement(type); });
    }
}

SigDetMeasurementWidget::~SigDetMeasurementWidget() = default;

void SigDetMeasurementWidget::setHbrVisibility(bool visible)
{
    for (const NfcType type : HBR_TYPES) {
        // at() throws on a missing key, and every type in HBR_TYPES has a row in m_rows.
        const Row &row = m_rows.at(type);
        row.detect->setVisible(visible);
        row.apply->setVisible(visible);
        row.value->setVisible(visible);
    }
}

void SigDetMeasurementWidget::runMeasurement(NfcType measurement)
{
    // When the base refuses the launch, nothing is created and the view stays enabled.
    if (!prepareAppLaunch())
        return;
    auto app = makeApplication<kvo::apps::SigDetMeasurement>(measurement, SIGDET_PARAMETER);
    // A null application also leaves the view enabled, because nothing has been disabled yet.
    if (!app)
        return;
    connect(app.get(), &kvo::apps::SigDetMeasurement::measurementReceived, this,
            &SigDetMeasurementWidget::measurementReceived);
    // The disabled view lets no second run start while this one lasts.
    setEnabled(false);
    launch(std::move(app));
}

void SigDetMeasurementWidget::measurementReceived(NfcType measurement, uint16_t value)
{
    // find(), not at(): a result for a type without a row is dropped without throwing.
    const auto row = m_rows.find(measurement);
    if (row == m_rows.end())
        return;
    row->second.value->setText(QString::number(value, 10));
    // From here, the row's apply button can write the value just shown.
    row->second.apply->setEnabled(true);
}

void SigDetMeasurementWidget::applyMeasuredValue(NfcType type)
{
    bool ok = false;
    // The line is parsed in base 10 at the time of the click, so hand edits count. For example,
    // "512" gives 512, while "" or "5a" fails ok and nothing is written.
    const int value = m_rows.at(type).value->text().toInt(&ok, 10);
    if (!ok || !config())
        return;
    // The configuration may hold no receiver setting for a type; in that case nothing is written.
    kvo::model::RxSetting *setting = config()->rxSettings(type);
    if (!setting)
        return;
    kvo::model::setSetting(setting, setting->rxThreshold, value);
}

void SigDetMeasurementWidget::measurementFinished()
{
    appDone();
}

void SigDetMeasurementWidget::onRunStarted()
{
    // The measurement is the run: the wait cursor stays until its result.
}

void SigDetMeasurementWidget::onRunEnded()
{
    // This undoes the setEnabled(false) of runMeasurement, so the detect buttons accept a new run.
    setEnabled(true);
}

} // namespace kvo::ui
