#include "ui/editors/WaveshapingWidget.h"

#include "model/AmplitudeSelectionModel.h"
#include "model/KvoConfig.h"
#include "model/SettableEntity.h"
#include "model/WaveAmplitudeCollection.h"
#include "model/WaveAmplitudes.h"
#include "ui/fields/FilteredComboBox.h"
#include "ui/logging.h"
#include "ui/plot/SvgTooltip.h"
#include "ui/plot/TooltipParams.h"

#include "ui_WaveshapingWidget.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

#include <algorithm>
#include <span>
#include <tuple>

namespace kvo::ui {

using model::AmplitudeSelectionModel;
using model::NfcBaseType;
using model::NfcType;
using model::SettableEntity;
using model::WaveAmplitudeCollection;
using model::WaveAmplitudes;

namespace {

constexpr int STEPS = int(WaveAmplitudeCollection::STEPS);
// Start level, the seven steps, end level.
constexpr int CHART_POINTS = STEPS + 2;
constexpr int RATE_LABEL_WIDTH = 55;

// The rows of each base type: its NFC types in ascending order.
const std::vector<NfcType> &speedTypes(NfcBaseType baseType)
{
    static const std::map<NfcBaseType, std::vector<NfcType>> speedTypeMap = [] {
        std::map<NfcBaseType, std::vector<NfcType>> map;
        for (auto it = model::nfcBaseTypeMap.cbegin(); it != model::nfcBaseTypeMap.cend(); ++it)
            map[it.value()].push_back(it.key());
        return map;
    }();
    static const std::vector<NfcType> none;
    const auto found = speedTypeMap.find(baseType);
    return found == speedTypeMap.end() ? none : found->second;
}

bool isHigh(PowerLevel level)
{
    return level == PowerLevel::High;
}

QString powerLevelName(PowerLevel level)
{
    return isHigh(level) ? QObject::tr("High Power") : QObject::tr("Reduced Power");
}

QString edgeName(Edge edge)
{
    return edge == Edge::Rising ? QObject::tr("Rising Edge") : QObject::tr("Falling Edge");
}

// The amplitude a selector shows, or off when it shows nothing.
int shownAmplitude(const QComboBox *selector)
{
    bool ok = false;
    const int amplitude = selector->currentData(AmplitudeSelectionModel::amplitudeRole).toInt(&ok);
    return ok ? amplitude : AmplitudeSelectionModel::off;
}

// Steps 1 to 7 at positions 0 to 6; a step after one that shows "off" cannot be chosen.
template <typename Selectors> void enableAfter(bool enabled, const Selectors &selectors)
{
    for (QComboBox *selector : selectors) {
        selector->setEnabled(enabled);
        if (selector->currentIndex() < 1)
            enabled = false;
    }
}

QHBoxLayout *stepNumbers(QWidget *parent)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int step = 1; step <= STEPS; ++step) {
        auto *number = new QLabel(QString::number(step), parent);
        number->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        layout->addWidget(number);
    }
    return layout;
}

// Offers the listed amplitudes that begin with the typed text in a popup, and never completes in
// the field: inline completion turns a typed 6 into the 60% it finds in the list.
class StepCompleter : public QCompleter
{
public:
    explicit StepCompleter(QObject *parent)
        : QCompleter(parent)
    {
        setCompletionMode(QCompleter::PopupCompletion);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Enter in the open popup commits the field, which already shows the highlighted match,
        // like any typed text. The completion the popup would make after it looks its match up in
        // the list the commit has just changed, and puts the typed prefix back into the field.
        if (event->type() == QEvent::KeyPress && watched != widget()) {
            auto *popupView = static_cast<QWidget *>(watched);
            const int key = static_cast<QKeyEvent *>(event)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && popupView->isVisible()) {
                popupView->hide();
                QCoreApplication::sendEvent(widget(), event);
                return true;
            }
        }
        return QCompleter::eventFilter(watched, event);
    }
};

