#include "inspect/printable_text.h"

#include <cstdio>

namespace inkband::host {

namespace {

bool Printable(uint8_t byte) { return byte >= 0x20 && byte < 0x7f; }

}  // namespace

std::string EscapeBytes(const uint8_t* data, size_t size, size_t limit) {
  std::string out;
  const size_t shown = size < limit ? size : limit;
  for (size_t i = 0; i < shown; ++i) {
    const uint8_t byte = data[i];
    if (byte == '\\') {
      out += "\\\\";
    } else if (Printable(byte)) {
      out += static_cast<char>(byte);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  if (shown < size) out += "... (" + std::to_string(size) + " bytes)";
  return out;
}

std::string EscapeBytes(const std::string& bytes, size_t limit) {
  return EscapeBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), limit);
}

std::string PrintableText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (Printable(byte)) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    }
  }
  return out;
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (Printable(byte)) {
      out += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    }
  }
  return out + "\"";
}

}  // namespace inkband::host
