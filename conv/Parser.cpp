#include "conv/Parser.h"

#include "conv/SupportedVersions_kvo7xxX.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <istream>
#include <limits>
#include <optional>
#include <regex>
#include <utility>

namespace kvo::conv {

namespace {

// The standard regex engine recurses once per character a repetition takes and retries from every
// position, so no text longer than these ever reaches it: a long run in a hostile file would
// exhaust the stack or take quadratic time. Patterns that begin with an open repetition (the length
// constants, the search for an initialiser, the metadata lines) are matched by the scanners below.
constexpr size_t MAX_REGEX_LINE = 1024;
constexpr size_t MAX_INITIALISER_TEXT = 64 * 1024;

constexpr size_t FORMAT_PROBE_SIZE = 10;
constexpr std::string_view metaDataHeader = "BUILD-META-DATA";
constexpr size_t META_DATA_HEADER_SKIP = 16; // the header word and the character after it
constexpr std::string_view MAJOR_VERSION_MARK = "NSC_RfConfig_Version_Major = ";
constexpr std::string_view MINOR_VERSION_MARK = "NSC_RfConfig_Version_Minor = ";
constexpr std::string_view WHITE_SPACE = " \t\n\v\f\r";

const std::regex &regexHexVersion()
{
    static const std::regex pattern(R"(kvo_?NSC_RfConfig_Version_Major = 0x([[:xdigit:]]*))");
    return pattern;
}
const std::regex &regexDecVersion()
{
    static const std::regex pattern(R"(kvo_?NSC_RfConfig_Version_Major = ([[:xdigit:]]*))");
    return pattern;
}
const std::regex &regexHexMinorVersion()
{
    static const std::regex pattern(R"(kvo_?NSC_RfConfig_Version_Minor = 0x([[:xdigit:]]*))");
    return pattern;
}
const std::regex &regexDecMinorVersion()
{
    static const std::regex pattern(R"(kvo_?NSC_RfConfig_Version_Minor = ([[:xdigit:]]*))");
    return pattern;
}
const std::regex &regRegisterValues()
{
    static const std::regex pattern(R"(0x([\w]){1,2})");
    return pattern;
}

// One array of a C register file: its identifier, declared length and value literals.
struct CRegisterArray
{
    std::string name;
    int64_t length = 0;
    std::vector<std::string> values;
};

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isSpace(char c)
{
    return WHITE_SPACE.find(c) != std::string_view::npos;
}

size_t skipSpaces(std::string_view text, size_t pos)
{
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    return pos;
}

// Bytes that never occur in the first ten bytes of a text file: most control characters and the
// UTF-8 continuation bytes.
bool looksLikeText(std::string_view probe)
{
    for (const char c : probe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x08 || (byte >= 0x0E && byte <= 0x1E) || byte == 0x7F || (byte >= 0x80 && byte <= 0xBF))
            return false;
    }
    return true;
}

// Calls body for every line, split at line feeds; body returns false to stop.
template <typename Body> void forEachLine(std::string_view text, Body body)
{
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t end = std::min(text.find('\n', begin), text.size());
        if (!body(text.substr(begin, end - begin)))
            return;
        begin = end + 1;
    }
}

// The leading digits of text in the given base; nothing for no digits or a number beyond 32 bits.
std::optional<int32_t> leadingNumber(std::string_view text, int base)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// The group of the first line matching the pattern, read in the given base. Nothing when no line
// matches; a matching group without a number makes the file malformed.
std::optional<std::optional<int32_t>> findVersionIn(std::string_view text, std::string_view mark,
                                                    const std::regex &pattern, int base)
{
    std::optional<std::optional<int32_t>> found;
    forEachLine(text, [&](std::string_view line) {
        if (line.size() > MAX_REGEX_LINE || line.find(mark) == std::string_view::npos)
            return true;
        std::match_results<std::string_view::const_iterator> match;
        if (!std::regex_search(line.begin(), line.end(), match, pattern))
            return true;
        found = leadingNumber(
            line.substr(static_cast<size_t>(match.position(1)), static_cast<size_t>(match.length(1))), base);
        return false;
    });
    return found;
}

// A version written in hexadecimal, else in decimal; nothing when neither is there or it is no number.
std::optional<int32_t> readCVersion(std::string_view text, std::string_view mark,
                                    const std::regex &hexPattern, const std::regex &decPattern)
{
    if (const auto hex = findVersionIn(text, mark, hexPattern, 16))
        return *hex;
    if (const auto dec = findVersionIn(text, mark, decPattern, 10))
        return *dec;
    return std::nullopt;
}

// Digits of a declared array length; a number beyond 64 bits is longer than any section anyway.
int64_t declaredLength(std::string_view digits)
{
    int64_t length = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (error == std::errc::result_out_of_range)
        return std::numeric_limits<int64_t>::max();
    return length;
}

