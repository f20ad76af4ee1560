// The interpreter's text walkers: tokens, braced blocks, runs up to a character, symbols.
#include <algorithm>

#include "platform/cp932.h"
#include "script/script_base.h"

namespace {

// Walks through script text by byte positions, giving the loading passes their tokens, blocks and
// symbols. The walkers cut the limit to the text's size and return the position to go on from, or
// kNoPosition when nothing is found. They share UnitLength, which keeps two-byte characters and
// variable markers whole, so a byte inside one is not taken for a bracket or a name. ReadSymbol
// differs in that it also counts line feeds in lineCounter_.
bool IsBlank(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

}  // namespace

// Digits and "." belong to names, so "1.5" is one token.
bool CScriptBase::IsNameCharacter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '$' ||
         c == '.' || c == '@' || c == '_';
}

// Returns 0 only at or past the end, which is why callers that must advance take at least 1. A
// lead byte that ends the text counts as one byte.
size_t CScriptBase::UnitLength(std::string_view text, size_t position) {
  if (position >= text.size()) return 0;
  if (text[position] == '$' && IsMarkerAt(text, position)) return kMarkerSize;
  if (cp932::IsLeadByte(static_cast<unsigned char>(text[position])) && position + 1 < text.size()) {
    return 2;
  }
  return 1;
}

// Leaves an empty token and returns its start when the next character is no name character, quote
// or marker; the caller must step over it. In "x=1" position 0 gives "x" and 1, position 1 gives
// an empty token and 1, position 2 gives "1" and 3.
size_t CScriptBase::ReadToken(std::string_view text, size_t position, size_t limit,
                              std::string* token, size_t* tokenStart) {
  limit = std::min(limit, text.size());
  size_t p = position;
  while (p < limit && IsBlank(text[p])) ++p;
  if (p >= limit) {
    if (token != nullptr) token->clear();
    return kNoPosition;
  }
  const size_t start = p;
  if (tokenStart != nullptr) *tokenStart = start;
  if (IsMarkerAt(text, p) && p + kMarkerSize <= limit) {
    p += kMarkerSize;
  } else if (text[p] == '"') {
    ++p;
  } else {
    while (p < limit && IsNameCharacter(static_cast<unsigned char>(text[p]))) {
      if (text[p] == '$' && p > start && IsMarkerAt(text, p)) break;  // a marker is always a token of its own
      ++p;
    }
  }
  if (token != nullptr) token->assign(text.substr(start, p - start));
  return p;
}

// Finds the first open character and its matching close, counting nested pairs. For "f(a(b))c"
// from 1 with parentheses the body is "a(b)" and the result 7.
size_t CScriptBase::ExtractBlock(std::string_view text, size_t position, char open, char close,
                                 std::string* body, size_t limit, size_t* openPosition) {
  limit = std::min(limit, text.size());
  size_t p = position;
  while (p < limit && text[p] != open) {
    const unsigned char c = static_cast<unsigned char>(text[p]);
    // Plain ASCII takes one step without a call; "$" may begin a marker and higher bytes a
    // two-byte character, so those are measured.
    p += (c < 0x80 && c != '$') ? 1 : UnitLength(text, p);
  }
  if (p >= limit) return kNoPosition;
  const size_t o = p;
  if (openPosition != nullptr) *openPosition = o;
  int depth = 1;
  for (p = o + 1; p < limit;) {
    if (text[p] == open) {
      ++depth;
    } else if (text[p] == close && --depth == 0) {
      if (body != nullptr) body->assign(text.substr(o + 1, p - o - 1));
      return p + 1;
    }
    const unsigned char c = static_cast<unsigned char>(text[p]);
    p += (c < 0x80 && c != '$') ? 1 : UnitLength(text, p);
  }
  return kNoPosition;
}

size_t CScriptBase::ReadUntil(std::string_view text, size_t position, char stop, std::string* out,
                              size_t limit) {
  limit = std::min(limit, text.size());
  size_t p = position;
  while (p < limit && text[p] != stop) {
    const unsigned char c = static_cast<unsigned char>(text[p]);
    p += (c < 0x80 && c != '$') ? 1 : UnitLength(text, p);
  }
  if (out != nullptr && position < limit) {
    // Without a stop character the rest up to the limit is still handed out, although kNoPosition
    // is returned. The inner minimum is needed because a two-byte step can carry p past the limit.
    out->assign(text.substr(position, std::min(p, limit) - position));
  } else if (out != nullptr) {
    out->clear();
  }
  return p < limit ? p + 1 : kNoPosition;
}

size_t CScriptBase::MeasureText(std::string_view text) { return text.size() + 1; }

// Gives any other character as a symbol of its own, so unlike ReadToken it always advances: "x=1;"
// yields "x", "=", "1" and ";".
size_t CScriptBase::ReadSymbol(std::string_view text, size_t position, size_t limit,
                               std::string* token) {
  limit = std::min(limit, text.size());
  size_t p = position;
  while (p < limit && IsBlank(text[p])) {
    if (text[p] == '\n') ++lineCounter_;
    ++p;
  }
  if (p >= limit) {
    if (token != nullptr) token->clear();
    return kNoPosition;
  }
  const size_t start = p;
  if (IsNameCharacter(static_cast<unsigned char>(text[p])) && !IsMarkerAt(text, p)) {
    while (p < limit && IsNameCharacter(static_cast<unsigned char>(text[p])) &&
           !(p > start && IsMarkerAt(text, p))) {
      ++p;
    }
  } else {
    p = std::min(limit, p + UnitLength(text, p));
  }
  if (token != nullptr) token->assign(text.substr(start, p - start));
  return p;
}
