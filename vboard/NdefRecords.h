#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The one-record NDEF messages that virtual tags hold, built on the board's side: a record is
// short (one length byte) up to 255 payload bytes and long (four length bytes) beyond.
namespace kvo::vboard::ndef {

std::vector<uint8_t> emptyMessage(); // D0 00 00
// A URI record: the identifier code (the abbreviated prefix, 0 for none) and the rest as UTF-8.
std::vector<uint8_t> uriMessage(uint8_t code, const std::string &rest);
// A Text record: status byte (the language code's length, UTF-8), language code, text.
std::vector<uint8_t> textMessage(const std::string &language, const std::string &text);
// A MIME media record, as a vCard travels ("text/vcard").
std::vector<uint8_t> mimeMessage(const std::string &type, const std::string &content);

} // namespace kvo::vboard::ndef
