/*
 * Holds the one process-wide board identity. Each post sets an atomic flag and then emits the
 * identity to listeners.
 */
#include "model/BoardIdent.h"

namespace kvo::model {

BoardIdent *BoardIdent::instance()
{
    static BoardIdent *const board = new BoardIdent();
    return board;
}

BoardIdent::BoardIdent(QObject *parent)
    : QObject(parent)
{}

void BoardIdent::setBoardIdent(const QString &ident, const QString &details)
{
    // An empty ident clears the flag and sends the placeholder "<unknown>" with no details.
    if (ident.isEmpty()) {
        m_isSet.store(false);
        emit updateBoardIdent(tr("<unknown>"), QString());
        return;
    }
    // Stored before the emit, so a listener that checks isSet() already sees the new state.
    m_isSet.store(true);
    emit updateBoardIdent(ident, details);
}

} // namespace kvo::model
