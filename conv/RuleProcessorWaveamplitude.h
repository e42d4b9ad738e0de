#pragma once

#include "conv/RuleProcessor.h"

namespace kvo::conv {

// "waveamplitude": a percentage ("45%") scaled to an amplitude code, "max-value" being the code of
// 100 % and the largest code written.
class RuleProcessorWaveamplitude : public RuleProcessor
{
public:
    RuleProcessorWaveamplitude();

    void process(const nlohmann::json &value, const nlohmann::json &rule,
                 RegisterModel &model) const override;
};

} // namespace kvo::conv
