// The header readers: which texts are scripts and of what type, the values and their defaults,
// the ".\" rule, player headers, and the path helpers.
#include "frontend/script_header.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/cp932.h"

namespace {

// Feeds header texts to the readers and compares the fields they fill in, starting from entries
// whose preset values reveal what a reader changes or leaves alone. Script headers go through a
// marker check first, then value extraction, then the resolving of paths that start with ".\";
// player headers do the same with a script path that may itself be relative. The readers work on
// CP932 bytes, so Japanese text passes through this conversion before it reaches them. The path
// helpers are then checked on their own, along with the round trip to an index record.
std::string J(const char* utf8) { return cp932::FromUtf8(utf8); }

TEST(ScriptHeader, TheMarkersDecideWhetherAndAsWhatATextIsListed) {
  // A Player marker hides the text wherever it stands, and Stage wins over Plural when both
  // appear. The NUL case passes its length, 9 + 1 + 10 = 20, because a plain literal would stop at
  // the NUL and lose the marker behind it.
  struct Case {
    std::string text;
    int type;  // -1: not listed
  } cases[] = {
      {"#Title[no marker]", -1},
      {"#Quillvane\n// #Quillvane[Player] in a comment still hides it", -1},
      {J("#クイルベイン[Player]"), -1},
      {"#Quillvane", 0},
      {"#Quillvane[Single]", 0},
      {J("#クイルベイン"), 0},
      {"#Quillvane[Plural]", 1},
      {J("#Quillvane(連続再生)"), 1},
      {J("#クイルベイン(連続再生)"), 1},
      {"#Quillvane[Plural]\n#Quillvane[Stage]", 2},
      {J("#クイルベイン[Stage]"), 2},
      // The text ends at its first NUL byte.
      {std::string("#Title[x]\0#Quillvane", 20), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp932::ToUtf8(c.text));
    ScriptEntry entry;
    entry.path = "script\\a.txt";
    entry.title = "kept";
    const bool listed = ReadScriptHeader(c.text, entry);
    EXPECT_EQ(listed, c.type >= 0);
    if (listed) {
      EXPECT_EQ(entry.type, c.type);
    } else {
      // A rejected text leaves the entry as it was, even when it has a #Title of its own.
      EXPECT_EQ(entry.title, "kept");
    }
  }
}

TEST(ScriptHeader, ValuesTheirDefaultsAndTheRelativeRule) {
  // The version is read like a leading number: " 12abc" gives 12, "x" gives 0, a value too large
  // stops at 2147483647, and no keyword gives 1. Brackets inside a value are paired, so "a
  // [nested] one" comes through whole.
  struct Case {
    std::string text;
    std::string title, description, image, bgm, player, level;
    int version;
  } cases[] = {
      {"#Quillvane #Title[Boss] #Text[About it] #Image[.\\pic.png] #Player[FREE] #PlayLevel[Hard]",
       "Boss", "About it", "script\\a\\pic.png", "bgm\\bgm.wav", "FREE", "Hard", 1},
      {"#Quillvane #Image[img\\pic.png] #BGM[.\\m.ogg] #ScriptVersion[2]", "", "",
       "img\\pic.png", "script\\a\\m.ogg", "", "", 2},
      {"#Quillvane #BGM[bgm\\x.mp3] #ScriptVersion[x]", "", "", "", "bgm\\x.mp3", "", "", 0},
      {"#Quillvane #ScriptVersion[ 12abc]", "", "", "", "bgm\\bgm.wav", "", "", 12},
      // A keyword without a bracket of its own takes the next "[" in the file.
      {"#Quillvane #Title\n#Text[abc]", "abc", "abc", "", "bgm\\bgm.wav", "", "", 1},
      // No "[" after the keyword, or one never closed: the field keeps its default.
      {"#Quillvane #Text[t] #Title", "", "t", "", "bgm\\bgm.wav", "", "", 1},
      {"#Quillvane #Title[never closed", "", "", "", "bgm\\bgm.wav", "", "", 1},
      {"#Quillvane #Title[a [nested] one]", "a [nested] one", "", "", "bgm\\bgm.wav", "", "", 1},
      {"#Quillvane #ScriptVersion[99999999999]", "", "", "", "bgm\\bgm.wav", "", "", 2147483647},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ScriptEntry entry;
    entry.path = "script\\a\\b.txt";
    // Preset to 1 so that the check for 0 below proves the reader resets it.
    entry.folder = 1;
    ASSERT_TRUE(ReadScriptHeader(c.text, entry));
    EXPECT_EQ(entry.title, c.title);
    EXPECT_EQ(entry.text, c.description);
    EXPECT_EQ(entry.image, c.image);
    EXPECT_EQ(entry.bgm, c.bgm);
    EXPECT_EQ(entry.player, c.player);
    EXPECT_EQ(entry.playLevel, c.level);
    EXPECT_EQ(entry.scriptVersion, c.version);
    EXPECT_EQ(entry.folder, 0);
  }
}

TEST(ScriptHeader, AValueLongerThanTheReadersEverTookIsCut) {
  // The overlong value is shortened to the limit and the script is still listed, not refused.
  const std::string text = "#Quillvane #Title[" + std::string(70000, 'x') + "]";
  ScriptEntry entry;
  ASSERT_TRUE(ReadScriptHeader(text, entry));
  EXPECT_EQ(entry.title, std::string(kMaxHeaderValueLength, 'x'));
}

TEST(PlayerHeader, ReadsTheMenuTextTheImageResolvedTwiceAndEightBytesOfTheReplayName) {
  PlayerInfoRecord record;
  record.scriptPath = ".\\p\\pl.txt";
  const std::string text =
      J("#クイルベイン[Player] #Menu[Gunner] #Text[Fast] #Image[.\\img\\face.png] "
        "#ReplayName[ABCDEFGHIJ]");
  // Two steps: ".\p\pl.txt" against the script gives "script\a\p\pl.txt", and the image against
  // that gives "script\a\p\img\face.png". The record's own scriptPath stays as written, and the
  // ten-letter replay name is cut to eight bytes.
  ASSERT_TRUE(ReadPlayerHeader(text, "script\\a\\s.txt", record));
  EXPECT_EQ(record.menuText, "Gunner");
  EXPECT_EQ(record.text, "Fast");
  EXPECT_EQ(record.imagePath, "script\\a\\p\\img\\face.png");
  EXPECT_EQ(record.replayName, "ABCDEFGH");
  EXPECT_EQ(record.scriptPath, ".\\p\\pl.txt");

  // A script path without ".\" is relative to the application folder, and so is its image.
  PlayerInfoRecord plain;
  plain.scriptPath = "player\\b.txt";
  ASSERT_TRUE(ReadPlayerHeader("#Quillvane[Player] #Image[.\\b.png]", "script\\s.txt", plain));
  EXPECT_EQ(plain.imagePath, "player\\b.png");
  EXPECT_EQ(plain.menuText, "");

  PlayerInfoRecord none;
  // Without a Player marker the read fails and the record stays unfilled, though a #Menu value is
  // present.
  EXPECT_FALSE(ReadPlayerHeader("#Quillvane #Menu[x]", "script\\s.txt", none));
  EXPECT_EQ(none.menuText, "");
}

TEST(ScriptPaths, RelativePathsAndParentFolders) {
  EXPECT_EQ(ResolveRelativePath("C:\\game\\script\\s.txt", ".\\z.png"), "C:\\game\\script\\z.png");
  EXPECT_EQ(ResolveRelativePath("script\\s.txt", "img\\z.png"), "img\\z.png");
  // The ".\" counts even in the middle of a path: what stands before it is dropped and the
  // script's folder put in its place.
  EXPECT_EQ(ResolveRelativePath("script\\s.txt", "a\\.\\b.png"), "script\\b.png");
  EXPECT_EQ(ResolveRelativePath("s.txt", ".\\b.png"), "b.png");

  EXPECT_EQ(GetParentFolder("script"), "");
  // The result has no trailing separator, and a name without a separator has an empty parent.
  EXPECT_EQ(GetParentFolder("script\\a\\b"), "script\\a");
  // ソ ends in the byte 0x5C, which is no separator.
  EXPECT_EQ(GetParentFolder(J("script\\ソ")), "script");
  EXPECT_EQ(GetParentFolder(J("ソ")), "");
}

TEST(ScriptPaths, AnEntryAndItsIndexRecordCarryTheSameFields) {
  // The values differ from one another so that swapped fields show up, and the time has eight
  // different bytes so that a lost or exchanged half would too.
  ScriptEntry entry;
  entry.type = 1;
  entry.path = "script\\p.dat";
  entry.title = "T";
  entry.text = "X";
  entry.image = "I";
  entry.playLevel = "L";
  entry.scriptVersion = 3;
  entry.entryName = "e.txt";
  entry.inArchive = 1;
  entry.bgm = "B";
  entry.lastWriteTime = 0x0123456789ABCDEFull;
  entry.player = "P";
  EXPECT_EQ(FromIndexEntry(ToIndexEntry(entry)), entry);
}

}  // namespace
