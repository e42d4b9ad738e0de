/*
 * Keeps the module views in registration order and builds each one lazily in a QStackedWidget.
 * add() puts either the built view or an empty placeholder page into the stack and records the
 * action map. built() and buildAll() swap a placeholder for its view at the same stack index and
 * update the map to match. bind() remembers the configuration and hands it to every view built so
 * far, and build() binds later views to the same configuration. The high-bit-rate setting is
 * likewise stored and applied to views built later.
 */
#include "app/ModuleViews.h"

#include "model/KvoConfig.h"
#include "ui/KvoWidget.h"

#include <QStackedWidget>

#include <algorithm>
#include <utility>

namespace kvo::ui {

namespace {

// Restores the unsaved mark of a configuration when it goes.
class MarkKept
{
public:
    explicit MarkKept(kvo::model::KvoConfig &config)
        : m_config(&config)
        , m_marked(config.updated())
    {}
    ~MarkKept()
    {
        // The QPointer is null if the configuration was destroyed while the guard lived; then
        // nothing is restored.
        if (m_config)
            m_config->setUpdated(m_marked);
    }
    MarkKept(const MarkKept &) = delete;
    MarkKept &operator=(const MarkKept &) = delete;

private:
    QPointer<kvo::model::KvoConfig> m_config;
    bool m_marked;
};

} // namespace

ModuleViews::ModuleViews(QStackedWidget &stack, ActionViews &actionViews, std::vector<KvoWidget *> &hbrViews)
    : m_stack(stack)
    , m_actionViews(actionViews)
    , m_hbrViews(hbrViews)
{}

ModuleViews::~ModuleViews() = default;

void ModuleViews::add(Row row)
{
    // Lookups scan the entries front to back, so when an action is repeated, its first row wins.
    Entry &entry = m_entries.emplace_back(Entry{std::move(row)});
    if (entry.row.built == Built::AtStart) {
        build(entry);
    } else {
        // Made in the stack, as the views are.
        entry.page = new QWidget(&m_stack);
        m_stack.addWidget(entry.page);
    }
    // try_emplace leaves an existing mapping alone, so a repeated action keeps its first page;
    // unmapped rows stay out of the map.
    if (entry.row.action && entry.row.mapped)
        m_actionViews.try_emplace(entry.row.action, entry.page);
}

bool ModuleViews::has(const QAction *action) const
{
    return std::ranges::any_of(m_entries,
                               [action](const Entry &entry) { return entry.row.action == action; });
}

QList<QAction *> ModuleViews::actions(TreePlace place) const
{
    QList<QAction *> found;
    for (const Entry &entry : m_entries) {
        if (entry.row.place == place && entry.row.action)
            found.append(entry.row.action);
    }
    return found;
}

QWidget *ModuleViews::built(QWidget *page)
{
    const auto entry = std::ranges::find(m_entries, page, &Entry::page);
    // A widget not registered here is returned unchanged. Passing an already built view also finds
    // its entry, because page then equals view.
    if (entry == m_entries.end())
        return page;
    if (!entry->view)
        build(*entry);
    return entry->view;
}

QWidget *ModuleViews::built(const QAction *action)
{
    const auto entry =
        std::ranges::find(m_entries, action, [](const Entry &each) { return each.row.action; });
    // No registered row has this action.
    if (entry == m_entries.end())
        return nullptr;
    if (!entry->view)
        build(*entry);
    return entry->view;
}

void ModuleViews::buildAll()
{
    for (Entry &entry : m_entries) {
        if (!entry.view)
            build(entry);
    }
}

void ModuleViews::build(Entry &entry)
{
    QWidget *view = entry.row.build(&m_stack);
    entry.view = view;
    // The view takes its page's place in the stack and in the action map.
    if (QWidget *page = std::exchange(entry.page, view)) {
        // Inserting before the placeholder and then removing it keeps the view at the
        // placeholder's index. For example, with the placeholder at 3, the view goes to 3, the
        // placeholder moves to 4 and is then removed.
        m_stack.insertWidget(m_stack.indexOf(page), view);
        m_stack.removeWidget(page);
        for (auto &[action, shown] : m_actionViews) {
            if (shown == page)
                shown = view;
        }
        delete page;
    } else {
        m_stack.addWidget(view);
    }
    // As at start: the configuration first, then the high-bit-rate option.
    if (m_config)
        bindEach({&entry}, *m_config);
    if (entry.row.highBitRate) {
        if (auto *rows = qobject_cast<KvoWidget *>(view)) {
            m_hbrViews.push_back(rows);
            // This runs only once setHighBitRatesVisible() has been called; until then the view
            // keeps its own setting.
            if (m_highBitRatesVisible)
                rows->setHbrVisibility(*m_highBitRatesVisible);
        }
    }
}

void ModuleViews::bind(kvo::model::KvoConfig &config)
{
    // The configuration is kept so that views built later are bound to it in build().
    m_config = &config;
    std::vector<Entry *> views;
    for (Entry &entry : m_entries) {
        if (entry.view)
            views.push_back(&entry);
    }
    bindEach(views, config);
}

void ModuleViews::bindEach(const std::vector<Entry *> &entries, kvo::model::KvoConfig &config)
{
    // Binding may set values in the configuration and with them its unsaved mark. The guard puts
    // the mark back as it was once the loop ends.
    const MarkKept kept(config);
    for (Entry *entry : entries) {
        // A row's own bind replaces the default. A row without one gets setConfig when its view is
        // a KvoWidget, and nothing otherwise.
        if (entry->row.bind)
            entry->row.bind(config);
        else if (auto *view = qobject_cast<KvoWidget *>(entry->view))
            view->setConfig(&config);
    }
}

void ModuleViews::setHighBitRatesVisible(bool visible)
{
    // The value is stored so that views built later get the same visibility.
    m_highBitRatesVisible = visible;
    for (KvoWidget *view : m_hbrViews)
        view->setHbrVisibility(visible);
}

} // namespace kvo::ui
