#pragma once

#include "model/TypeNames.h"
#include "ui/KvoWidget.h"
#include "ui/fields/IToolTipServer.h"

#include <QMetaObject>

#include <map>
#include <memory>
#include <utility>
#include <vector>

class QComboBox;
class QGridLayout;
class QHBoxLayout;

namespace kvo::model {
class KvoConfig;
class SettableEntity;
class WaveAmplitudeCollection;
} // namespace kvo::model

namespace kvo::ui {

class SvgTooltip;
class Ui_WaveshapingWidget;

enum class PowerLevel { High = 0, Reduced = 1 };
enum class Edge { Rising = 0, Falling = 1 };

// The amplitude steps of the falling and rising modulation edges of one NFC base type, per bit
// rate and power level. All selectors of all pages offer the rows of the configuration's one
// amplitude list: "off" and every amplitude in use. A step above its power level's CW amplitude is
// marked and a warning shown. GUI thread only.
class WaveshapingWidget : public KvoWidget, public IToolTipServer
{
    Q_OBJECT
public:
    // The view's name is the base type's name ("A", "B", "F" or "V").
    WaveshapingWidget(QWidget *parent, kvo::model::NfcBaseType baseType);
    ~WaveshapingWidget() override;

    kvo::model::NfcBaseType baseType() const { return m_baseType; }

public: // KvoWidget interface
    // Shows or hides every bit-rate row after the first.
    void setHbrVisibility(bool visible) override;

public: // IToolTipServer interface
    // The step chart of the selector's edge, its own step highlighted; empty for a selector of
    // another page.
    QString renderToolTip(const QComboBox *comboBox) override;

protected: // KvoWidget interface
    // Refills every selector from the configuration's steps; writes no step.
    void onSetConfig(kvo::model::KvoConfig *config) override;

private slots:
    // The overshoot check of the power level whose CW amplitude sender is; any other sender is
    // ignored.
    void waveAmplitudeChanged(const kvo::model::SettableEntity *sender);

private:
    using Row = std::vector<QComboBox *>; // steps 1 to 7 at positions 0 to 6

    void createBitrateBlock(PowerLevel level, QGridLayout *grid);
    QHBoxLayout *createSelectorRow(PowerLevel level, Edge edge, kvo::model::NfcType type);
    void selectorChanged(QComboBox *selector, int index);
    // The step that selector edits, in the bound configuration; null without one or for a
    // selector of another page.
    kvo::model::SettableEntity *stepOf(const QComboBox *selector) const;
    // The write path of one selector into its step.
    void uiFieldUpdated(const QComboBox *selector);
    void updateComboBoxModel(Edge edge, const kvo::model::WaveAmplitudeCollection *collection,
                             const Row &row);
    // Marks the selectors of row above limit; true when there was one.
    bool checkAndMarkAmplitude(const Row &row, int limit);
    // The position of selector in its row, or -1 when it is not on this page; the row and its
    // place are written through each pointer that is not null.
    int locationOf(const QComboBox *selector, const Row **row, PowerLevel *level, Edge *edge,
                   kvo::model::NfcType *type) const;
    bool isOwnType(kvo::model::NfcType type) const;

    // False while a page fills its selectors or removes an unused amplitude: the list is shared by
    // all pages, and both move the current index of selectors everywhere.
    static bool m_processEventsEnabled;

    std::unique_ptr<Ui_WaveshapingWidget> m_ui;
    kvo::model::NfcBaseType m_baseType;
    std::map<PowerLevel, std::map<Edge, std::map<kvo::model::NfcType, Row>>> m_selectors;
    std::map<std::pair<PowerLevel, Edge>, SvgTooltip *> m_tooltips; // children of the page
    std::map<PowerLevel, bool> m_overshoot{{PowerLevel::High, false}, {PowerLevel::Reduced, false}};
    // To the bound configuration's amplitudes; replaced by the next binding.
    QMetaObject::Connection m_cwReaction;
    QMetaObject::Connection m_stepReaction;
};

} // namespace kvo::ui
