#include "conv/RuleProcessorMultiReg.h"

#include "conv/RegisterModel.h"

#include <nlohmann/json.hpp>

#include <tuple>

namespace kvo::conv {

namespace {

constexpr const char *REGISTERS = "registers";
constexpr const char *REGISTER_NAME = "register-name";
constexpr const char *BITSLICE_BASE = "bitslice-base";

} // namespace

RuleProcessorMultiReg::RuleProcessorMultiReg()
    : RuleProcessor(ProcessorMap{})
{}

void RuleProcessorMultiReg::process(const nlohmann::json &value, const nlohmann::json &rule,
                                    RegisterModel &model) const
{
    const std::string label = stringMember(rule, DAT_MAP);
    const nlohmann::json &registers = rule.at(REGISTERS);
    const int32_t number = intFromRawValue(value.get<std::string>());

    // An array gives its elements, an object its member values, null nothing; any other value is
    // taken as the one entry and fails on its first member.
    for (const nlohmann::json &entry : registers) {
        const std::string name = stringMember(entry, REGISTER_NAME);
        std::ignore = stringMember(entry, BITSLICE);
        const int32_t base = intMember(entry, BITSLICE_BASE);
        const int32_t start = intMember(entry, BITSLICE_START);
        const int32_t end = intMember(entry, BITSLICE_END);
        // Each register takes at most one byte of the number, whatever the width of its slice.
        const int32_t part = (number >> (static_cast<uint32_t>(base) & 31u)) & 0xFF;
        model.setBitslice(label, name, part, start, end);
    }
}

} // namespace kvo::conv
