#include "model/TxSettingWaveform.h"

#include <QMetaType>

namespace kvo::model {

const QMap<TxSettingWaveform::Type, QString> TxSettingWaveform::waveformName{
    {Sinusoid, QStringLiteral("Sinusoid")},
    {TrapezSquare, QStringLiteral("Trapez/Square")},
    {Square, QStringLiteral("Trapez/Square")},
};

TxSettingWaveform::TxSettingWaveform(QObject *parent)
    : QObject(parent)
{
    // Lets 8-bit values travel in queued signal arguments under this name.
    qRegisterMetaType<uint8_t>("uint8_t");
}

} // namespace kvo::model
