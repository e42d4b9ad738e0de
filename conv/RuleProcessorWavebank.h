#pragma once

#include "conv/RuleProcessor.h"

namespace kvo::conv {

// "wavebank": a half-sine table of 32 codes 0..31 from a setting "level[,index]", the level in
// percent reduced by the amplitude-modulation index; registers are the prefix followed by 0 to 31.
class RuleProcessorWavebank : public RuleProcessor
{
public:
    RuleProcessorWavebank();

    void process(const nlohmann::json &value, const nlohmann::json &rule,
                 RegisterModel &model) const override;
};

} // namespace kvo::conv
