// Stream bytes shown to people: a stream is arbitrary bytes, and what the
// inspector echoes of it (a colour list, a command letter) must neither reach
// a terminal as control sequences nor make JSON output invalid UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace inkband::host {

// At most this many bytes of a field are echoed; the rest is counted.
inline constexpr size_t kEchoedBytes = 16;

// Printable ASCII as it is (a backslash doubled), every other byte as \xHH;
// beyond limit bytes, "... (N bytes)" with the field's whole length. The
// result is printable ASCII.
std::string EscapeBytes(const uint8_t* data, size_t size, size_t limit = kEchoedBytes);
std::string EscapeBytes(const std::string& bytes, size_t limit = kEchoedBytes);

// Text for a terminal: every byte that is not printable ASCII as \xHH (a
// control sequence in a file name or a header field reaches no terminal),
// the rest as it is, a backslash too, so that text escaped already by
// EscapeBytes reads the same. A UTF-8 name is shown escaped as well.
std::string PrintableText(const std::string& text);

// A JSON string literal of text; any byte that is not printable ASCII is
// written as \u00XX, so the literal is ASCII whatever text holds.
std::string JsonString(const std::string& text);

}  // namespace inkband::host
