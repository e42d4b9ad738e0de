/*
 * Applies a "basic" rule. It reads the slice, then writes either one bit from a JSON boolean or
 * the code that the setting's text maps to in the rule's value map. Pattern keys in that map are
 * resolved through valueSubstitute, and a text with no mapping throws a warning naming the rule.
 */
#include "conv/RuleProcessorBasic.h"

#include "conv/RegisterModel.h"

#include <nlohmann/json.hpp>

#include <tuple>

namespace kvo::conv {

namespace {

constexpr const char *VALUE_MAP = "value-map";

} // namespace

RuleProcessorBasic::RuleProcessorBasic()
    : RuleProcessor(ProcessorMap{})
{}

void RuleProcessorBasic::process(const nlohmann::json &value, const nlohmann::json &rule,
                                 RegisterModel &model) const
{
    const Slice slice = sliceOf(rule);
    // Only a one-bit slice without a value map takes this path, and get<bool> throws the library's
    // type error for any non-boolean, such as the text "true".
    if (!rule.contains(VALUE_MAP) && slice.start == slice.end) {
        const bool on = value.get<bool>();
        model.setBitslice(slice.label, slice.registerName, on ? 1 : 0, slice.start, slice.start);
        return;
    }

    const std::string where = slice.label + "/" + slice.registerName + "/" + slice.name;
    if (!value.is_string())
        throw RuleProcessorException("Error: value type must be string: " + where);
    const auto &text = value.get_ref<const std::string &>();

    const nlohmann::json &entries = rule.at(VALUE_MAP);
    if (!entries.is_object())
        std::ignore = entries.get<nlohmann::json::object_t>(); // the library's "must be object" error
    ValueMap valueMap;
    for (const auto &[key, number] : entries.items())
        valueMap.emplace(key, intOf(number));

    const ValueMap resolved = valueSubstitute(text, valueMap);
    // The lookup uses the exact text, so a pattern key counts only once valueSubstitute has added
    // the text as its own entry.
    const auto found = resolved.find(text);
    if (found == resolved.end()) {
        throw RuleProcessorException("Warning: No mapping for setting '" + text +
                                     "' found in translation rule " + where);
    }
    model.setBitslice(slice.label, slice.registerName, found->second, slice.start, slice.end);
}

} // namespace kvo::conv