SettableEntity &step(WaveAmplitudes &amplitudes, PowerLevel level, Edge edge, NfcType type, int position)
{
    WaveAmplitudeCollection *collection = amplitudes.wave(type, isHigh(level));
    return (edge == Edge::Falling ? collection->falling : collection->rising)[size_t(position)];
}

// The row of a step's value in the amplitude list: 0 for "off", else the row of the value in whole
// percent, appended when the list has none yet.
int rowOf(AmplitudeSelectionModel &list, double value)
{
    return value == SettableEntity::OFF ? 0 : list.addAmplitude(static_cast<int>(value));
}

// Every step of the configuration uses the row of its amplitude, page by page in the order in
// which the window shows the pages, as their selectors would list them. So the list reads the same
// whichever page is bound first, and a row stays while any step holds it, on a page that is built
// or not. A step registered before leaves the row it held then, also when it is now "off".
void listSteps(model::KvoConfig &config)
{
    AmplitudeSelectionModel &list = *config.amplitudeSelectionModel();
    WaveAmplitudes &amplitudes = *config.waveAmplitudes();
    for (const NfcBaseType base : {NfcBaseType::A, NfcBaseType::B, NfcBaseType::V, NfcBaseType::F}) {
        for (const PowerLevel level : {PowerLevel::High, PowerLevel::Reduced}) {
            for (const Edge edge : {Edge::Rising, Edge::Falling}) {
                for (const NfcType type : speedTypes(base)) {
                    for (int position = STEPS - 1; position >= 0; --position) {
                        SettableEntity &entity = step(amplitudes, level, edge, type, position);
                        list.selectionUpdated(rowOf(list, entity.value), &entity);
                    }
                }
            }
        }
    }
}

void mark(QComboBox *selector, bool above)
{
    // The style sheet first: removing one gives the box back the palette it had when the sheet
    // was set. Setting a sheet re-polishes the box even when it is the same one.
    const QString sheet = above ? QStringLiteral("QComboBox { border: 2px solid red; }") : QString();
    if (selector->styleSheet() != sheet)
        selector->setStyleSheet(sheet);
    QPalette palette = selector->palette();
    palette.setBrush(QPalette::Base, QBrush(above ? Qt::yellow : Qt::white));
    selector->setPalette(palette);
}

} // namespace

bool WaveshapingWidget::m_processEventsEnabled = true;

WaveshapingWidget::WaveshapingWidget(QWidget *parent, NfcBaseType baseType)
    : KvoWidget(parent, QString::fromLatin1(model::nfcTechTypeNames.value(baseType)))
    , m_ui(std::make_unique<Ui_WaveshapingWidget>())
    , m_baseType(baseType)
{
    m_ui->setupUi(this);
    m_ui->labelOvershoot->hide();
    createBitrateBlock(PowerLevel::High, m_ui->gridHp);
    createBitrateBlock(PowerLevel::Reduced, m_ui->gridLp);
}

WaveshapingWidget::~WaveshapingWidget()
{
    // A selector commits what was typed into it when it loses the focus. Deleting a page that is a
    // window of its own takes the focus only once the page is gone; taken here, the page handles
    // the commit whole.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
}

bool WaveshapingWidget::isOwnType(NfcType type) const
{
    const std::vector<NfcType> &types = speedTypes(m_baseType);
    return std::find(types.cbegin(), types.cend(), type) != types.cend();
}

void WaveshapingWidget::createBitrateBlock(PowerLevel level, QGridLayout *grid)
{
    // Made where the grid holds them: a widget that the layout moves there is styled anew, which
    // under the application's style sheet costs about as much as making it.
    QWidget *contents = m_ui->scrollAreaWidgetContents;
    grid->addWidget(new QLabel(tr("Bitrate"), contents), 0, 0);
    grid->addLayout(stepNumbers(contents), 0, 1);
    grid->addItem(new QSpacerItem(20, 10), 0, 2);
    grid->addLayout(stepNumbers(contents), 0, 3);

    int gridRow = 1;
    for (const NfcType type : speedTypes(m_baseType)) {
        auto *rate =
            new QLabel(tr("%1 kBit/s").arg(QString::fromLatin1(model::nfcSpeedMap.value(type))), contents);
        // Wider only where the font needs it: a clipped bit rate reads as another one.
        rate->setFixedWidth(std::max(RATE_LABEL_WIDTH, rate->sizeHint().width()));
        grid->addWidget(rate, gridRow, 0);
        grid->addLayout(createSelectorRow(level, Edge::Falling, type), gridRow, 1);
        // No height of its own, so that a hidden bit-rate row takes no room; narrower where the
        // page has no room for it.
        grid->addItem(new QSpacerItem(200, 0, QSizePolicy::Preferred), gridRow, 2);
        grid->addLayout(createSelectorRow(level, Edge::Rising, type), gridRow, 3);
        ++gridRow;
    }
}