// The initialiser of the named array: from the brace after "name[] =" up to, not including, the
// closing brace (or the end of the text). Nothing when the text holds no such definition.
std::optional<std::string_view> findInitialiser(std::string_view text, std::string_view name)
{
    constexpr std::string_view brackets = "[]";
    for (size_t at = text.find(brackets); at != std::string_view::npos; at = text.find(brackets, at + 1)) {
        if (at < name.size() || text.substr(at - name.size(), name.size()) != name)
            continue;
        size_t pos = skipSpaces(text, at + brackets.size());
        if (pos >= text.size() || text[pos] != '=')
            continue;
        pos = skipSpaces(text, pos + 1);
        if (pos >= text.size() || text[pos] != '{')
            continue;
        const size_t close = std::min(text.find('}', pos), text.size());
        return text.substr(pos, close - pos);
    }
    return std::nullopt;
}

// The first maxArrays arrays of a C register file, found through their length constants
// ("<name>_len = <digits>u;") in text order. False when an initialiser is too long to be ours.
bool readCConfig(std::string_view text, size_t maxArrays, std::vector<CRegisterArray> &arrays)
{
    constexpr std::string_view lenSuffix = "_len";
    size_t previousEnd = 0;
    for (size_t at = text.find(lenSuffix); at != std::string_view::npos && arrays.size() < maxArrays;
         at = text.find(lenSuffix, at + 1)) {
        size_t pos = skipSpaces(text, at + lenSuffix.size());
        if (pos >= text.size() || text[pos] != '=')
            continue;
        pos = skipSpaces(text, pos + 1);
        const size_t digitsBegin = pos;
        while (pos < text.size() && isDigit(text[pos]))
            ++pos;
        if (text.substr(pos, 2) != "u;")
            continue;
        // The identifier is the run of word characters before the suffix.
        size_t nameBegin = at;
        while (nameBegin > previousEnd && isWordChar(text[nameBegin - 1]))
            --nameBegin;
        previousEnd = pos + 2;

        CRegisterArray array;
        array.name = std::string(text.substr(nameBegin, at - nameBegin));
        array.length = declaredLength(text.substr(digitsBegin, pos - digitsBegin));
        if (const auto block = findInitialiser(text, array.name)) {
            if (block->size() > MAX_INITIALISER_TEXT)
                return false;
            using Iterator = std::regex_iterator<std::string_view::const_iterator>;
            for (Iterator it(block->begin(), block->end(), regRegisterValues()), last; it != last; ++it)
                array.values.emplace_back(it->str());
        }
        arrays.push_back(std::move(array));
    }
    return true;
}

// A value literal "0x" and one or two word characters: the hexadecimal digits it starts with.
int32_t literalValue(std::string_view literal)
{
    const std::string_view digits = literal.substr(std::min<size_t>(2, literal.size()));
    return leadingNumber(digits, 16).value_or(0);
}

void setValue(RegisterEntry &entry, int32_t value)
{
    entry.begin()->second = registerValueText(value);
}

} // namespace

Parser::Parser(std::unique_ptr<std::istream> input, std::unique_ptr<std::istream> mapping)
    : m_inputStream(std::move(input))
    , m_mappingStream(std::move(mapping))
{}

std::unique_ptr<DatModel> Parser::moveDataModel()
{
    return std::move(m_dataModel);
}

MetaData Parser::moveMetaData()
{
    return std::exchange(m_metaData, {});
}

bool Parser::checkFileFormat() const
{
    std::string probe;
    for (size_t i = 0; i < FORMAT_PROBE_SIZE; ++i) {
        const auto c = m_inputStream->get();
        if (c == std::istream::traits_type::eof())
            break;
        probe.push_back(static_cast<char>(c));
    }
    return looksLikeText(probe);
}

bool Parser::generate()
{
    if (m_generated)
        return false;
    m_generated = true;
    if (!m_inputStream || !m_inputStream->good())
        return false;

    // The whole file, read once; one byte more than allowed tells an oversized file.
    std::string content(MAX_REGISTER_FILE_SIZE + 1, '\0');
    m_inputStream->read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<size_t>(m_inputStream->gcount()));
    if (content.size() > MAX_REGISTER_FILE_SIZE || m_inputStream->bad())
        return false;

    m_inputFormat = looksLikeText(std::string_view(content).substr(0, FORMAT_PROBE_SIZE)) ? InputFormat::C
                                                                                          : InputFormat::Dat;
    if (!setDataMappingVersion(content) || !readDataMapping())
        return false;

    const std::string_view body =
        std::string_view(content).substr(std::min(Parser::DAT_HEADER_SIZE, content.size()));
    if (m_inputFormat == InputFormat::Dat)
        return readDatSections(body);
    if (!readCSections(body))
        return false;
    readMetaData(content);
    return true;
}

