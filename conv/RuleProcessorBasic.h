#pragma once

#include "conv/RuleProcessor.h"

namespace kvo::conv {

// "basic": one bit slice of one register. A one-bit slice without "value-map" takes a JSON
// boolean; every other rule looks the setting's text up in its value map, whose keys may be
// patterns carrying the code in capture group 1.
class RuleProcessorBasic : public RuleProcessor
{
public:
    RuleProcessorBasic();

    void process(const nlohmann::json &value, const nlohmann::json &rule,
                 RegisterModel &model) const override;
};

} // namespace kvo::conv
