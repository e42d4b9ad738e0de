#include "model/ProjectDocumentParser.h"

#include <algorithm>
#include <cstring>
#include <memory_resource>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kvo::model {

namespace {

// The repeated keys of a text that QJsonDocument::fromJson has read, so the grammar is known to
// hold: only strings and the structural characters matter, and a string ends at the first quote
// not escaped. Keys compare as the parsed document compares them, by their decoded text. Every key
// costs one look-up in its object and a repeated one a look-up among the paths found, so a file
// that repeats a million keys takes no longer than one that holds a million.
class RepeatedKeyScan
{
public:
    RepeatedKeyScan(qsizetype namedPaths, ProjectDocumentParser::Result &result)
        : m_namedPaths(namedPaths)
        , m_result(result)
    {}

    void run(const char *at, const char *end)
    {
        while (at < end) {
            switch (*at) {
            case '"': {
                const char *text = at + 1;
                at = closingQuote(text, end);
                if (m_depth > 0 && m_levels[m_depth - 1].expectsKey)
                    key(std::string_view(text, size_t(at - text)));
                break;
            }
            case '{':
            case '[':
                open(*at == '{');
                break;
            case '}':
            case ']':
                m_depth -= m_depth > 0;
                break;
            case ',':
                if (m_depth > 0) {
                    Level &level = m_levels[m_depth - 1];
                    if (level.object)
                        level.expectsKey = true;
                    else
                        ++level.index;
                }
                break;
            default:
                break;
            }
            ++at;
        }
    }

private:
    // One open object or array. Levels are kept when closed and reused, so that a list of a
    // million small objects does not cost a million key sets.
    struct Level
    {
        static constexpr size_t FEW_KEYS = 16; // looked up one by one; more go into a hash set

        bool object = false;
        bool expectsKey = false; // of an object: the next string is a key
        std::vector<std::string_view> fewKeys;
        std::unordered_set<std::string_view> manyKeys;
        std::string_view key; // of an object: the member being read
        size_t index = 0;     // of an array: the element being read

        void reset(bool isObject)
        {
            object = isObject;
            expectsKey = isObject;
            fewKeys.clear();
            if (!manyKeys.empty())
                std::unordered_set<std::string_view>().swap(manyKeys); // clear() would cost its buckets
            key = {};
            index = 0;
        }
        // False when the object has the key already.
        bool insert(std::string_view name)
        {
            if (!manyKeys.empty())
                return manyKeys.insert(name).second;
            if (std::find(fewKeys.begin(), fewKeys.end(), name) != fewKeys.end())
                return false;
            if (fewKeys.size() < FEW_KEYS) {
                fewKeys.push_back(name);
                return true;
            }
            manyKeys.insert(fewKeys.begin(), fewKeys.end());
            fewKeys.clear();
            return manyKeys.insert(name).second;
        }
    };

    // The quote that ends the string whose text starts at text: one after an even run of
    // backslashes. memchr passes over a long text quickly.
    static const char *closingQuote(const char *text, const char *end)
    {
        const char *from = text;
        while (from < end) {
            const auto *quote = static_cast<const char *>(std::memchr(from, '"', size_t(end - from)));
            if (!quote)
                break;
            const char *run = quote;
            while (run > from && run[-1] == '\\')
                --run;
            if ((quote - run) % 2 == 0)
                return quote;
            from = quote + 1;
        }
        return end;
    }