bool Parser::setDataMappingVersion(std::string_view content)
{
    if (m_inputFormat == InputFormat::Dat) {
        if (content.size() < 2)
            return false;
        m_version = static_cast<unsigned char>(content[0]);
        m_minorVersion = static_cast<unsigned char>(content[1]);
    } else {
        const auto major = readCVersion(content, MAJOR_VERSION_MARK, regexHexVersion(), regexDecVersion());
        const auto minor =
            readCVersion(content, MINOR_VERSION_MARK, regexHexMinorVersion(), regexDecMinorVersion());
        if (!major || !minor)
            return false;
        m_version = *major;
        m_minorVersion = *minor;
    }
    return SupportedVersions::allVersions.contains(m_version);
}

bool Parser::readDataMapping()
{
    nlohmann::json document;
    if (!m_mappingStream) {
        document = nlohmann::json::parse(SupportedVersions::fileContentAllVersions.at(m_version));
    } else {
        if (!m_mappingStream->good())
            return false;
        document = nlohmann::json::parse(*m_mappingStream);
    }
    const nlohmann::json &mapping = document.at("kvo-dat-mapping");
    const auto datVersion = mapping.at("dat-version").get<int32_t>();
    auto labels = mapping.at("labels").get<std::vector<std::string>>();
    auto model = std::make_unique<DatModel>(mapping.at("mappings").get<DatModel>());
    if (!SupportedVersions::allVersions.contains(datVersion))
        return false;
    // Every register of the mapping is one name with its initial value.
    for (const auto &[label, registers] : *model) {
        for (const RegisterEntry &entry : registers) {
            if (entry.size() != 1)
                return false;
        }
    }
    m_sections = std::move(labels);
    m_dataModel = std::move(model);
    return true;
}

bool Parser::readDatSections(std::string_view body)
{
    size_t pos = 0;
    for (const std::string &label : m_sections) {
        if (body.size() - pos < 2)
            return false;
        const auto segment = SupportedVersions::segmentIds.find(static_cast<uint8_t>(body[pos]));
        if (segment == SupportedVersions::segmentIds.end() || segment->second != label)
            return false;
        const auto count = static_cast<unsigned char>(body[pos + 1]);
        pos += 2;
        const auto section = m_dataModel->find(label);
        if (section == m_dataModel->end() || section->second.size() != count || body.size() - pos < count)
            return false;
        for (RegisterEntry &entry : section->second)
            setValue(entry, static_cast<unsigned char>(body[pos++]));
    }
    readMetaData(body.substr(pos));
    return true;
}

bool Parser::readCSections(std::string_view body)
{
    std::vector<CRegisterArray> arrays;
    if (!readCConfig(body, m_sections.size(), arrays) || arrays.size() < m_sections.size())
        return false;
    // Arrays belong to sections by position alone; their names are not compared.
    for (size_t i = 0; i < m_sections.size(); ++i) {
        const CRegisterArray &array = arrays[i];
        const auto section = m_dataModel->find(m_sections[i]);
        if (section == m_dataModel->end() || array.length > static_cast<int64_t>(section->second.size()) ||
            array.length > static_cast<int64_t>(array.values.size()))
            return false;
        for (size_t j = 0; j < static_cast<size_t>(array.length); ++j)
            setValue(section->second[j], literalValue(array.values[j]));
    }
    return true;
}

void Parser::readMetaData(std::string_view text)
{
    bool inBlock = false;
    forEachLine(text, [&](std::string_view line) {
        if (!inBlock) {
            if (line.find(metaDataHeader) != std::string_view::npos) {
                inBlock = true;
                addToMetaData(line.substr(std::min(META_DATA_HEADER_SKIP, line.size())));
            }
            return true;
        }
        if (line.find("*/") != std::string_view::npos)
            return false;
        addToMetaData(line);
        return true;
    });
}

// "key: value": the key without surrounding white space, the value from its first character that
// is neither a colon, a caret nor a blank to the end of the line, or "key:^ value" for a value
// written escaped. A carriage return ends the value too, so a file with CRLF line ends yields the
// same values as one with line feeds.
void Parser::addToMetaData(std::string_view line)
{
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string_view key = line.substr(0, colon);
    const size_t keyBegin = key.find_first_not_of(WHITE_SPACE);
    if (keyBegin == std::string_view::npos)
        return;
    key = key.substr(keyBegin, key.find_last_not_of(WHITE_SPACE) - keyBegin + 1);

    const std::string_view rest = line.substr(colon);
    // An escaped value is taken as it stands after the mark and its blank, whatever it begins with.
    if (rest.size() > 2 && rest[1] == METADATA_ESCAPE_MARK && rest[2] == ' ') {
        const std::string_view text = rest.substr(3);
        m_metaData.insert_or_assign(std::string(key),
                                    unescapeMetaDataValue(text.substr(0, text.find_first_of("\r\n"))));
        return;
    }
    constexpr std::string_view skipped = ":^ ";
    const size_t valueBegin = rest.find_first_not_of(skipped);
    if (valueBegin == std::string_view::npos)
        return;
    const size_t valueEnd = std::min(rest.find_first_of("\r\n", valueBegin), rest.size());
    m_metaData.insert_or_assign(std::string(key),
                                std::string(rest.substr(valueBegin, valueEnd - valueBegin)));
}

} // namespace kvo::conv
