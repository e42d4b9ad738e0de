/*
 * Builds a configuration's whole tree of settings objects at construction and keeps its three own
 * properties: version, product and the unsaved-changes flag. Every settings object gets the
 * configuration as its Qt parent, so Qt deletes them with it and markUpdated can find the
 * configuration from any direct child. Each setter compares, stores and then emits, so setting the
 * same value again emits no signal.
 */
#include "model/KvoConfig.h"

#include "conv/SupportedVersions_kvo7xxX.h"
#include "model/AmplitudeSelectionModel.h"
#include "model/AppConfigDebug.h"
#include "model/AppConfigListenerOemParams.h"
#include "model/AppConfigPollerParams.h"
#include "model/AppConfigPollingSetting.h"
#include "model/AppConfigQuenmarshSetting.h"
#include "model/CardModeSetting.h"
#include "model/EmvCoSettingsParam.h"
#include "model/FeliCaSettingsParam.h"
#include "model/GpioSetting.h"
#include "model/RxSetting.h"
#include "model/SystemConfig.h"
#include "model/TxPowerSettings.h"
#include "model/TxSettingLpcd.h"
#include "model/TxSettingWaveform.h"
#include "model/WaveAmplitudes.h"
#include "model/version.h"

namespace kvo::model {

KvoConfig::KvoConfig(QObject *parent)
    : QObject(parent)
    , m_version(kvo::conv::SupportedVersions::DefaultVersion)
    , m_product(version::TARSOLA_PRODUCT_NAME)
    , m_systemConfig(new SystemConfig(this))
    , m_txPowerSettings(new TxPowerSettings(this))
    , m_txLpcd(new TxSettingLpcd(this))
    , m_txWaveform(new TxSettingWaveform(this))
    , m_appConfigPollerParams(new AppConfigPollerParams(this))
    , m_appConfigQuenmarshSetting(new AppConfigQuenmarshSetting(this))
    , m_appConfigListenerOemParams(new AppConfigListenerOemParams(this))
    , m_appConfigPolling(new AppConfigPollingSetting(this))
    , m_appConfigDebug(new AppConfigDebug(this))
    , m_waveAmplitudes(new WaveAmplitudes(this))
    , m_amplitudeSelectionModel(new AmplitudeSelectionModel(this))
    , m_cardModeSetting(new CardModeSetting(this))
    , m_emvCoSettingsParams(new EmvCoSettingsParam(this))
    , m_felicaSettingsParams(new FeliCaSettingsParam(this))
{
    // One receiver setting per key of nfcTypeMap, so rxSettings() finds each of those types and
    // returns null for any other value.
    for (const NfcType type : nfcTypeMap.keys())
        m_rxSettings.insert(type, new RxSetting(this));
    // Appended in pin order, so pin n sits at index n - 1 of gpioSettings().
    for (int32_t pin = 1; pin <= GpioSetting::PIN_COUNT; ++pin)
        m_gpioSettings.append(new GpioSetting(pin, this));
}

KvoConfig::~KvoConfig() = default;

void KvoConfig::markUpdated(const QObject *settings)
{
    // Only the direct parent is looked at; qobject_cast gives null for a missing parent or one of
    // another type, so a settings object nested under another settings object marks nothing.
    // settings itself must not be null.
    if (auto *config = qobject_cast<KvoConfig *>(settings->parent()))
        config->setUpdated(true);
}

void KvoConfig::setVersion(int version)
{
    if (version == m_version)
        return;
    m_version = version;
    emit versionChanged(version);
}

void KvoConfig::setProduct(const QString &product)
{
    if (product == m_product)
        return;
    m_product = product;
    emit productChanged(product);
}

void KvoConfig::setUpdated(bool up)
{
    if (up == m_updated)
        return;
    // Stored before the signal so that slots reading updated() already see the new value.
    m_updated = up;
    emit updatedChanged(up);
}

} // namespace kvo::model