QHBoxLayout *WaveshapingWidget::createSelectorRow(PowerLevel level, Edge edge, NfcType type)
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Row &row = m_selectors[level][edge][type];
    row.clear();

    // One chart per power level and edge serves every bit rate: the values go in at each hover.
    SvgTooltip *&chart = m_tooltips[{level, edge}];
    if (!chart) {
        chart = new SvgTooltip(CHART_POINTS, this);
        const QString title =
            tr("<b>Waveshaping Modulation Pattern %1 - %2 - %3</b><br><br><b>Symbolic TX pattern does not "
               "reflect real waveform shape on PICC/listener</b>")
                .arg(tr("Type %1").arg(name()), powerLevelName(level), edgeName(edge));
        for (int position = 0; position < STEPS; ++position) {
            TooltipParams params;
            params.title = title;
            params.pointCount = CHART_POINTS;
            params.maxValue = 100.0;
            params.reverse = true;
            params.grid = true;
            params.highlightIndex = STEPS - position;
            params.highlightColor = QColor(QStringLiteral("green"));
            params.scale = 1.0f;
            chart->addTooltip(position + 1, params);
        }
    }

    for (int position = 0; position < STEPS; ++position) {
        auto *selector = new FilteredComboBox(m_ui->scrollAreaWidgetContents);
        selector->setObjectName(QStringLiteral("cb%1%2%3%4")
                                    .arg(QString::number(int(level)), QString::number(int(edge)),
                                         QString::number(int(type)), QString::number(position)));
        layout->insertWidget(position, selector);
        row.push_back(selector);
        connect(selector, &QComboBox::currentIndexChanged, selector,
                [this, selector](int index) { selectorChanged(selector, index); });
        // The completer is made with the box's text field, when the user first reaches the box; it
        // follows the box's model from then on.
        connect(selector, &FilteredComboBox::editableMade, selector, [this, selector] {
            auto *completer = new StepCompleter(this);
            completer->setModel(selector->model());
            selector->setCompleter(completer);
        });
    }
    return layout;
}

void WaveshapingWidget::onSetConfig(model::KvoConfig *config)
{
    const QScopedValueRollback<bool> quiet(m_processEventsEnabled, false);
    WaveAmplitudes *amplitudes = config->waveAmplitudes();

    disconnect(m_cwReaction);
    disconnect(m_stepReaction);
    m_cwReaction = connect(amplitudes, qOverload<const SettableEntity *>(&WaveAmplitudes::waveChanged), this,
                           &WaveshapingWidget::waveAmplitudeChanged);
    m_stepReaction =
        connect(amplitudes, qOverload<NfcType, bool, const SettableEntity *>(&WaveAmplitudes::waveChanged),
                this, [this, amplitudes](NfcType type, bool highPower, const SettableEntity *) {
                    if (isOwnType(type))
                        waveAmplitudeChanged(highPower ? amplitudes->cwHp() : amplitudes->cwRp());
                });

    listSteps(*config);
    for (const PowerLevel level : {PowerLevel::High, PowerLevel::Reduced}) {
        for (const Edge edge : {Edge::Rising, Edge::Falling}) {
            for (const NfcType type : speedTypes(m_baseType))
                updateComboBoxModel(edge, amplitudes->wave(type, isHigh(level)),
                                    m_selectors[level][edge][type]);
        }
    }
    waveAmplitudeChanged(amplitudes->cwHp());
    waveAmplitudeChanged(amplitudes->cwRp());
}

