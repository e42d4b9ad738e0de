#pragma once

#include "conv/RuleProcessor.h"

namespace kvo::conv {

// "waveform": the transmitter waveform ("Sinusoid,100%", "Trapez/Square,50%") as the 32-sample
// wave pattern in registers "0" to "31"; an unknown shape gives 32 zeros.
class RuleProcessorWaveform : public RuleProcessor
{
public:
    RuleProcessorWaveform();

    void process(const nlohmann::json &value, const nlohmann::json &rule,
                 RegisterModel &model) const override;
};

} // namespace kvo::conv
