// The debug window's contents without a display: rows, paths, the log and the page switches.
#include "stg/play/debug_window_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Row = DebugWindowModel::Row;

// Everything the view is told, one line per change.
class Recorder : public DebugWindowModel::Listener {
 public:
  // Each callback adds one string whose prefix names the change, so a test can compare a whole
  // sequence of notifications, including their order, with a plain vector of strings.
  void LogAppended(const std::string& t) override { calls.push_back("log+ " + t); }
  // Only the size of a replaced log is kept, since the whole text can be as long as the log's
  // limit.
  void LogReplaced(const std::string& t) override { calls.push_back("log= " + std::to_string(t.size())); }
  void RowAppended(DebugWindowModel::Page p, const Row& r) override {
    // An empty row has no first cell to read, so it is recorded with an empty name.
    calls.push_back("row+ " + std::to_string(p) + " " + (r.empty() ? "" : r[0]));
  }
  void CellChanged(DebugWindowModel::Page p, int32_t row, int32_t col, const std::string& t) override {
    calls.push_back("cell " + std::to_string(p) + " " + std::to_string(row) + "," +
                    std::to_string(col) + " " + t);
  }
  void RowRemoved(DebugWindowModel::Page p, int32_t row) override {
    calls.push_back("row- " + std::to_string(p) + " " + std::to_string(row));
  }
  void PageCleared(DebugWindowModel::Page p) override { calls.push_back("clear " + std::to_string(p)); }
  void PageShown(int32_t i) override { calls.push_back("show " + std::to_string(i)); }
  void VisibilityChanged(bool v) override { calls.push_back(v ? "visible" : "hidden"); }
  std::vector<std::string> calls;
};

TEST(DebugWindowModel, InfoRowsAreAddressedByIndex) {
  DebugWindowModel m("\\game\\");
  Recorder r;
  m.SetListener(&r);
  // Writing row 2 of an empty page first fills in rows 0 and 1 with two empty cells each, which is
  // why three rows exist afterwards.
  EXPECT_EQ(m.SetInfoValue(2, "a", 1.5), 1);
  ASSERT_EQ(m.Rows(DebugWindowModel::kInfo).size(), 3u);
  EXPECT_EQ(m.Rows(DebugWindowModel::kInfo)[2], (Row{"a", "1.500000"}));
  EXPECT_EQ(m.Rows(DebugWindowModel::kInfo)[0], (Row{"", ""}));
  m.SetInfoText(10, "b", "text");
  ASSERT_EQ(m.Rows(DebugWindowModel::kInfo).size(), 11u);
  for (size_t i = 3; i < 10; ++i) EXPECT_EQ(m.Rows(DebugWindowModel::kInfo)[i], (Row{"", ""})) << i;
  // The same text again reaches the view no more: the HUD writes its rows every frame.
  r.calls.clear();
  m.SetInfoText(10, "b", "text");
  EXPECT_TRUE(r.calls.empty());
  m.SetInfoText(10, "b", "other");
  // Only the differing cell is reported: page 1, row 10, column 1. The name "b" in column 0 is
  // unchanged and causes no call.
  EXPECT_EQ(r.calls, (std::vector<std::string>{"cell 1 10,1 other"}));
  // Rows out of range are ignored, not filled up to.
  m.SetInfoText(-1, "x", "y");
  // The limit itself is the first refused index, so the last usable row is kMaxInfoRows - 1.
  m.SetInfoText(DebugWindowModel::kMaxInfoRows, "x", "y");
  m.SetInfoValue(1000000000, "x", 1.0);
  EXPECT_EQ(m.Rows(DebugWindowModel::kInfo).size(), 11u);
}

