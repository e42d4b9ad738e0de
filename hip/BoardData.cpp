/*
 * Formats a board's record as labelled lines, and picks a field's first non-empty value across a
 * board list.
 */
#include "hip/BoardData.h"

namespace kvo::hip {

QString BoardData::info() const
{
    // The silicon name and design step share one line, separated by a space. The antenna label is
    // not passed through tr().
    return tr("Board: ") + boardName + tr("\nType: ") + boardTypeName + tr("\nID: ") + boardID +
           tr("\nBoard version: ") + boardVersion + tr("\nManufacturer: ") + manufacturer +
           tr("\nProduction date: ") + date + tr("\nSilicon: ") + siliconName + QLatin1Char(' ') +
           siliconDesignStep + QStringLiteral("\nAntenna: ") + antennaName;
}

QString getBoardListMemberValue(const std::vector<BoardData> &boards, QString BoardData::*member)
{
    for (const BoardData &board : boards) {
        if (!(board.*member).isEmpty())
            return board.*member;
    }
    return {};
}

} // namespace kvo::hip
