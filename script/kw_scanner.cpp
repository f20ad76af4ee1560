/*
 * Turns script text into tokens, one for each call of scan_token. A call first passes blanks and
 * comments while counting newlines, then decides by the first byte: punctuation, quoted literals
 * and escapes in a switch, numbers and names after it. It sets the kind and the value fields that
 * belong to that kind; the others keep what earlier tokens left, so a caller must take a value
 * before scanning on. Malformed literals, unknown escapes and lone periods throw parser_error,
 * while a byte that starts no token gives the invalid kind.
 */
#include "script/kw_scanner.h"

#include <cstring>

#include "script/kw_messages.h"

namespace kw {

namespace {

// Letters and digits as the C library's isalpha and isdigit see them in the "C" locale.
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The -1 for any other byte, the closing NUL included, is what ends the digit loop of the \x
// escape.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct keyword_row {
  const char* spelling;
  token_kind kind;
};

// Searched from front to back by exact comparison, so the order of rows is free and case matters:
// "If" stays an identifier. Keywords are told from names by this table alone.
constexpr keyword_row kKeywords[] = {
    {"alternative", token_kind::key_alternative},
    {"ascent", token_kind::key_ascent},
    {"break", token_kind::key_break},
    {"case", token_kind::key_case},
    {"descent", token_kind::key_descent},
    {"else", token_kind::key_else},
    {"function", token_kind::key_function},
    {"if", token_kind::key_if},
    {"in", token_kind::key_in},
    {"let", token_kind::key_let},
    {"local", token_kind::key_local},
    {"loop", token_kind::key_loop},
    {"others", token_kind::key_others},
    {"real", token_kind::key_real},
    {"return", token_kind::key_return},
    {"sub", token_kind::key_sub},
    {"task", token_kind::key_task},
    {"times", token_kind::key_times},
    {"while", token_kind::key_while},
    {"yield", token_kind::key_yield},
};

}  // namespace

// Until the first scan the kind is end, the same as for an empty text. With read_first set, the
// constructor can throw parser_error.
scanner::scanner(const char* text, bool read_first) : kind(token_kind::end), cursor(text) {
  if (read_first) scan_token();
}

// Stops on the first byte that is neither blank nor part of a comment. Just the line feed counts a
// line, so a CR LF pair counts once. A line comment stops before its line end, which the next
// round then counts.
void scanner::skip_blanks() {
  for (;;) {
    char c = *cursor;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++cursor;
    } else if (c == '\n') {
      ++cursor;
      ++line;
    } else if (c == '/' && cursor[1] == '/') {
      cursor += 2;
      while (*cursor != '\0' && *cursor != '\r' && *cursor != '\n') ++cursor;
    } else if (c == '/' && cursor[1] == '*') {
      cursor += 2;
      for (;;) {
        if (*cursor == '\0') return;  // an open comment ends the text
        if (*cursor == '*' && cursor[1] == '/') {
          cursor += 2;
          break;
        }
        if (*cursor == '\n') ++line;
        ++cursor;
      }
    } else {
      return;
    }
  }
}

