/*
 * Feeds byte strings to the tokenizer and compares the tokens, their kinds and the exact error
 * messages. The constructor already reads the first token, so a text can fail before Next is
 * called, and GetCurrentToken is valid straight after construction. Most scanner cases run through
 * ScanAll, which turns a thrown error_string into plain data that a table row can hold. The
 * remaining tests drive the parser-facing calls, which move over line ends in different ways, and
 * the conversions on Token itself.
 */
#include "base/tokenizer.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace {

// Error messages are compared as code page 932 bytes, so the UTF-8 literals here must be converted
// first.
std::string L(const char* utf8) { return cp932::FromUtf8(utf8); }

// The message quotes the text from the offending character onwards, at most 126 bytes of it: the
// last scanner row keeps the dot and 125 of its 200 letters.
std::string Unknown(int line, const std::string& shown) {
  return L("tokenizer:不明な文字がありました") + L("(") + std::to_string(line) + L("行目)\n↓\n") + shown +
         L("\n～～～");
}

struct Scan {
  std::vector<std::pair<int, std::string>> tokens;  // kind and text, the first token included
  std::string error;                                // message of the error that ended the scan
};

// Reads every token with Next until the end of the text or an error.
Scan ScanAll(const std::string& text) {
  Scan scan;
  try {
    // Constructed inside the try block because reading the first token can already throw; such
    // rows expect an empty token list.
    tokenizer t(text.data(), text.size());
    // The bound ends the test if the scanner stops advancing; the list then lacks the expected
    // TK_END and the comparison fails.
    for (int guard = 0; guard < 1000; ++guard) {
      // Recorded before the kind is checked, so a complete scan ends with a TK_END entry and one
      // cut short by an error does not.
      scan.tokens.emplace_back(t.GetCurrentToken().kind, t.GetCurrentToken().text);
      if (t.GetCurrentToken().kind == TK_END) break;
      t.Next();
    }
  } catch (const error_string& e) {
    scan.error = e.message;
  }
  return scan;
}

TEST(Tokenizer, TokensAndErrorsOfTheScanner) {
  const std::string nihon = L("日本");
  // The rows pin some rules that are easy to miss. A sign belongs to the number after it, and
  // "12." is a real while ".5" is an error. A backslash may stand inside an identifier. A run of
  // line ends forms one token. A blank straight after a block comment is an unknown character, and
  // a lone minus becomes TK_INVALID, with the error coming on the following read.
  struct Row {
    std::string text;
    std::vector<std::pair<int, std::string>> tokens;
    std::string error;
  } rows[] = {
      {"a = -1.5", {{TK_ID, "a"}, {TK_EQUAL, "="}, {TK_REAL, "-1.5"}, {TK_END, ""}}, ""},
      {"12.", {{TK_REAL, "12."}, {TK_END, ""}}, ""},
      {"-5 7", {{TK_INT, "-5"}, {TK_INT, "7"}, {TK_END, ""}}, ""},
      {".5", {}, Unknown(1, ".5")},
      {"id=7 name_2\\x 3",
       {{TK_ID, "id"}, {TK_EQUAL, "="}, {TK_INT, "7"}, {TK_ID, "name_2\\x"}, {TK_INT, "3"}, {TK_END, ""}},
       ""},
      {"{ ( ) } , * # = /",
       {{TK_OPEN_BRACE, "{"},
        {TK_OPEN_PAREN, "("},
        {TK_CLOSE_PAREN, ")"},
        {TK_CLOSE_BRACE, "}"},
        {TK_COMMA, ","},
        {TK_ASTERISK, "*"},
        {TK_SHARP, "#"},
        {TK_EQUAL, "="},
        {TK_SLASH, "/"},
        {TK_END, ""}},
       ""},
      {"x // comment\ny", {{TK_ID, "x"}, {TK_NEWLINE, "\n"}, {TK_ID, "y"}, {TK_END, ""}}, ""},
      {"x // no line end", {{TK_ID, "x"}}, L("tokenizer:不正なファイルの終端です")},
      {"/* a **/x", {{TK_ID, "x"}, {TK_END, ""}}, ""},
      {"/* a */ x", {}, Unknown(1, " x")},
      {"/* a *//x", {{TK_SLASH, "/"}, {TK_ID, "x"}, {TK_END, ""}}, ""},
      {"/* open", {}, L("tokenizer:不正なファイルの終端です")},
      {"a\n\n\r\nb", {{TK_ID, "a"}, {TK_NEWLINE, "\n\n\r\n"}, {TK_ID, "b"}, {TK_END, ""}}, ""},
      {"a - b", {{TK_ID, "a"}, {TK_INVALID, "-"}}, Unknown(1, " b")},
      {"a -", {{TK_ID, "a"}, {TK_INVALID, "-"}}, Unknown(1, "")},
      {"\"" + nihon + "\"", {{TK_STRING, "\"" + nihon + "\""}, {TK_END, ""}}, ""},
      {nihon, {}, Unknown(1, nihon)},
      {"\"abc", {}, L("Stringデータを取得できなかった")},
      {"abc  \t", {{TK_ID, "abc"}, {TK_END, ""}}, ""},
      {"", {{TK_END, ""}}, ""},
      {"a\nb\n  .", {{TK_ID, "a"}, {TK_NEWLINE, "\n"}, {TK_ID, "b"}, {TK_NEWLINE, "\n"}}, Unknown(3, ".")},
      {nihon + "\n", {}, Unknown(1, nihon + "\n")},
      {std::string("a\0b", 3), {{TK_ID, "a"}, {TK_END, ""}}, ""},  // a NUL ends the text
      {"\x01", {}, Unknown(1, "\x01")},
      {"." + std::string(200, 'x'), {}, Unknown(1, "." + std::string(125, 'x'))},
  };
  for (const Row& r : rows) {
    Scan scan = ScanAll(r.text);
    EXPECT_EQ(scan.tokens, r.tokens) << r.text;
    EXPECT_EQ(scan.error, r.error) << r.text;
  }
}

