/*
 * Builds single-record NDEF messages. record sets the message-begin and message-end bits on the
 * one record and picks the short or long length form by payload size. It then lays out the header,
 * type length, payload length, type and payload. The URI, Text and MIME helpers only shape the
 * payload and choose the type and TNF.
 */
#include "vboard/NdefRecords.h"

#include "vboard/Frames.h"

namespace kvo::vboard::ndef {

namespace {

constexpr uint8_t MESSAGE_BEGIN_END = 0xC0;
constexpr uint8_t SHORT_RECORD = 0x10;
constexpr uint8_t TNF_WELL_KNOWN = 0x01;
constexpr uint8_t TNF_MIME = 0x02;

std::vector<uint8_t> record(uint8_t tnf, const std::string &type, const std::vector<uint8_t> &payload)
{
    // Example: uriMessage(0x04, "ab") gives D1 01 03 55 04 61 62. A 256-byte payload drops SR and
    // writes its length as 00 00 01 00.
    const bool shortRecord = payload.size() <= 255;
    std::vector<uint8_t> message{
        static_cast<uint8_t>(MESSAGE_BEGIN_END | (shortRecord ? SHORT_RECORD : 0) | tnf),
        static_cast<uint8_t>(type.size())};
    if (shortRecord)
        message.push_back(static_cast<uint8_t>(payload.size()));
    else
        frames::appendBigEndian32(message, static_cast<uint32_t>(payload.size()));
    message.insert(message.end(), type.begin(), type.end());
    message.insert(message.end(), payload.begin(), payload.end());
    return message;
}

} // namespace

std::vector<uint8_t> emptyMessage()
{
    return {0xD0, 0x00, 0x00};
}

std::vector<uint8_t> uriMessage(uint8_t code, const std::string &rest)
{
    std::vector<uint8_t> payload{code};
    payload.insert(payload.end(), rest.begin(), rest.end());
    return record(TNF_WELL_KNOWN, "U", payload);
}

std::vector<uint8_t> textMessage(const std::string &language, const std::string &text)
{
    // Only the low six bits of the language length fit in the status byte.
    std::vector<uint8_t> payload{static_cast<uint8_t>(language.size() & 0x3F)};
    payload.insert(payload.end(), language.begin(), language.end());
    payload.insert(payload.end(), text.begin(), text.end());
    return record(TNF_WELL_KNOWN, "T", payload);
}

std::vector<uint8_t> mimeMessage(const std::string &type, const std::string &content)
{
    return record(TNF_MIME, type, {content.begin(), content.end()});
}

} // namespace kvo::vboard::ndef
