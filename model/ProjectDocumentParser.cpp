#include "model/ProjectDocumentParser.h"

#include <nlohmann/json.hpp>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory_resource>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kvo::model {

namespace {

using json = nlohmann::json;

// The parser's events turned into Qt's JSON values. Every key costs one look-up in its object and
// a repeated one a look-up among the paths found, so a file that repeats a million keys takes no
// longer than one that holds a million.
class Builder
{
public:
    explicit Builder(qsizetype namedPaths)
        : m_namedPaths(namedPaths)
    {}

    ProjectDocumentParser::Result take() { return std::move(m_result); }

public: // the parser's events
    bool null() { return value(QJsonValue(QJsonValue::Null)); }
    bool boolean(bool on) { return value(QJsonValue(on)); }
    bool number_integer(json::number_integer_t number) { return value(QJsonValue(qint64(number))); }
    bool number_unsigned(json::number_unsigned_t number)
    {
        // As QJsonDocument reads it: an integer beyond 64 signed bits becomes a double.
        if (number > uint64_t(std::numeric_limits<qint64>::max()))
            return value(QJsonValue(double(number)));
        return value(QJsonValue(qint64(number)));
    }
    bool number_float(json::number_float_t number, const json::string_t &)
    {
        return value(QJsonValue(number));
    }
    bool string(json::string_t &text) { return value(QJsonValue(QString::fromStdString(text))); }
    bool binary(json::binary_t &) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t &key)
    {
        Level &level = m_levels[m_depth - 1];
        level.child = key;
        if (!level.insert(key))
            noteRepeated();
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    // One open object or array. Levels are kept when closed and reused, so that a list of a
    // million small objects does not cost a million key sets.
    struct Level
    {
        static constexpr size_t FEW_KEYS = 16; // looked up one by one; more go into a hash set

        bool object = false;
        std::vector<std::string> fewKeys;                    // of an object, while it has few
        std::unordered_set<std::string> manyKeys;            // of an object with more
        size_t elements = 0;                                 // of an array
        std::string child;                                   // the key or index of the value being read
        std::vector<std::pair<QString, QJsonValue>> members; // of an object, in the order read
        QJsonArray array;

        void reset(bool isObject)
        {
            object = isObject;
            fewKeys.clear();
            if (!manyKeys.empty())
                std::unordered_set<std::string>().swap(manyKeys); // clear() would cost its buckets
            elements = 0;
            child.clear();
            members.clear();
            array = QJsonArray();
        }
        // False when the object has the key already.
        bool insert(const std::string &key)
        {
            if (!manyKeys.empty())
                return manyKeys.insert(key).second;
            if (std::find(fewKeys.begin(), fewKeys.end(), key) != fewKeys.end())
                return false;
            if (fewKeys.size() < FEW_KEYS) {
                fewKeys.push_back(key);
                return true;
            }
            manyKeys.insert(std::make_move_iterator(fewKeys.begin()), std::make_move_iterator(fewKeys.end()));
            fewKeys.clear();
            return manyKeys.insert(key).second;
        }
        // The object's members, a repeated key with its last value, in the order QJsonObject keeps.
        QJsonObject toObject()
        {
            std::stable_sort(members.begin(), members.end(),
                             [](const auto &a, const auto &b) { return a.first < b.first; });
            QJsonObject result;
            for (size_t i = 0; i < members.size(); ++i) {
                if (i + 1 < members.size() && members[i + 1].first == members[i].first)
                    continue;
                result.insert(members[i].first, members[i].second);
            }
            return result;
        }
    };

    // A key repeated three times, or under a repeated parent, names a path found before.
    void noteRepeated()
    {
        m_path.clear();
        for (size_t i = 0; i < m_depth; ++i)
            m_path.append(1, '/').append(m_levels[i].child);
        if (!m_paths.emplace(m_path).second)
            return;
        ++m_result.repeatedCount;
        if (m_result.repeated.size() < m_namedPaths)
            m_result.repeated.append(QString::fromStdString(m_path));
    }

    bool value(QJsonValue item)
    {
        if (m_depth == 0)
            return false; // a document is an object or an array
        Level &level = m_levels[m_depth - 1];
        if (level.object) {
            level.members.emplace_back(QString::fromStdString(level.child), std::move(item));
        } else {
            level.child = std::to_string(level.elements++);
            level.array.append(std::move(item));
        }
        return true;
    }
    bool open(bool object)
    {
        if (m_depth >= ProjectDocumentParser::MAX_DEPTH)
            return false;
        if (m_depth > 0 && !m_levels[m_depth - 1].object) {
            Level &list = m_levels[m_depth - 1];
            list.child = std::to_string(list.elements);
        }
        if (m_depth == m_levels.size())
            m_levels.emplace_back();
        m_levels[m_depth++].reset(object);
        return true;
    }
    bool close()
    {
        Level &level = m_levels[--m_depth];
        QJsonValue done =
            level.object ? QJsonValue(level.toObject()) : QJsonValue(std::exchange(level.array, {}));
        level.members.clear();
        if (m_depth > 0)
            return value(std::move(done));
        m_result.document = done.isObject() ? QJsonDocument(done.toObject()) : QJsonDocument(done.toArray());
        return true;
    }

    const qsizetype m_namedPaths;
    std::vector<Level> m_levels; // the first m_depth are open
    size_t m_depth = 0;
    std::string m_path; // of the repeated key at hand
    // Every repeated path found so far; they only grow, so they live in one arena.
    std::pmr::monotonic_buffer_resource m_memory;
    std::pmr::unordered_set<std::pmr::string> m_paths{&m_memory};
    ProjectDocumentParser::Result m_result;
};

} // namespace

ProjectDocumentParser::Result ProjectDocumentParser::parse(const QByteArray &text, qsizetype namedPaths)
{
    Builder builder(namedPaths);
    if (!json::sax_parse(text.constBegin(), text.constEnd(), &builder))
        return {};
    return builder.take();
}

} // namespace kvo::model