    static void appendUtf8(std::string &out, char32_t c)
    {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    // The four hexadecimal digits at at, which the parser has checked.
    static char32_t hexUnit(const char *at)
    {
        char32_t unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = at[i];
            unit = unit * 16 + char32_t(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
        }
        return unit;
    }

    // A key's text with its escapes decoded as QJsonDocument decodes them (an unknown escape is
    // the character of the escaped byte's value), in UTF-8. A surrogate pair becomes its code
    // point, as the same character written unescaped is; a lone surrogate, which QString keeps, is
    // encoded as a code point of its own: two keys are the same text exactly when their forms here
    // are equal.
    static std::string decoded(std::string_view raw)
    {
        std::string out;
        out.reserve(raw.size());
        for (size_t i = 0; i < raw.size(); ++i) {
            if (raw[i] != '\\') {
                out += raw[i];
                continue;
            }
            const char escaped = raw[++i];
            switch (escaped) {
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                char32_t unit = hexUnit(raw.data() + i + 1);
                i += 4;
                if (unit >= 0xD800 && unit < 0xDC00 && i + 6 < raw.size() && raw[i + 1] == '\\' &&
                    raw[i + 2] == 'u') {
                    const char32_t low = hexUnit(raw.data() + i + 3);
                    if (low >= 0xDC00 && low < 0xE000) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                        i += 6;
                    }
                }
                appendUtf8(out, unit);
                break;
            }
            default:
                // QJsonDocument takes the one byte after the backslash as the character of that
                // value, also a byte of 0x80 or above, which is then no part of a UTF-8 sequence.
                appendUtf8(out, char32_t(uchar(escaped)));
            }
        }
        return out;
    }

    // A path of keys in the form above as text; a lone surrogate comes back as it was read.
    static QString pathText(std::string_view path)
    {
        QString text;
        text.reserve(qsizetype(path.size()));
        for (size_t i = 0; i < path.size();) {
            const auto lead = uchar(path[i]);
            const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (i + length > path.size())
                break;
            char32_t c = length == 1 ? lead : lead & (0x3F >> (length - 1));
            for (size_t k = 1; k < length; ++k)
                c = (c << 6) | (uchar(path[i + k]) & 0x3F);
            if (c >= 0x10000) {
                text += QChar(QChar::highSurrogate(c));
                text += QChar(QChar::lowSurrogate(c));
            } else {
                text += QChar(char16_t(c));
            }
            i += length;
        }
        return text;
    }

    void key(std::string_view raw)
    {
        Level &level = m_levels[m_depth - 1];
        level.expectsKey = false;
        std::string_view name = raw;
        if (raw.find('\\') != std::string_view::npos) {
            // Kept for the object's key set, which outlives this text.
            const std::string text = decoded(raw);
            auto *copy = static_cast<char *>(m_memory.allocate(std::max<size_t>(text.size(), 1), 1));
            std::memcpy(copy, text.data(), text.size());
            name = std::string_view(copy, text.size());
        }
        level.key = name;
        if (!level.insert(name))
            noteRepeated();
    }

    // A key repeated three times, or under a repeated parent, names a path found before.
    void noteRepeated()
    {
        m_path.clear();
        for (size_t i = 0; i < m_depth; ++i) {
            const Level &level = m_levels[i];
            m_path += '/';
            if (level.object)
                m_path += level.key;
            else
                m_path += std::to_string(level.index);
        }
        if (!m_paths.emplace(m_path).second)
            return;
        ++m_result.repeatedCount;
        if (m_result.repeated.size() < m_namedPaths)
            m_result.repeated.append(pathText(m_path));
    }

    void open(bool object)
    {
        if (m_depth == m_levels.size())
            m_levels.emplace_back();
        m_levels[m_depth++].reset(object);
    }

    const qsizetype m_namedPaths;
    ProjectDocumentParser::Result &m_result;
    std::vector<Level> m_levels; // the first m_depth are open
    size_t m_depth = 0;
    std::string m_path; // of the repeated key at hand
    // Decoded keys and every repeated path found so far; they only grow, so they live in one arena.
    std::pmr::monotonic_buffer_resource m_memory;
    std::pmr::unordered_set<std::pmr::string> m_paths{&m_memory};
};

} // namespace

ProjectDocumentParser::Result ProjectDocumentParser::parse(const QByteArray &text, qsizetype namedPaths)
{
    Result result;
    result.document = QJsonDocument::fromJson(text);
    if (result.document.isNull())
        return result;
    RepeatedKeyScan(namedPaths, result).run(text.constBegin(), text.constEnd());
    return result;
}

} // namespace kvo::model