void WaveshapingWidget::updateComboBoxModel(Edge edge, const WaveAmplitudeCollection *collection,
                                            const Row &row)
{
    AmplitudeSelectionModel *list = config()->amplitudeSelectionModel();
    const auto &steps = edge == Edge::Falling ? collection->falling : collection->rising;
    for (int position = STEPS - 1; position >= 0; --position) {
        QComboBox *selector = row[position];
        // The box's completer follows its model, so a binding adds no completer.
        selector->setModel(list);
        selector->setCurrentIndex(rowOf(*list, steps[position].value));
    }
    enableAfter(true, row);
}

void WaveshapingWidget::selectorChanged(QComboBox *selector, int index)
{
    if (index < 0) {
        // An entry the list refused left the box without an item. A box whose list went with its
        // configuration has no "off" to show; choosing one there would only come back here.
        if (selector->count() > 0)
            selector->setCurrentIndex(0);
        return;
    }
    if (!m_processEventsEnabled || !config())
        return;
    AmplitudeSelectionModel *list = config()->amplitudeSelectionModel();
    SettableEntity *step = stepOf(selector);
    if (!step)
        return;

    // A text committed as typed ("42" on leaving the box, or "042%") adds a second row for an
    // amplitude the list already has; the box moves to the first one, and the copy goes unused.
    if (index > 0) {
        const int first = list->addAmplitude(shownAmplitude(selector)); // present, so nothing is added
        if (first != index) {
            selector->setCurrentIndex(first);
            return;
        }
    }

    list->selectionUpdated(index, step);
    {
        const QScopedValueRollback<bool> quiet(m_processEventsEnabled, false);
        for (int unused = list->indexNotUsed(); unused >= 0; unused = list->indexNotUsed())
            std::ignore = list->removeRows(unused, 1);
    }
    uiFieldUpdated(selector);
}

SettableEntity *WaveshapingWidget::stepOf(const QComboBox *selector) const
{
    PowerLevel level = PowerLevel::High;
    Edge edge = Edge::Rising;
    NfcType type = NfcType::TypeA_106;
    const int position = locationOf(selector, nullptr, &level, &edge, &type);
    if (position < 0 || !config())
        return nullptr;
    return &step(*config()->waveAmplitudes(), level, edge, type, position);
}

void WaveshapingWidget::uiFieldUpdated(const QComboBox *selector)
{
    if (!selector || !config())
        return;
    const Row *row = nullptr;
    PowerLevel level = PowerLevel::High;
    Edge edge = Edge::Rising;
    NfcType type = NfcType::TypeA_106;
    const int position = locationOf(selector, &row, &level, &edge, &type);
    if (position < 0)
        return;

    qCDebug(lcUi).noquote().nospace()
        << "\nuiFieldUpdated: "
        << QStringLiteral("%2,%3,%1")
               .arg(QString::fromLatin1(model::nfcTypeMap.value(type).mid(4)),
                    isHigh(level) ? QStringLiteral("H") : QStringLiteral("L"),
                    edge == Edge::Rising ? QStringLiteral("R") : QStringLiteral("F"))
        << " Block " << position;

    enableAfter(selector->currentIndex() >= 1, std::span(*row).subspan(position + 1));

    const int amplitude = shownAmplitude(selector);
    step(*config()->waveAmplitudes(), level, edge, type, position)
        .setValue(amplitude == AmplitudeSelectionModel::off ? SettableEntity::OFF : double(amplitude));
    config()->setUpdated(true);
}

void WaveshapingWidget::waveAmplitudeChanged(const SettableEntity *sender)
{
    if (!config())
        return;
    const WaveAmplitudes *amplitudes = config()->waveAmplitudes();
    PowerLevel level = PowerLevel::High;
    if (sender == amplitudes->cwHp())
        level = PowerLevel::High;
    else if (sender == amplitudes->cwRp())
        level = PowerLevel::Reduced;
    else
        return;

    bool overshoot = false;
    const int limit = static_cast<int>(sender->value);
    for (const auto &[edge, rows] : m_selectors[level]) {
        for (const auto &[type, row] : rows) {
            if (checkAndMarkAmplitude(row, limit))
                overshoot = true;
        }
    }
    m_overshoot[level] = overshoot;
    m_ui->labelOvershoot->setVisible(m_overshoot[PowerLevel::High] || m_overshoot[PowerLevel::Reduced]);
}

