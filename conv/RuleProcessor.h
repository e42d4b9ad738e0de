#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kvo::conv {

class RegisterModel;

// A translation rule that cannot be applied to its setting; carries a text for the user.
class RuleProcessorException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class RuleProcessor;

// Rule kind text ("basic", "multi-reg", ...) to the processor of that kind.
using ProcessorMap = std::map<std::string, std::shared_ptr<RuleProcessor>, std::less<>>;
// Setting text, or a pattern for setting texts, to its register code.
using ValueMap = std::map<std::string, int32_t, std::less<>>;

// Applies translation rules to the register image. As an object of its own it is the dispatcher:
// it hands every rule of a setting's rule list to the processor registered for the rule's kind.
// The five rule kinds derive from it, override process() and use its text conversions.
// Processors keep no state between calls; failures are exceptions, and slices written before a
// failure stay written.
class RuleProcessor
{
public:
    // Longest setting text matched against a value-map pattern: the standard regex engine recurses
    // once per character, so a long text from a crafted project would exhaust the stack. Longer
    // texts are only compared literally.
    static constexpr size_t MAX_PATTERN_SUBJECT = 256;

    explicit RuleProcessor(const ProcessorMap &processors);
    RuleProcessor(const RuleProcessor &) = default;
    RuleProcessor(RuleProcessor &&) = default;
    RuleProcessor &operator=(const RuleProcessor &) = default;
    RuleProcessor &operator=(RuleProcessor &&) = default;
    virtual ~RuleProcessor() = default;

    // A dispatcher with five new processors, one per rule kind; nothing is shared between calls.
    [[nodiscard]] static RuleProcessor getInstance();

    // The dispatcher applies every rule object of the list (an array, or an object's member values
    // in key order) in turn; elements that are no object or have no "c3u-rule" are skipped, and a
    // list that is neither array nor object does nothing. A processor applies its one rule object.
    virtual void process(const nlohmann::json &value, const nlohmann::json &rule, RegisterModel &model) const;

    // The value map with, when value matches keys read as whole-text patterns, an entry for value
    // itself: the integer left after every match is replaced by its capture group 1. Where several
    // keys qualify the last in key order decides. Throws std::invalid_argument or std::out_of_range
    // ("stoi") when that text holds no 32-bit integer, and std::regex_error for a key that is no
    // valid pattern.
    [[nodiscard]] ValueMap valueSubstitute(const std::string &value, const ValueMap &valueMap) const;

    // Decimal, or hexadecimal after a leading "0x", read as the C library's unsigned conversion
    // does: leading blanks and a sign allowed (a minus negates modulo 2^32), trailing text ignored.
    // Values from 2^31 wrap to negative. Throws "stoul" without a digit or above 32 bits.
    [[nodiscard]] int32_t intFromRawValue(std::string_view text) const;

    // A leading decimal floating-point number ("." as the decimal point whatever the locale),
    // trailing text ignored. Throws "stod" without a number or outside the range of a double.
    [[nodiscard]] double doubleFromRawValue(std::string_view text) const;

protected: // shared by the rule kinds
    static constexpr const char *RULE_KIND = "c3u-rule";
    static constexpr const char *DAT_MAP = "dat-map";
    static constexpr const char *REGISTER = "register";
    static constexpr const char *BITSLICE = "bitslice";
    static constexpr const char *BITSLICE_START = "bitslice-start";
    static constexpr const char *BITSLICE_END = "bitslice-end";

    // The chip's reference wave tables were computed with this value of pi, not the nearest double.
    static constexpr double REFERENCE_PI = 3.14159265358979;

    // The slice a "basic" or "waveamplitude" rule writes, read in this member order.
    struct Slice
    {
        std::string label;
        std::string registerName;
        std::string name;
        int32_t start = 0;
        int32_t end = 0;
    };

    // A required string member; the JSON library's errors for a missing or non-string one.
    [[nodiscard]] static std::string stringMember(const nlohmann::json &rule, const char *key);
    // A required number member as a 32-bit integer: fractions truncated, booleans 1 and 0.
    [[nodiscard]] static int32_t intMember(const nlohmann::json &rule, const char *key);
    [[nodiscard]] static int32_t intOf(const nlohmann::json &number);
    [[nodiscard]] static Slice sliceOf(const nlohmann::json &rule);
    // Rounded half away from zero; results beyond 32 bits saturate and NaN gives 0.
    [[nodiscard]] static int32_t nearest(double x);

private:
    ProcessorMap m_processors;
};

} // namespace kvo::conv