void scanner::scan_token() {
  skip_blanks();
  // Set after the blanks, so it is the address of the token's own first byte; the parser finds
  // routine definitions by it.
  token_start = cursor;
  char c = *cursor;
  auto one = [&](token_kind k) {
    ++cursor;
    kind = k;
  };
  // Two-character tokens win over one-character ones.
  auto pair = [&](char second, token_kind two, token_kind single) {
    if (cursor[1] == second) {
      cursor += 2;
      kind = two;
    } else {
      ++cursor;
      kind = single;
    }
  };
  switch (c) {
    case '\0':
      // The cursor stays on the NUL, so further calls keep returning end.
      kind = token_kind::end;
      return;
    case '(':
      pair('|', token_kind::open_abs, token_kind::open_paren);
      return;
    case ')':
      one(token_kind::close_paren);
      return;
    case '[':
      one(token_kind::open_bracket);
      return;
    case ']':
      one(token_kind::close_bracket);
      return;
    case '{':
      one(token_kind::open_brace);
      return;
    case '}':
      one(token_kind::close_brace);
      return;
    case ',':
      one(token_kind::comma);
      return;
    case ';':
      one(token_kind::semicolon);
      return;
    case '~':
      one(token_kind::tilde);
      return;
    case '@':
      one(token_kind::at);
      return;
    case '|':
      // Tested before the double bar, as a bar directly before a closing parenthesis belongs to
      // the absolute value brackets.
      if (cursor[1] == ')') {
        cursor += 2;
        kind = token_kind::close_abs;
      } else {
        pair('|', token_kind::or_else, token_kind::vertical);
      }
      return;
    case '&':
      pair('&', token_kind::and_then, token_kind::ampersand);
      return;
    case '=':
      pair('=', token_kind::equal, token_kind::assign);
      return;
    case '+':
      // Doubled signs are tried first and the longest match wins from the left: "+++" reads as ++
      // and then +.
      if (cursor[1] == '+') {
        cursor += 2;
        kind = token_kind::increment;
      } else {
        pair('=', token_kind::add_assign, token_kind::plus);
      }
      return;
    case '-':
      if (cursor[1] == '-') {
        cursor += 2;
        kind = token_kind::decrement;
      } else {
        pair('=', token_kind::subtract_assign, token_kind::minus);
      }
      return;
    case '*':
      pair('=', token_kind::multiply_assign, token_kind::asterisk);
      return;
    case '/':
      pair('=', token_kind::divide_assign, token_kind::slash);
      return;
    case '%':
      pair('=', token_kind::remainder_assign, token_kind::percent);
      return;
    case '^':
      pair('=', token_kind::power_assign, token_kind::caret);
      return;
    case '>':
      pair('=', token_kind::greater_equal, token_kind::greater);
      return;
    case '<':
      pair('=', token_kind::less_equal, token_kind::less);
      return;
    case '!':
      pair('=', token_kind::not_equal, token_kind::exclamation);
      return;
    case '.':
      // A number has to start with a digit, so ".5" is an error and not a literal.
      if (cursor[1] == '.') {
        cursor += 2;
        kind = token_kind::range;
        return;
      }
      throw parser_error(text(msg::lone_period));
    case '"':
    case '\'': {
      // The literal runs to the next quote of the same sort; the other quote and the backslash are
      // ordinary bytes inside it. Neither quote value occurs as a second byte in code page 932, so
      // a bytewise search cannot stop within a character.
      const char* p = cursor + 1;
      while (*p != '\0' && *p != c) ++p;
      if (*p == '\0') throw parser_error(text(msg::open_literal));
      string_value = to_wide(std::string(cursor + 1, p));
      cursor = p + 1;
      if (c == '"') {
        kind = token_kind::string_literal;
      } else {
        // The size is in bytes, so a double-byte character does not fit in single quotes.
        if (string_value.size() != 1) throw parser_error(text(msg::char_length));
        char_value = string_value[0];
        kind = token_kind::char_literal;
      }
      return;
    }
    // Escapes stand outside quotes as tokens of their own: a bare \n in the source is a character
    // literal with value 10.
    case '\\': {
      char e = cursor[1];
      cursor += 2;
      switch (e) {
        case '"':
          char_value = 34;
          break;
        case '\'':
          char_value = 39;
          break;
        case '0':
          char_value = 0;
          break;
        case 'n':
          char_value = 10;
          break;
        case 'r':
          char_value = 13;
          break;
        case 't':
          char_value = 9;
          break;
        case 'x': {
          uint32_t v = 0;
          // Takes as many hex digits as follow and keeps the low 16 bits, so \x12345 gives 0x2345.
          for (int d; (d = hex_digit(*cursor)) >= 0; ++cursor) v = v * 16 + static_cast<uint32_t>(d);
          char_value = static_cast<char16_t>(v & 0xFFFFu);
          break;
        }
        default:
          // Puts the cursor back on the backslash. This matters when the backslash is the last
          // byte, where the step of two has passed the closing NUL.
          cursor -= 2;
          throw parser_error(text(msg::bad_escape));
      }
      string_value.assign(1, char_value);
      kind = token_kind::char_literal;
      return;
    }
    default:
      break;
  }
  if (is_digit(c)) {
    double v = 0.0;
    while (is_digit(*cursor)) {
      v = v * 10.0 + (*cursor - '0');
      ++cursor;
    }
    // The period belongs to the number just when a digit follows it. In "1..4" the 1 therefore
    // ends here, and the range token and the 4 come next.
    if (*cursor == '.' && is_digit(cursor[1])) {
      ++cursor;
      double factor = 1.0;
      while (is_digit(*cursor)) {
        // Each digit weighs a tenth of the one before: for "2.25" the value goes from 2 to 2.2 to
        // 2.25.
        factor *= 0.1;
        v += (*cursor - '0') * factor;
        ++cursor;
      }
    }
    real_value = v;
    kind = token_kind::real_literal;
    return;
  }
  if (is_letter(c) || c == '_') {
    const char* p = cursor;
    while (is_letter(*p) || is_digit(*p) || *p == '_') ++p;
    word.assign(cursor, p);
    cursor = p;
    kind = token_kind::identifier;
    for (const keyword_row& k : kKeywords) {
      if (word == k.spelling) {
        kind = k.kind;
        break;
      }
    }
    return;
  }
  // Scanning again gives the same invalid token, so a caller must stop on it and not try to skip
  // past.
  kind = token_kind::invalid;  // the cursor stays on the byte
}

}  // namespace kw
