#pragma once

#include "apps/HipApplication.h"
#include "model/TypeNames.h"

#include <cstdint>

namespace kvo::apps {

// Measures the receiver's signal-detector threshold of one NFC type: one command, one reply, one
// result. One object serves one measurement; it ends by itself after the result.
class SigDetMeasurement : public HipApplication
{
    Q_OBJECT
public:
    // parameter goes to the board unchanged with the request.
    SigDetMeasurement(kvo::model::NfcType type, uint8_t parameter);
    ~SigDetMeasurement() override;

signals: // worker
    void measurementReceived(kvo::model::NfcType measurement, uint16_t value);

protected: // worker
    void customRunner(const std::pair<QString, std::vector<kvo::hip::BoardData>> &mainResult,
                      bool secondReady) override;
    // Sends nothing: the measurement command ends by itself.
    void stopMeasurement() override;

private:
    const kvo::model::NfcType m_type;
    const uint8_t m_parameter;
};

} // namespace kvo::apps