TEST(DebugWindowModel, ResourcePagesListEachPathOnce) {
  DebugWindowModel m("\\game\\");
  m.AddTexture("img\\a.png", true, 64, 32);
  m.AddTexture("img\\a.png", true, 64, 32);
  // A texture that failed to load still gets a row, but its size cells stay empty instead of
  // showing 0.
  m.AddTexture("img\\gone.png", false, 0, 0);
  EXPECT_EQ(m.Rows(DebugWindowModel::kTexture),
            (std::vector<Row>{{"img\\a.png", "64", "32"}, {"img\\gone.png", "", ""}}));
  // The kind passed here is not a page number: kind 1 fills the sound page, while page 1 is the
  // info page.
  m.AddPath(1, "se\\a.wav");
  m.AddPath(1, "se\\a.wav");
  EXPECT_EQ(m.Rows(DebugWindowModel::kSound).size(), 1u);

  // Script paths lose the application folder (found anywhere, cut from the front); an empty
  // path is not listed.
  m.AddPath(2, "\\game\\script\\a.txt");
  m.AddPath(2, "");
  m.AddPath(2, "script\\b.txt");
  EXPECT_EQ(m.Rows(DebugWindowModel::kScript), (std::vector<Row>{{"script\\a.txt"}, {"script\\b.txt"}}));
  // The folder "\game\" is found at offset 1, but its six characters are cut from offset 0, so
  // "x\game" goes and "\y.txt" remains.
  EXPECT_EQ(m.RelativeScriptPath("x\\game\\y.txt"), "\\y.txt");  // kept: a substring search

  struct Remove {
    int32_t kind;
    const char* path;
    int result;
  } removes[] = {
      {0, "img\\a.png", 1},  {0, "img\\a.png", -1}, {1, "se\\missing.wav", -1},
      {2, "\\game\\script\\a.txt", 1}, {5, "img\\gone.png", 0},
  };
  // The order of the cases matters: the first removal of a.png gives 1, and the repeat gives -1
  // because the row is gone. A script path is shortened before the lookup, so the full path finds
  // the row "script\a.txt". Kind 5 belongs to no page, gives 0 and leaves gone.png listed.
  for (const Remove& c : removes) EXPECT_EQ(m.RemovePath(c.kind, c.path), c.result) << c.path;
  EXPECT_EQ(m.Rows(DebugWindowModel::kTexture), (std::vector<Row>{{"img\\gone.png", "", ""}}));
  EXPECT_EQ(m.Rows(DebugWindowModel::kScript), (std::vector<Row>{{"script\\b.txt"}}));
}

TEST(DebugWindowModel, ClearingResourcesKeepsTheLogAndInfo) {
  DebugWindowModel m("\\game\\");
  m.WriteLog("line");
  m.SetInfoText(0, "fps", "60");
  m.AddTexture("a", true, 1, 1);
  m.AddPath(1, "b");
  m.AddPath(2, "c");
  m.ClearResources();
  EXPECT_EQ(m.LogText(), "line\r\n");
  EXPECT_EQ(m.Rows(DebugWindowModel::kInfo).size(), 1u);
  for (auto p : {DebugWindowModel::kTexture, DebugWindowModel::kSound, DebugWindowModel::kScript}) {
    EXPECT_TRUE(m.Rows(p).empty()) << p;
  }
}

TEST(DebugWindowModel, TheLogKeepsItsNewestLines) {
  DebugWindowModel m("\\game\\");
  Recorder r;
  m.SetListener(&r);
  const std::string line(1000, 'x');
  // Each write stores 1002 bytes, the line and its "\r\n", so the loop writes 2,004,000 bytes in
  // all.
  for (int i = 0; i < 2000; ++i) m.WriteLog(line);
  EXPECT_LE(m.LogText().size(), DebugWindowModel::kMaxLogBytes);
  // Dropping whole lines removes more than the bare excess, so the log may end up to two stored
  // lines, 2004 bytes, below its limit.
  EXPECT_GE(m.LogText().size(), DebugWindowModel::kMaxLogBytes - 2 * (line.size() + 2));
  EXPECT_EQ(m.LogText().substr(0, line.size() + 2), line + "\r\n");  // cut at a line start
  EXPECT_EQ(r.calls.front(), "log+ " + line + "\r\n");
}

TEST(DebugWindowModel, PagesAndVisibility) {
  DebugWindowModel m("\\game\\");
  EXPECT_EQ(m.ShownPage(), DebugWindowModel::kLog);
  m.ShowPage(3);
  EXPECT_EQ(m.ShownPage(), 3);
  // Five is one past the last page index; asking for it leaves no page shown, reported as -1,
  // instead of keeping page 3.
  m.ShowPage(5);
  EXPECT_EQ(m.ShownPage(), -1);
  m.SetVisible(false);
  EXPECT_FALSE(m.Visible());
  const char* titles[] = {"Log", "Info", "Texture", "Sound", "Script"};
  // The loop runs to kPageCount, so a new page needs its title added to the array above, in page
  // order.
  for (int i = 0; i < DebugWindowModel::kPageCount; ++i) EXPECT_STREQ(DebugWindowModel::PageTitle(i), titles[i]);
  auto info = DebugWindowModel::Columns(DebugWindowModel::kInfo);
  ASSERT_EQ(info.size(), 2u);
  EXPECT_STREQ(info[0].title, "Info");
  EXPECT_EQ(info[0].width, 160);
  EXPECT_STREQ(info[1].title, "Data");
  EXPECT_EQ(info[1].width, 460);
  auto tex = DebugWindowModel::Columns(DebugWindowModel::kTexture);
  ASSERT_EQ(tex.size(), 3u);
  EXPECT_STREQ(tex[2].title, "Height");
  EXPECT_EQ(tex[2].width, 64);
  EXPECT_TRUE(DebugWindowModel::Columns(DebugWindowModel::kLog).empty());
}

}  // namespace
