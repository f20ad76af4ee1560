// Code page 932 text: the engine's encoding for every string it keeps (paths, script text,
// messages, titles). Text becomes UTF-8 only where it leaves the engine.
#pragma once

#include <string>
#include <string_view>

namespace cp932 {

// IsLeadByte (IsDBCSLeadByte of code page 932): true for the first byte of a double-byte
// character (0x81-0x9F and 0xE0-0xFC).
constexpr bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Code page 932 to UTF-8. A byte sequence with no Unicode form becomes U+FFFD; never throws.
std::string ToUtf8(std::string_view text);

// UTF-8 to code page 932. A character with no code page 932 form, or a malformed UTF-8
// sequence, becomes '?'; never throws.
std::string FromUtf8(std::string_view utf8);

// UTF-8 to code page 932 only when every character has a code page 932 form and the UTF-8 is
// well formed; false (out untouched) otherwise.
bool FromUtf8Exact(std::string_view utf8, std::string* out);

// A system text written in the source as a UTF-8 literal, as code page 932 bytes. Converted once
// per literal and kept for the life of the program; use it for the fixed texts of each module's
// text table.
const std::string& Lit(const char* utf8_literal);

}  // namespace cp932
