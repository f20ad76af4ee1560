#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/system.h"
#include "base/pack_writer.h"
#include "platform/cp932.h"
#include "platform/temp_folder.h"

namespace {

const std::string kMarker = "Quillvane[Player]";
std::string JapaneseMarker() { return cp932::Lit("クイルベイン[Player]"); }

std::string Script(const std::string& marker) { return "#" + marker + "\n#ScriptVersion[2]\n"; }

TEST(PlayerList, WithoutAPlayerFolderOnlyTheBuiltInPlayersAreListed) {
  TempFolder app;
  EXPECT_EQ(CSystem::BuildPlayerList(app.Internal()), "SORAN,TELVIA,");
}

// Loose scripts and archives, the media folders and files the scan passes over, and what a
// Linux folder can hold that no scan may hang on: a link back to a parent and a named pipe.
TEST(PlayerList, TheScanFindsLooseAndArchivedScriptsAndPassesOverMediaLoopsAndPipes) {
  TempFolder app;
  app.Write("player/a.txt", Script(kMarker));
  app.Write("player/sub/b.txt", Script(JapaneseMarker()));
  app.Write("player/z.PNG", Script(kMarker));  // the extension test is case-sensitive
  app.Write("player/y.png", Script(kMarker));  // media by extension
  app.Write("player/m.mid", Script(kMarker));
  app.Write("player/img/c.txt", Script(kMarker));  // media folders, any case
  app.Write("player/Se/d.txt", Script(kMarker));
  app.Write("player/BGM/e.txt", Script(kMarker));
  app.Write("player/none.txt", "#Quillvane\n#Title[no player]\n");
  app.Write("player/tiny.txt", "Quillvane");  // 9 bytes: too small to be looked at
  app.Write("player/pack.dat",
            packtest::Build({{"p1.txt", Script(kMarker)},
                             {"n.txt", "nothing of interest"},
                             {"p2.txt", packtest::Compressed(Script(JapaneseMarker()))}}));
  app.Write("player/empty.dat", packtest::Build({{"n.txt", "nothing of interest"}}));
  std::filesystem::create_directory_symlink("..", app.OsPathOf("player/sub/loop"));
  std::filesystem::create_directory_symlink(app.Os() + "/player", app.OsPathOf("player/self"));
  ASSERT_EQ(::mkfifo(app.OsPathOf("player/fifo.txt").c_str(), 0644), 0);

  EXPECT_EQ(CSystem::BuildPlayerList(app.Internal()),
            "SORAN,TELVIA,player\\a.txt,player\\pack.dat-p1.txt;p2.txt;,player\\sub\\b.txt,"
            "player\\z.PNG,");
}

TEST(PlayerList, EntriesSortByTheirBytesWithDoubleByteNamesAfterAscii) {
  TempFolder app;
  app.Write("player/" + std::string("表.txt"), Script(kMarker));
  app.Write("player/B.txt", Script(kMarker));
  app.Write("player/a.txt", Script(kMarker));
  // 表 is 0x95 0x5C in code page 932: above every ASCII byte, and its 0x5C no separator.
  EXPECT_EQ(CSystem::BuildPlayerList(app.Internal()),
            "SORAN,TELVIA,player\\B.txt,player\\a.txt,player\\" + cp932::FromUtf8("表.txt") + ",");
}

// A large unrelated file is searched in pieces: a marker across the boundary of two pieces is
// found, and one far into the file too.
TEST(PlayerList, AMarkerIsFoundAcrossTheSearchPieces) {
  TempFolder app;
  for (size_t split : {size_t{1}, size_t{8}, kMarker.size() - 1}) {
    std::string body(64 * 1024 - split, 'x');
    app.Write("player/big" + std::to_string(split) + ".txt",
              body + kMarker + std::string(100, 'y'));
  }
  app.Write("player/far.txt", std::string(3 * 1024 * 1024, 'x') + JapaneseMarker());
  app.Write("player/near.txt", std::string(200 * 1024, 'x') + "Quillvane[Playe");  // cut short
  EXPECT_EQ(CSystem::BuildPlayerList(app.Internal()),
            "SORAN,TELVIA,player\\big1.txt,player\\big16.txt,player\\big8.txt,player\\far.txt,");
}

}  // namespace
