/*
 * Decides whether a board set-up is complete and renders it as "board+chip+antenna" text.
 */
#include "model/BoardData.h"

namespace kvo::model {

BoardData::operator bool() const
{
    return !board.isEmpty() && !chip.isEmpty() && !antenna.isEmpty();
}

BoardData::operator QString() const
{
    // An incomplete set-up yields empty text, never a partial name.
    if (!*this)
        return {};
    return board + QLatin1Char('+') + chip + QLatin1Char('+') + antenna;
}

} // namespace kvo::model
