#include "conv/RuleProcessorWaveamplitude.h"

#include "conv/RegisterModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kvo::conv {

namespace {

constexpr const char *MAX_VALUE = "max-value";

} // namespace

RuleProcessorWaveamplitude::RuleProcessorWaveamplitude()
    : RuleProcessor(ProcessorMap{})
{}

void RuleProcessorWaveamplitude::process(const nlohmann::json &value, const nlohmann::json &rule,
                                         RegisterModel &model) const
{
    // The setting is checked before the rule is read.
    std::string text = value.get<std::string>();
    if (const size_t percent = text.find('%'); percent != std::string::npos)
        text.resize(percent);
    const double percentage = doubleFromRawValue(text);

    const Slice slice = sliceOf(rule);
    const int32_t maxValue = intMember(rule, MAX_VALUE);
    // No lower bound: a negative code is stored and later refused by the export.
    const int32_t code = std::min(nearest((maxValue / 100.0) * percentage), maxValue);
    model.setBitslice(slice.label, slice.registerName, code, slice.start, slice.end);
}

} // namespace kvo::conv
