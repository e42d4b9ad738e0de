#pragma once

#include "model/settingsutils.h"

#include <QJsonObject>
#include <QLatin1StringView>

#include <type_traits>
#include <variant>

namespace kvo::model {

// A project-file key and the field of Settings that it holds, for sections whose keys map one to
// one onto fields of one settings object.
template <typename Settings, typename... Types> struct FieldKey
{
    const char *key;
    std::variant<Types Settings::*...> field;
};

// Sets every field of keys through setSetting(), in table order; convert is a template lambda,
// called as convert.template operator()<FieldType>(content, key).
template <typename Settings, typename Keys, typename Convert>
void readFieldKeys(Settings *settings, const Keys &keys, const QJsonObject &content, const Convert &convert)
{
    for (const auto &entry : keys) {
        std::visit(
            [&](auto member) {
                using T = std::remove_cvref_t<decltype(settings->*member)>;
                setSetting(settings, settings->*member,
                           convert.template operator()<T>(content, QLatin1StringView(entry.key)));
            },
            entry.field);
    }
}

// Adds every field of keys to content under its key, in the form that write gives it.
template <typename Settings, typename Keys, typename Write>
void writeFieldKeys(const Settings *settings, const Keys &keys, QJsonObject &content, const Write &write)
{
    for (const auto &entry : keys)
        std::visit(
            [&](auto member) { content.insert(QLatin1StringView(entry.key), write(settings->*member)); },
            entry.field);
}

} // namespace kvo::model
