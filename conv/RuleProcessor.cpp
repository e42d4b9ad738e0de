/*
 * Runs the rules of one setting against a RegisterModel and holds the number parsing that rule
 * processors share. getInstance builds the table that maps each rule kind to its processor.
 * process walks a setting's rules in order and hands each rule object that carries a kind member
 * to that processor, together with the setting's value. The parsing helpers throw
 * RuleProcessorException for text that holds no number, and intOf and nearest clamp results into
 * the 32-bit range.
 */
#include "conv/RuleProcessor.h"

#include "conv/RuleProcessorBasic.h"
#include "conv/RuleProcessorMultiReg.h"
#include "conv/RuleProcessorWaveamplitude.h"
#include "conv/RuleProcessorWavebank.h"
#include "conv/RuleProcessorWaveform.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>
#include <regex>
#include <system_error>

namespace kvo::conv {

namespace {

constexpr std::string_view RULE_SPACE = " \t\n\v\f\r";

bool isRuleSpace(char c)
{
    return RULE_SPACE.find(c) != std::string_view::npos;
}

std::string_view withoutLeadingSpace(std::string_view text)
{
    const size_t first = text.find_first_not_of(RULE_SPACE);
    return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Any base compares at most with this, so a character that is not a hexadecimal digit ends the
    // digit scan.
    return std::numeric_limits<int>::max();
}

// The unsigned conversion of the C library with a 32-bit unsigned long: written out because
// strtoul's range depends on the platform (64 bits here) and a negative text would overflow it.
uint32_t parseUnsigned32(std::string_view text, int base)
{
    text = withoutLeadingSpace(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The prefix goes only when a hexadecimal digit follows it; in "0x" the '0' is read and 'x'
    // ends the scan, which gives 0.
    if (base == 16 && text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        digitValue(text[2]) < 16) {
        text.remove_prefix(2);
    }
    uint64_t magnitude = 0;
    size_t digits = 0;
    for (const char c : text) {
        const int digit = digitValue(c);
        if (digit >= base)
            break;
        magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Checked after each digit, so the 64-bit magnitude stays below 2^32 times the base and
        // cannot wrap; "4294967296" throws.
        if (magnitude > std::numeric_limits<uint32_t>::max())
            throw RuleProcessorException("stoul");
        ++digits;
    }
    // Text without digits, such as "", "-" or "0x" in base 10 after its '0'... is refused only
    // when not even one digit was read, as with "" or "-".
    if (digits == 0)
        throw RuleProcessorException("stoul");
    const auto value = static_cast<uint32_t>(magnitude);
    // Negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF.
    return negative ? 0u - value : value;
}

} // namespace

RuleProcessor::RuleProcessor(const ProcessorMap &processors)
    : m_processors(processors)
{}

RuleProcessor RuleProcessor::getInstance()
{
    return RuleProcessor(ProcessorMap{
        {"basic", std::make_shared<RuleProcessorBasic>()},
        {"multi-reg", std::make_shared<RuleProcessorMultiReg>()},
        {"wavebank", std::make_shared<RuleProcessorWavebank>()},
        {"waveamplitude", std::make_shared<RuleProcessorWaveamplitude>()},
        {"waveform", std::make_shared<RuleProcessorWaveform>()},
    });
}

void RuleProcessor::process(const nlohmann::json &value, const nlohmann::json &rule,
                            RegisterModel &model) const
{
    // A setting without rules holds a plain value (often "" or {}) in the rules document.
    if (!rule.is_array() && !rule.is_object())
        return;
    // Iterating a JSON object visits its values, so a single rule object is handled like an array.
    for (const nlohmann::json &candidate : rule) {
        if (!candidate.is_object() || !candidate.contains(RULE_KIND))
            continue;
        const auto kind = candidate.at(RULE_KIND).get<std::string>();
        const auto processor = m_processors.find(kind);
        if (processor == m_processors.end())
            throw RuleProcessorException("Unkown rule " + kind);
        // Each rule works on the model as earlier rules of this setting left it.
        processor->second->process(value, candidate, model);
    }
}

ValueMap RuleProcessor::valueSubstitute(const std::string &value, const ValueMap &valueMap) const
{
    ValueMap result;
    // Each key of valueMap is copied into the result and also used as a regex. A value that
    // matches the whole pattern gets its own entry from group 1: key "gain_(\d+)" with value
    // "gain_12" adds "gain_12" mapped to 12, and std::stoi throws when the group holds no number.
    for (const auto &[key, number] : valueMap) {
        result.insert_or_assign(key, number);
        if (key == value)
            continue;
        const std::regex pattern(key);
        // The length limit keeps long text away from the recursive regex engine.
        if (value.size() <= MAX_PATTERN_SUBJECT && std::regex_match(value, pattern))
            result.insert_or_assign(value, std::stoi(std::regex_replace(value, pattern, "$1")));
    }
    return result;
}

int32_t RuleProcessor::intFromRawValue(std::string_view text) const
{
    // With the prefix gone, "0xFFFFFFFF" reads as 4294967295 and casts to -1.
    if (text.starts_with("0x"))
        return static_cast<int32_t>(parseUnsigned32(text.substr(2), 16));
    return static_cast<int32_t>(parseUnsigned32(text, 10));
}

double RuleProcessor::doubleFromRawValue(std::string_view text) const
{
    text = withoutLeadingSpace(text);
    // from_chars takes neither a plus sign nor the locale's decimal point, unlike strtod.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // A second sign or a blank after the plus is refused, since from_chars would otherwise
        // accept it.
        if (!text.empty() && (text.front() == '-' || text.front() == '+' || isRuleSpace(text.front())))
            throw RuleProcessorException("stod");
    }
    double result = 0.0;
    const std::from_chars_result parsed = std::from_chars(text.data(), text.data() + text.size(), result);
    // NaN text is refused, so callers never get a NaN from here.
    if (parsed.ec != std::errc() || std::isnan(result))
        throw RuleProcessorException("stod");
    return result;
}

std::string RuleProcessor::stringMember(const nlohmann::json &rule, const char *key)
{
    return rule.at(key).get<std::string>();
}

int32_t RuleProcessor::intMember(const nlohmann::json &rule, const char *key)
{
    return intOf(rule.at(key));
}

int32_t RuleProcessor::intOf(const nlohmann::json &number)
{
    if (number.is_number_float()) {
        // Truncated toward zero; a cast of a double beyond 32 bits would be undefined.
        const double truncated = std::trunc(number.get<double>());
        // Values at or past a bound clamp to it: 3e9 gives INT32_MAX.
        if (truncated <= static_cast<double>(std::numeric_limits<int32_t>::min()))
            return std::numeric_limits<int32_t>::min();
        if (truncated >= static_cast<double>(std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::max();
        return static_cast<int32_t>(truncated);
    }
    return number.get<int32_t>();
}

// Each member is required; a missing one makes the JSON library throw.
RuleProcessor::Slice RuleProcessor::sliceOf(const nlohmann::json &rule)
{
    Slice slice;
    slice.label = stringMember(rule, DAT_MAP);
    slice.registerName = stringMember(rule, REGISTER);
    slice.name = stringMember(rule, BITSLICE);
    slice.start = intMember(rule, BITSLICE_START);
    slice.end = intMember(rule, BITSLICE_END);
    return slice;
}

int32_t RuleProcessor::nearest(double x)
{
    if (std::isnan(x))
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
    const double rounded = std::round(x);
    if (rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

} // namespace kvo::conv
