#pragma once

#include <QMap>
#include <QObject>
#include <QString>

#include <cstdint>

namespace kvo::model {

// The waveform shape of the transmitter and its amplitude.
class TxSettingWaveform : public QObject
{
    Q_OBJECT
public:
    // Two shapes share one name; the project file only ever gives Sinusoid or TrapezSquare.
    enum Type : uint8_t { Sinusoid = 0, TrapezSquare = 1, Square = 2 };

    static const QMap<Type, QString> waveformName;

    explicit TxSettingWaveform(QObject *parent = nullptr);

    // Fields are changed only through setSetting(). The defaults are what a shape without an
    // amplitude reads as.
    Type type = Sinusoid;
    uint8_t amplitude = 100; // percent

signals:
    void settingsUpdated();
    void correctSettings();
};

} // namespace kvo::model
