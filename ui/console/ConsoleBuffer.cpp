/*
 * Keeps a console's text as a deque of lines numbered from m_first, guarded by m_mutex. Writers
 * add lines or replace the whole text. text() hands out a joined copy, which settle() folds back
 * at the next locked call and renumbers only if it changed. updateSince() compares a display's
 * version and shown range with the buffer, then sends either the new lines or everything.
 */
#include "ui/console/ConsoleBuffer.h"

#include <QMutexLocker>

#include <algorithm>

namespace kvo::ui {

ConsoleBuffer::ConsoleBuffer() = default;

std::string &ConsoleBuffer::text()
{
    if (!m_handedOutValid) {
        m_handedOut.clear();
        for (const std::string &line : m_lines) {
            // Compares addresses, so only the first line goes without a leading line feed, even
            // when a later line has equal text.
            if (&line != &m_lines.front())
                m_handedOut += '\n';
            m_handedOut += line;
        }
        m_handedOutValid = true;
    }
    return m_handedOut;
}

void ConsoleBuffer::setText(std::string_view text, bool append)
{
    const QMutexLocker lock(&m_mutex);
    settle();
    if (append && !isEmpty())
        pushLines(text);
    else
        replace(text);
}

void ConsoleBuffer::appendLine(std::string_view line, unsigned int maxRows)
{
    const QMutexLocker lock(&m_mutex);
    settle();
    pushLines(line);
    // m_lines.size() - 1 counts the line feeds. Popping from the front keeps m_version, so a
    // display only trims those lines.
    while (m_lines.size() - 1 > maxRows) {
        m_lines.pop_front();
        ++m_first;
    }
}

ConsoleBuffer::Update ConsoleBuffer::updateSince(std::uint64_t version, std::uint64_t shownEnd)
{
    const QMutexLocker lock(&m_mutex);
    settle();
    Update update;
    update.first = m_first;
    update.end = m_first + m_lines.size();
    update.version = m_version;
    // With none of its lines left, the display takes the whole text: no more than the new lines.
    update.reset = version != m_version || shownEnd <= m_first || shownEnd > update.end;
    std::string text;
    auto line = update.reset ? m_lines.cbegin() : m_lines.cend() - std::ptrdiff_t(update.end - shownEnd);
    for (; line != m_lines.cend(); ++line) {
        if (!update.reset || line != m_lines.cbegin())
            text += '\n';
        text += *line;
    }
    update.text = QString::fromStdString(text);
    return update;
}

void ConsoleBuffer::settle()
{
    if (!m_handedOutValid)
        return;
    m_handedOutValid = false;
    // Cleared after the move, since a moved-from string has no set contents.
    const std::string handedOut = std::move(m_handedOut);
    m_handedOut.clear();
    if (!holds(handedOut))
        replace(handedOut);
}

bool ConsoleBuffer::holds(std::string_view text) const
{
    std::string_view::size_type start = 0;
    for (const std::string &line : m_lines) {
        if (start > text.size())
            return false; // the text has fewer lines
        const auto feed = std::min(text.find('\n', start), text.size());
        if (text.substr(start, feed - start) != line)
            return false;
        start = feed + 1;
    }
    // Example: lines "a" and "b" against "a\nb" end with start 4, which is size + 1. Against
    // "a\nb\n" start is 4 against 5, since that trailing empty line is not kept.
    return start == text.size() + 1;
}

void ConsoleBuffer::replace(std::string_view text)
{
    m_first += m_lines.size(); // fresh numbers, so no display mistakes a new line for one it shows
    ++m_version;
    m_lines.assign(1, std::string());
    std::string_view::size_type start = 0;
    for (auto feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', start)) {
        m_lines.back().assign(text.substr(start, feed - start));
        m_lines.emplace_back();
        start = feed + 1;
    }
    m_lines.back().assign(text.substr(start));
}

void ConsoleBuffer::pushLines(std::string_view text)
{
    std::string_view::size_type start = 0;
    for (auto feed = text.find('\n'); feed != std::string_view::npos; feed = text.find('\n', start)) {
        m_lines.emplace_back(text.substr(start, feed - start));
        start = feed + 1;
    }
    m_lines.emplace_back(text.substr(start));
}

} // namespace kvo::ui