bool WaveshapingWidget::checkAndMarkAmplitude(const Row &row, int limit)
{
    bool any = false;
    for (QComboBox *selector : row) {
        const int amplitude = shownAmplitude(selector);
        const bool above = amplitude != AmplitudeSelectionModel::off && amplitude > limit;
        mark(selector, above);
        any = any || above;
    }
    return any;
}

QString WaveshapingWidget::renderToolTip(const QComboBox *comboBox)
{
    const Row *row = nullptr;
    PowerLevel level = PowerLevel::High;
    Edge edge = Edge::Rising;
    NfcType type = NfcType::TypeA_106;
    const int position = locationOf(comboBox, &row, &level, &edge, &type);
    if (position < 0 || !config())
        return {};

    SvgTooltip *chart = m_tooltips.at({level, edge});
    const WaveAmplitudes *amplitudes = config()->waveAmplitudes();
    const double cw = (isHigh(level) ? amplitudes->cwHp() : amplitudes->cwRp())->value;
    const double mod = amplitudes->wave(type, isHigh(level))->cwMod.value;
    const QString cwName = QStringLiteral("CW");
    const QString modName = QStringLiteral("MOD");
    // A rising edge climbs from MOD to CW, a falling one drops from CW to MOD; an edge cut short by
    // "off" stays at the level where it would have ended.
    const bool rising = edge == Edge::Rising;
    chart->setValue(0, rising ? mod : cw);
    chart->setValue(CHART_POINTS - 1, rising ? cw : mod);
    chart->setCategory(0, rising ? modName : cwName);
    chart->setCategory(CHART_POINTS - 1, rising ? cwName : modName);
    const double endLevel = rising ? cw : mod;

    bool ended = false;
    for (int step = 1; step <= STEPS; ++step) {
        const int amplitude = shownAmplitude((*row)[step - 1]);
        ended = ended || amplitude == AmplitudeSelectionModel::off;
        chart->setValue(step, ended ? endLevel : double(amplitude));
    }
    return chart->toolTip(position + 1);
}

void WaveshapingWidget::setHbrVisibility(bool visible)
{
    for (QGridLayout *grid : {m_ui->gridHp, m_ui->gridLp}) {
        // Row 0 holds the step numbers and row 1 the first bit rate; the rows after it are switched.
        for (int gridRow = 2; gridRow < grid->rowCount(); ++gridRow) {
            for (int column = 0; column < grid->columnCount(); ++column) {
                QLayoutItem *item = grid->itemAtPosition(gridRow, column);
                if (!item)
                    continue;
                if (QWidget *widget = item->widget()) {
                    widget->setVisible(visible);
                } else if (QLayout *layout = item->layout()) {
                    for (int i = 0; i < layout->count(); ++i) {
                        if (QWidget *widget = layout->itemAt(i)->widget())
                            widget->setVisible(visible);
                    }
                }
            }
        }
    }
}

int WaveshapingWidget::locationOf(const QComboBox *selector, const Row **row, PowerLevel *level, Edge *edge,
                                  NfcType *type) const
{
    for (const auto &[rowLevel, edges] : m_selectors) {
        for (const auto &[rowEdge, types] : edges) {
            for (const auto &[rowType, selectors] : types) {
                const auto found = std::find(selectors.cbegin(), selectors.cend(), selector);
                if (found == selectors.cend())
                    continue;
                if (row)
                    *row = &selectors;
                if (level)
                    *level = rowLevel;
                if (edge)
                    *edge = rowEdge;
                if (type)
                    *type = rowType;
                return int(found - selectors.cbegin());
            }
        }
    }
    return -1;
}

} // namespace kvo::ui
