#pragma once

#include <QMutex>
#include <QString>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace kvo::ui {

// The text of a console: UTF-8 lines joined by line feeds, written from any thread and shown on
// the GUI thread. Lines are numbered from the first one ever kept, so a display takes only what
// is new since its last look: an append and a look cost the same however many lines are kept.
// Every function takes mutex() itself, except text().
class ConsoleBuffer
{
public:
    // What a display lacks.
    struct Update
    {
        // True: text is the whole buffer. False: text holds the lines after the ones the display
        // shows, each after a line feed, and the display drops its lines numbered below first.
        bool reset = false;
        QString text;
        std::uint64_t first = 0; // number of the buffer's first line
        std::uint64_t end = 0;   // number past its last line
        std::uint64_t version = 0;
    };

    ConsoleBuffer();

    QMutex &mutex() { return m_mutex; }
    // The whole text, to read or change in place; only while holding mutex(). A display shows a
    // changed text anew at its next look.
    std::string &text();

    // Replaces the text, or appends text as a new line (to an empty text, as its first line).
    void setText(std::string_view text, bool append);
    // Appends line as a new line, then drops the oldest lines until at most maxRows line feeds
    // are left.
    void appendLine(std::string_view line, unsigned int maxRows);
    // What a display lacks that shows the lines up to shownEnd (excluded) of version.
    [[nodiscard]] Update updateSince(std::uint64_t version, std::uint64_t shownEnd);

private: // all with m_mutex held
    // Takes back the text text() handed out; a text that was only read keeps the lines as shown.
    void settle();
    [[nodiscard]] bool holds(std::string_view text) const;
    void replace(std::string_view text);
    // Adds the pieces of text between its line feeds as new lines.
    void pushLines(std::string_view text);
    [[nodiscard]] bool isEmpty() const { return m_lines.size() == 1 && m_lines.front().empty(); }

    QMutex m_mutex;
    std::deque<std::string> m_lines{std::string()}; // never empty: the empty text is one empty line
    std::uint64_t m_first = 0;                      // number of m_lines.front()
    std::uint64_t m_version = 0; // changes whenever a kept line changes or goes other than from the front
    std::string m_handedOut;     // the text while text() has handed it out
    bool m_handedOutValid = false;
};

} // namespace kvo::ui