TEST(Tokenizer, AfterTheEndNothingMoreCanBeRead) {
  tokenizer t("a", 1);
  // Moves from "a", which the constructor read, to the end token; only the read after that one
  // throws.
  t.Next();
  EXPECT_EQ(t.GetCurrentToken().kind, TK_END);
  try {
    t.Next();
    FAIL();
  } catch (const error_string& e) {
    EXPECT_EQ(e.message, L("tokenizer:不正なファイルの終端です"));
  }
}

TEST(Tokenizer, GetTokenSkipsLineEndsAfterEachToken) {
  const std::string text = "a\n\n\nb\n";
  tokenizer t(text.data(), text.size());
  Token a = t.GetToken();
  EXPECT_EQ(a.text, "a");
  // GetToken hands out the current token and then moves on past all three line feeds, so "b" is
  // current at once.
  EXPECT_EQ(t.GetCurrentToken().text, "b");
  Token b = t.GetToken();
  EXPECT_EQ(b.text, "b");
  EXPECT_EQ(t.GetCurrentToken().kind, TK_END);
  // The end token cannot be taken with GetToken, because taking it means reading one more.
  EXPECT_THROW(t.GetToken(), error_string);
}

TEST(Tokenizer, ValueAfterEqualStaysOnItsLine) {
  const std::string ok = "ShotImage = \"img\\shot.png\"\nnext";
  tokenizer t(ok.data(), ok.size());
  // Called while the name is still the current token; it passes the name and the equal sign and
  // returns the value.
  Token value = t.GetValueAfterEqual();
  EXPECT_EQ(value.kind, TK_STRING);
  EXPECT_EQ(value.GetString(), "img\\shot.png");

  const std::string broken = "ShotImage\n= 1";
  tokenizer u(broken.data(), broken.size());
  try {
    u.GetValueAfterEqual();
    FAIL();
  } catch (const error_string& e) {
    EXPECT_EQ(e.message, L("tokenizer:想定外のトークンがあります(2行目)\n↓\n= 1\n～～～"));
  }
}

TEST(Tokenizer, TokenValuesAndTheirKinds) {
  Token real{TK_REAL, "-1.5"};
  Token integer{TK_INT, "12"};
  Token point{TK_REAL, "12."};
  Token str{TK_STRING, "\"ab\""};
  Token id{TK_ID, "ALPHA"};
  EXPECT_EQ(real.GetReal(), -1.5);
  // An integer token is accepted as a real too, but a string token is refused below.
  EXPECT_EQ(integer.GetReal(), 12.0);
  EXPECT_EQ(point.GetReal(), 12.0);
  EXPECT_EQ(str.GetString(), "ab");
  try {
    str.GetReal();
    FAIL();
  } catch (const error_string& e) {
    EXPECT_EQ(e.message, L("Token::GetReal:データのタイプが違います"));
  }
  try {
    id.GetString();
    FAIL();
  } catch (const error_string& e) {
    EXPECT_EQ(e.message, L("Token::GetString:データのタイプが違います"));
  }
  EXPECT_EQ(error_string("%d:%s", 3, "x").message, "3:x");
  EXPECT_EQ(error_string("%s", std::string(3000, 'y').c_str()).message.size(), error_string::kMaxFormattedLength);
  std::string percent = "100%s";
  // A message given as a std::string is taken as it stands, so its percent sign is not read as a
  // format.
  EXPECT_EQ(error_string(percent).message, "100%s");
}

}  // namespace
