#pragma once

#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QString>

#include <cstdint>

namespace kvo::model {

class KvoConfig;
class ReadNotes;

// The EMVCo view's continuous command.
enum class QuickCommands : uint8_t { Loopback = 0, Carrier = 1, TransacA = 2, TransacB = 3 };
// The EMVCo view's single action.
enum class EMVCoCommands : uint8_t { None = 0, RESET = 1, WUPA = 2, WUPB = 3, RATS = 4, ATTRIB = 5 };

// The names are the values the project file stores.
extern const QMap<QuickCommands, QString> emvCoCommandNames;
extern const QMap<EMVCoCommands, QString> emvCoActionNames;

// The EMVCo loopback and device test. Fields change through setSetting().
class EmvCoSettingsParam : public QObject
{
    Q_OBJECT
public:
    explicit EmvCoSettingsParam(QObject *parent);

    int32_t maxLines = 500;  // output lines the view keeps
    bool autoScroll = false; // read from a file but never saved
    bool interopEnable = false;
    bool loopWupA = false;
    bool loopWupB = false;
    QuickCommands command = QuickCommands::Loopback;
    EMVCoCommands action = EMVCoCommands::None;

    // Whether the action is a wake-up that the view repeats in a loop. Any other action is sent
    // once, so none is pending in a project the view is handed.
    [[nodiscard]] bool actionRepeats() const;

signals:
    void settingsUpdated();
    void correctSettings();
};

// The steps of the section "EmvCo_settings" (content: element 0 of its array).
void readEmvCoSettings(const QJsonObject &content, KvoConfig &config, ReadNotes &notes);
void writeEmvCoSettings(const KvoConfig &config, QJsonObject &content);

} // namespace kvo::model
