#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Wire bytes written and shown as hex text, for byte-table tests. Blanks in the text are skipped.
inline std::vector<uint8_t> hex(const QByteArray &text)
{
    const QByteArray raw = QByteArray::fromHex(text);
    return {raw.begin(), raw.end()};
}

// "9C 04 00 02": comparisons of it show where two frames part.
inline QByteArray toHex(const std::vector<uint8_t> &bytes)
{
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()))
        .toHex(' ')
        .toUpper();
}
