#pragma once

#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

// Parameter bytes of the FeliCa test configuration (command 0x99): an 11-byte header naming the
// test, followed for the generic test by one entry per command.
namespace kvo::hip {

inline constexpr size_t FELICA_HEADER_SIZE = 11;

[[nodiscard]] std::vector<uint8_t> felicaPerformancePayload(bool bitrate424, uint16_t timeout,
                                                            uint16_t testCount);
[[nodiscard]] std::vector<uint8_t> felicaRWTestPayload(uint8_t digitalTestType, uint16_t onGuardTime,
                                                       uint16_t offGuardTime);

// Each command text becomes a count byte and the bytes its hexadecimal digits give, paired from
// the end (so "ABC" is 0A BC); blanks are skipped and an empty text is the entry 00. The count
// is the number of bytes actually decoded, since the board walks the entries by it. Throws
// HipCmdException (GUI / PROTOCOL_ERROR) naming the command when a text holds anything else, or
// more bytes than one count byte covers.
[[nodiscard]] std::vector<uint8_t> felicaGenericPayload(const QList<QString> &commands);

} // namespace kvo::hip
