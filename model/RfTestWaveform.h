#pragma once

#include <QMetaType>

#include <cstdint>

namespace kvo::model {

// The waveform of the board's RF test output. It travels as one byte; the byte 0 goes only with a
// request that switches the output off and is no waveform of its own.
enum class RfTestWaveform : int32_t {
    CW = 1,     // unmodulated carrier
    PRBS9 = 2,  // carrier modulated with a PRBS-9 sequence
    PRBS15 = 3, // carrier modulated with a PRBS-15 sequence
};

} // namespace kvo::model

// Registered under "kvo::model::RfTestWaveform", the name queued connections look it up by.
Q_DECLARE_METATYPE(kvo::model::RfTestWaveform)
