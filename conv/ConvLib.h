#pragma once

#include "conv/DatModel.h"
#include "conv/Parser.h"
#include "conv/RegisterModel.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kvo::conv {

// Result of a conversion or comparison. The numbers are part of the library's interface: callers
// outside the program map them to their own texts.
enum class Status : int32_t {
    InputStreamError = 0, // the configuration stream is missing or not readable
    Ok = 1,
    InputFormatError = 2,       // the configuration is not valid JSON
    TranslationFormatError = 3, // the translation rules or the DAT mapping are not valid JSON
    TranslationError = 4,       // a rule could not be applied, or the rules do not fit the configuration
    InvalidInputVersion = 5,    // unsupported or missing configuration version, or compared versions differ
    DatFormatError = 6,         // a register file could not be read
    ExportFailure = 7,          // the register image cannot be written in the chosen format
    NoOutput = 8,
    TranslationStreamError = 9,
    NoCallback = 10,
};

// What convert writes. Values outside the three are refused with ExportFailure.
enum class FileFormat : int32_t {
    Dat = 0,
    CSource = 1,
    CHeader = 2,
};

// Receives progress and error texts, synchronously on the calling thread.
using MessageCallback = std::function<void(const std::string &message)>;

// Section label to register name to register value, as read back from a register file.
using RegisterValues = std::map<std::string, std::map<std::string, uint16_t, std::less<>>, std::less<>>;

// The conversion library's entry point: a project document and translation rules applied to a
// default register image, written as DAT or C; register files read back and compared.
// Holds nothing; every stream handed over is released before the call returns. No operation lets
// an exception through: failures are statuses with a message, or lines of the comparison text.
class ConvLib
{
public:
    // Texts of the comparison output.
    static constexpr const char *MISSING = "<missing>";
    static constexpr const char *SEPARATOR = ": ";
    static constexpr const char *QUOTE = "\"";
    static constexpr const char *LINE_END = "\n";

    // Nesting below the configuration's root beyond which the walk gives up (status 4): the
    // project is outside input, and the walk recurses once per level.
    static constexpr int MAX_DEPTH = 64;

    // Applies the rules to the default register file (DAT or C text, laid out by the mapping) and
    // writes the image with the metadata. Without a translation stream the rules are read from
    // SupportedVersions::translationFilePath, relative to the working directory.
    [[nodiscard]] Status convert(std::unique_ptr<std::istream> input, std::unique_ptr<std::ostream> output,
                                 std::unique_ptr<std::istream> defaults,
                                 std::unique_ptr<std::istream> mapping,
                                 std::unique_ptr<std::istream> translation, FileFormat format,
                                 const MessageCallback &callback, const MetaData &metaData) const;

    // Reads a register file into plain numbers; registerValues is replaced only on success.
    [[nodiscard]] Status readDat(std::unique_ptr<std::istream> input, std::unique_ptr<std::istream> mapping,
                                 RegisterValues &registerValues, const MessageCallback &callback) const;

    // Compares two register files laid out by the built-in mapping; see compareConfigs.
    [[nodiscard]] Status diff(std::unique_ptr<std::istream> first, std::unique_ptr<std::istream> second,
                              std::string &result, const MessageCallback &callback) const;

    // Reads both parsers and, when their versions agree, replaces result with the register lines
    // of compareRegisterModels followed by the lines of compareMetaData.
    [[nodiscard]] static Status compareConfigs(std::unique_ptr<Parser> first, std::unique_ptr<Parser> second,
                                               std::string &result, const MessageCallback &callback);

    // One line per differing register, "OOOOOOOO: aa bb label::name", with the register's byte
    // offset in a DAT file of these sections; one line "label: register count n m" (a count or
    // "<missing>") per section whose registers cannot be paired. Takes the models out of both.
    [[nodiscard]] std::string compareRegisterModels(std::unique_ptr<RegisterModel> first,
                                                    std::unique_ptr<RegisterModel> second,
                                                    const std::vector<std::string> &sections) const;

    // One line per key whose values differ: key, ": ", both values quoted or "<missing>".
    [[nodiscard]] std::string compareMetaData(const MetaData &first, const MetaData &second) const;
};

} // namespace kvo::conv
