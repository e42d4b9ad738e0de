#pragma once

#include <QPlainTextEdit>

#include <cstdint>
#include <limits>

class QScrollBar;

namespace kvo::ui {

class ConsoleBuffer;

// A read-only console showing a ConsoleBuffer. A refresh adds the lines that are new and drops
// the ones the buffer dropped, and only the visible lines are laid out and painted, so a refresh
// costs the same at 100,000 lines as at 500. GUI thread only.
class ConsoleView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit ConsoleView(QWidget *parent = nullptr);

    // Shows what buffer holds now. With a scroll bar, it keeps its value, or moves to the end
    // when scrollToEnd is set.
    void refresh(ConsoleBuffer &buffer, QScrollBar *scrollBar, bool scrollToEnd);

private:
    // The buffer's lines shown: [m_first, m_end) of m_version; none before the first refresh.
    std::uint64_t m_version = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t m_first = 0;
    std::uint64_t m_end = 0;
};

} // namespace kvo::ui
