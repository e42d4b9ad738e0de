#pragma once

#include "model/TypeNames.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

namespace kvo::model {

class SystemConfig;
class RxSetting;
class TxPowerSettings;
class TxSettingLpcd;
class TxSettingWaveform;
class AppConfigPollerParams;
class AppConfigQuenmarshSetting;
class AppConfigListenerOemParams;
class AppConfigPollingSetting;
class AppConfigDebug;
class CardModeSetting;
class EmvCoSettingsParam;
class FeliCaSettingsParam;
class WaveAmplitudes;
class AmplitudeSelectionModel;
class GpioSetting;

// The root of one configuration: what one project file holds. Owns every settings object as a
// Qt child; none is replaced while the configuration lives. GUI thread only.
//
// A settings object joins with a forward declaration, an accessor and a member here, and its
// creation in the constructor's initialiser list (KvoConfig.cpp), in the order of the members.
class KvoConfig : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int version READ version WRITE setVersion NOTIFY versionChanged)
    Q_PROPERTY(QString product READ product WRITE setProduct NOTIFY productChanged)
    Q_PROPERTY(bool updated READ updated WRITE setUpdated NOTIFY updatedChanged)
public:
    explicit KvoConfig(QObject *parent = nullptr);
    ~KvoConfig() override;

    int version() const { return m_version; }
    QString product() const { return m_product; }
    // Unsaved changes: set by every settings change, cleared by a save.
    bool updated() const { return m_updated; }

    // Marks the configuration that owns settings (its Qt parent) as updated; a settings object
    // without a configuration parent is left alone.
    static void markUpdated(const QObject *settings);

    SystemConfig *systemConfig() const { return m_systemConfig; }
    // Null for a value that is not an NfcType.
    RxSetting *rxSettings(NfcType type) const { return m_rxSettings.value(type, nullptr); }
    TxPowerSettings *txPowerSettings() const { return m_txPowerSettings; }
    // Also holds the ICD settings.
    TxSettingLpcd *txLpcd() const { return m_txLpcd; }
    TxSettingWaveform *txWaveform() const { return m_txWaveform; }
    AppConfigPollerParams *appConfigPollerParams() const { return m_appConfigPollerParams; }
    AppConfigQuenmarshSetting *appConfigQuenmarshSetting() const { return m_appConfigQuenmarshSetting; }
    AppConfigListenerOemParams *appConfigListenerOemParams() const { return m_appConfigListenerOemParams; }
    AppConfigPollingSetting *appConfigPolling() const { return m_appConfigPolling; }
    AppConfigDebug *appConfigDebug() const { return m_appConfigDebug; }
    WaveAmplitudes *waveAmplitudes() const { return m_waveAmplitudes; }
    // The amplitude choices of the wave-shaping editor's step selectors.
    AmplitudeSelectionModel *amplitudeSelectionModel() const { return m_amplitudeSelectionModel; }
    CardModeSetting *cardModeSetting() const { return m_cardModeSetting; }
    EmvCoSettingsParam *emvCoSettingsParams() const { return m_emvCoSettingsParams; }
    FeliCaSettingsParam *felicaSettingsParams() const { return m_felicaSettingsParams; }
    // Pins 1 to 8, in that order.
    const QList<GpioSetting *> &gpioSettings() const { return m_gpioSettings; }

    // Each stores and signals only a value that differs from the stored one.
    void setVersion(int version);
    void setProduct(const QString &product);
    void setUpdated(bool up);

signals:
    void versionChanged(int version);
    void productChanged(QString product);
    void updatedChanged(bool up);

private:
    int m_version;
    QString m_product;
    bool m_updated = false;
    SystemConfig *m_systemConfig;
    QMap<NfcType, RxSetting *> m_rxSettings; // one per NfcType, filled in the constructor
    TxPowerSettings *m_txPowerSettings;
    TxSettingLpcd *m_txLpcd;
    TxSettingWaveform *m_txWaveform;
    AppConfigPollerParams *m_appConfigPollerParams;
    AppConfigQuenmarshSetting *m_appConfigQuenmarshSetting;
    AppConfigListenerOemParams *m_appConfigListenerOemParams;
    AppConfigPollingSetting *m_appConfigPolling;
    AppConfigDebug *m_appConfigDebug;
    WaveAmplitudes *m_waveAmplitudes;
    AmplitudeSelectionModel *m_amplitudeSelectionModel;
    CardModeSetting *m_cardModeSetting;
    EmvCoSettingsParam *m_emvCoSettingsParams;
    FeliCaSettingsParam *m_felicaSettingsParams;
    QList<GpioSetting *> m_gpioSettings; // filled in the constructor
};

} // namespace kvo::model
