/*
 * Keeps the name tables for the EMVCo view's command and action, and reads and writes that view's
 * settings in a project section. Reading passes each field through setSetting, and the two
 * enumerations go through setByName, which turns stored text back into a key by searching the
 * table's names. Writing stores maxLines as decimal text and each enumeration by its table name.
 */
#include "model/EmvCoSettingsParam.h"

#include "model/KvoConfig.h"
#include "model/jsonvalues.h"
#include "model/settingsutils.h"

namespace kvo::model {

// QMap orders by key, so first() is the lowest enumerator: Loopback here, None for actions.
const QMap<QuickCommands, QString> emvCoCommandNames{
    {QuickCommands::Loopback, QStringLiteral("Loopback")},
    {QuickCommands::Carrier, QStringLiteral("Carrier")},
    {QuickCommands::TransacA, QStringLiteral("TransacA")},
    {QuickCommands::TransacB, QStringLiteral("TransacB")},
};

const QMap<EMVCoCommands, QString> emvCoActionNames{
    {EMVCoCommands::None, QStringLiteral("None")}, {EMVCoCommands::RESET, QStringLiteral("RESET")},
    {EMVCoCommands::WUPA, QStringLiteral("WUPA")}, {EMVCoCommands::WUPB, QStringLiteral("WUPB")},
    {EMVCoCommands::RATS, QStringLiteral("RATS")}, {EMVCoCommands::ATTRIB, QStringLiteral("ATTRIB")},
};

namespace {

// A missing or non-text value counts as the table's first name; a name outside the table leaves
// the field as it is.
template <typename Settings, typename T>
void setByName(Settings *settings, T &field, const QMap<T, QString> &names, const QJsonValue &value)
{
    // A missing "Action", for example, reads as "None" and sets the action to None.
    const QString name = value.toString(names.first());
    // The table is keyed by enumerator, so a name is found by a linear scan over its values.
    for (auto it = names.cbegin(); it != names.cend(); ++it) {
        if (it.value() == name) {
            setSetting(settings, field, it.key());
            return;
        }
    }
}

} // namespace

EmvCoSettingsParam::EmvCoSettingsParam(QObject *parent)
    : QObject(parent)
{}

bool EmvCoSettingsParam::actionRepeats() const
{
    // Action WUPB with only loopWupA set gives false: the loop flag must match the wake-up sent.
    return (loopWupA && action == EMVCoCommands::WUPA) || (loopWupB && action == EMVCoCommands::WUPB);
}

void readEmvCoSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &)
{
    EmvCoSettingsParam *setting = config.emvCoSettingsParams();
    // maxLines changes only when its text parses; the flags below fall back to false instead.
    if (const auto maxLines = readIntQuantity(content, QLatin1StringView("maxLines")))
        setSetting(setting, setting->maxLines, *maxLines);
    setSetting(setting, setting->interopEnable,
               content.value(QLatin1StringView("interopEnable")).toBool(false));
    setSetting(setting, setting->autoScroll, content.value(QLatin1StringView("autoScroll")).toBool(false));
    setSetting(setting, setting->loopWupA, content.value(QLatin1StringView("LoopWupA")).toBool(false));
    setSetting(setting, setting->loopWupB, content.value(QLatin1StringView("LoopWupB")).toBool(false));
    setByName(setting, setting->command, emvCoCommandNames, content.value(QLatin1StringView("Command")));
    setByName(setting, setting->action, emvCoActionNames, content.value(QLatin1StringView("Action")));
}

void writeEmvCoSettings(const KvoConfig &config, QJsonObject &content)
{
    const EmvCoSettingsParam *setting = config.emvCoSettingsParams();
    content.insert(QLatin1StringView("maxLines"), QString::number(setting->maxLines));
    content.insert(QLatin1StringView("interopEnable"), setting->interopEnable);
    content.insert(QLatin1StringView("Command"), emvCoCommandNames.value(setting->command));
    content.insert(QLatin1StringView("Action"), emvCoActionNames.value(setting->action));
    content.insert(QLatin1StringView("LoopWupA"), setting->loopWupA);
    content.insert(QLatin1StringView("LoopWupB"), setting->loopWupB);
}

} // namespace kvo::model
