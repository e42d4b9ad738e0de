#pragma once

#include "conv/RuleProcessor.h"

namespace kvo::conv {

// "multi-reg": an integer setting spread over registers, each taking the byte of the number that
// starts at its "bitslice-base".
class RuleProcessorMultiReg : public RuleProcessor
{
public:
    RuleProcessorMultiReg();

    void process(const nlohmann::json &value, const nlohmann::json &rule,
                 RegisterModel &model) const override;
};

} // namespace kvo::conv
