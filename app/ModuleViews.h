#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class QAction;
class QStackedWidget;
class QWidget;

namespace kvo::model {
class KvoConfig;
}

namespace kvo::ui {

class KvoWidget;

// The module views of the window's stack, built and bound by one table: a row per view says
// which action shows it and where that action sits in the module tree, how the view is built and
// bound, whether it has high-bit-rate rows and when it is built. A view built when it is first
// shown stands in the stack as an empty page until then, and is bound as it is built. GUI thread
// only.
class ModuleViews
{
public:
    // The places of the module tree: a group, or an item of the "RF Configuration" group.
    enum class TreePlace {
        None,
        System,
        Receiver,
        Transmitter,
        CardMode,
        ApplicationConfiguration,
        Applications
    };
    enum class Built { AtStart, WhenShown };

    struct Row
    {
        QAction *action = nullptr; // the module's action; null for a view without one
        TreePlace place = TreePlace::None;
        // Whether the window's action map leads the action to the view; an action outside it
        // shows the view by itself.
        bool mapped = true;
        // Makes the view in the stack, which keeps it: a widget moved into it would be styled anew.
        std::function<QWidget *(QWidget *stack)> build{};
        // Hands the view a configuration; empty for a view on the view base, which takes it
        // through setConfig.
        std::function<void(kvo::model::KvoConfig &config)> bind{};
        bool highBitRate = false;
        Built built = Built::WhenShown;
    };

    using ActionViews = std::map<QAction *, QWidget *>;

    // The views go into stack. actionViews, the window's map from an action to the view it shows,
    // and hbrViews, its views with high-bit-rate rows, are kept up to date as views are built.
    ModuleViews(QStackedWidget &stack, ActionViews &actionViews, std::vector<KvoWidget *> &hbrViews);
    ~ModuleViews();
    ModuleViews(const ModuleViews &) = delete;
    ModuleViews &operator=(const ModuleViews &) = delete;

    // Appends the row's page to the stack, and its action to the map unless the map has it; a
    // view built at start is built now.
    void add(Row row);
    [[nodiscard]] bool has(const QAction *action) const;
    // The actions of the rows at place, in the order of the rows.
    [[nodiscard]] QList<QAction *> actions(TreePlace place) const;

    // The view that a stack page stands for, built now when it is still pending; any other
    // widget as it is.
    QWidget *built(QWidget *page);
    // The view of the row with action, built now when it is still pending; null without a row.
    QWidget *built(const QAction *action);
    // Builds every view still pending, in the order of the rows.
    void buildAll();

    // Hands every built view the configuration, in the order of the rows, and each view built
    // later as it is built.
    void bind(kvo::model::KvoConfig &config);
    // Shows or hides the high-bit-rate rows of every view that has them, and of each view built
    // later as it is built.
    void setHighBitRatesVisible(bool visible);

private:
    struct Entry
    {
        Row row;
        QWidget *page = nullptr; // in the stack until the view is built; then the view
        QWidget *view = nullptr; // null until built; owned by the stack
    };

    void build(Entry &entry);
    // Binding shows what the configuration holds and edits nothing: the configuration's unsaved
    // mark stays as it was, whatever a view's binding does to it.
    void bindEach(const std::vector<Entry *> &entries, kvo::model::KvoConfig &config);

    QStackedWidget &m_stack;
    ActionViews &m_actionViews;
    std::vector<KvoWidget *> &m_hbrViews;
    std::vector<Entry> m_entries;             // in the order of the rows
    QPointer<kvo::model::KvoConfig> m_config; // bound last; null before the first binding
    std::optional<bool> m_highBitRatesVisible;
};

} // namespace kvo::ui
