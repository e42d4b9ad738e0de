#pragma once

#include "conv/DatModel.h"
#include "conv/RegisterModel.h"
#include "conv/RuleProcessor.h"

#include <nlohmann/json.hpp>

#include <QString>
#include <QStringList>

#include <functional>
#include <regex>
#include <stdexcept>
#include <string>

// Helpers shared by the translation-rule tests: small register images, JSON literals and failures
// written as one text, so a table row can name what a rule must write or how it must fail.
namespace ruletest {

inline nlohmann::json json(const QString &text)
{
    return nlohmann::json::parse(text.toStdString());
}

// Registers named prefix0, prefix1, ... of a section, all holding the same value text.
inline kvo::conv::RegisterList namedRegisters(const std::string &prefix, int count,
                                              const std::string &value = "0x0000")
{
    kvo::conv::RegisterList list;
    for (int i = 0; i < count; ++i)
        list.push_back({{prefix + std::to_string(i), value}});
    return list;
}

// "label::name=value" of every register of one section, in register order.
inline QStringList sectionTexts(const kvo::conv::DatModel &model, const std::string &label)
{
    QStringList texts;
    for (const auto &entry : model.at(label))
        texts << QString::fromStdString(label + "::" + entry.begin()->first + "=" + entry.begin()->second);
    return texts;
}

// The register bytes of one section as upper-case hexadecimal, separated by blanks.
inline QString sectionBytes(const kvo::conv::DatModel &model, const std::string &label)
{
    QStringList bytes;
    for (const auto &entry : model.at(label))
        bytes << QString::fromStdString(entry.begin()->second.substr(4));
    return bytes.join(QLatin1Char(' '));
}

// The failure of a call as "<kind>: <message>"; empty when it returned normally. The JSON
// library's errors keep their own text, which names the error id.
inline QString failureOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const kvo::conv::RuleProcessorException &e) {
        return QStringLiteral("rule: ") + QString::fromUtf8(e.what());
    } catch (const kvo::conv::RegisterModelException &e) {
        return QStringLiteral("model: ") + QString::fromUtf8(e.what());
    } catch (const nlohmann::json::exception &e) {
        return QStringLiteral("json: ") + QString::fromUtf8(e.what());
    } catch (const std::regex_error &) {
        return QStringLiteral("regex");
    } catch (const std::invalid_argument &e) {
        return QStringLiteral("invalid: ") + QString::fromUtf8(e.what());
    } catch (const std::out_of_range &e) {
        return QStringLiteral("range: ") + QString::fromUtf8(e.what());
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
    return {};
}

} // namespace ruletest
