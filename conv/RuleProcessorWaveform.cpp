#include "conv/RuleProcessorWaveform.h"

#include "conv/RegisterModel.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kvo::conv {

namespace {

constexpr int32_t PATTERN_LENGTH = 32;
constexpr double FULL_SCALE = 255.0;
constexpr std::string_view SINUSOID = "Sinusoid";
constexpr std::string_view TRAPEZOID = "Trapez/Square";

} // namespace

RuleProcessorWaveform::RuleProcessorWaveform()
    : RuleProcessor(ProcessorMap{})
{}

void RuleProcessorWaveform::process(const nlohmann::json &value, const nlohmann::json &rule,
                                    RegisterModel &model) const
{
    const auto text = value.get<std::string>();
    const std::string label = stringMember(rule, DAT_MAP);

    const size_t comma = text.find(',');
    const size_t percent = text.find('%');
    const std::string_view shape = std::string_view(text).substr(0, comma);
    std::string_view amplitudeText = text;
    if (percent != std::string::npos) {
        const size_t start = comma == std::string::npos ? 0 : comma + 1;
        amplitudeText =
            percent >= start ? std::string_view(text).substr(start, percent - start) : std::string_view();
    }
    // Read for every shape, so a setting without an amplitude fails whatever its shape.
    const double amplitude = doubleFromRawValue(amplitudeText);

    // Below 0 % the number of steps would reach zero or turn negative; such amplitudes give the
    // square of 0 %.
    const double steps = std::floor((std::max(amplitude, 0.0) / 100.0) * 15.0 + 1.0);
    const double step = FULL_SCALE / steps;

    for (int32_t k = 0; k < PATTERN_LENGTH; ++k) {
        int32_t code = 0;
        if (shape == SINUSOID) {
            code = nearest(std::sin(((k + 1) * REFERENCE_PI) * 0.03125) * FULL_SCALE);
        } else if (shape == TRAPEZOID) {
            // The falling edge is tested first, so above 100 % it takes over from the rising one.
            const double falling = (PATTERN_LENGTH - 1 - k) * step;
            const double rising = (k + 1) * step;
            if (falling <= FULL_SCALE)
                code = nearest(falling);
            else if (rising <= FULL_SCALE)
                code = nearest(rising);
            else
                code = static_cast<int32_t>(FULL_SCALE);
        }
        model.setBitslice(label, std::to_string(k), code, 0, 7);
    }
}

} // namespace kvo::conv
