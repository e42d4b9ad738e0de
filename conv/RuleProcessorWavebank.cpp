#include "conv/RuleProcessorWavebank.h"

#include "conv/RegisterModel.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace kvo::conv {

namespace {

constexpr const char *PREFIX = "prefix";
constexpr int32_t TABLE_LENGTH = 32;
constexpr int32_t LARGEST_CODE = 31;

} // namespace

RuleProcessorWavebank::RuleProcessorWavebank()
    : RuleProcessor(ProcessorMap{})
{}

void RuleProcessorWavebank::process(const nlohmann::json &value, const nlohmann::json &rule,
                                    RegisterModel &model) const
{
    std::string text = value.get<std::string>();
    int32_t index = 0;
    if (const size_t comma = text.find(','); comma != std::string::npos) {
        index = intFromRawValue(std::string_view(text).substr(comma + 1));
        text.resize(comma);
    }
    const int32_t level = intFromRawValue(text);
    const std::string label = stringMember(rule, DAT_MAP);
    const std::string prefix = stringMember(rule, PREFIX);

    // The level in percent of full scale, reduced by (1 - m) / (1 + m): the ratio of the low to the
    // high level of a carrier amplitude-modulated with index m.
    const double modulation = index / 100.0;
    const double factor = ((1.0 - modulation) / (modulation + 1.0)) * (level / 100.0);
    constexpr double halfSineStep = REFERENCE_PI / TABLE_LENGTH;
    for (int32_t j = TABLE_LENGTH - 1; j >= 0; --j) {
        const int32_t x = nearest(std::sin((TABLE_LENGTH - 1 - j) * halfSineStep) * factor * LARGEST_CODE);
        // Above the range the code saturates; below it the low byte is kept (-1 gives 255).
        const int32_t code = x > LARGEST_CODE ? LARGEST_CODE : (x & 0xFF);
        model.setBitslice(label, prefix + std::to_string(j), code, 0, 7);
    }
}

} // namespace kvo::conv
