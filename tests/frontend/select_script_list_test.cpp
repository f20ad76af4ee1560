// The script lists: what each list type shows and in which order, the ring, the random pick,
// the folder view's navigation and cursor stacks, remembered cursors, the detail under the
// cursor, and the textures around a play.
#include "frontend/select_script_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sys/stat.h>

#include "base/pack_writer.h"
#include "frontend/select_script_detail.h"
#include "platform/cp932.h"
#include "screen_fixture.h"

namespace {

class ScriptListTest : public ScreenFixture {
 protected:
  // The fixture tree: loose scripts of each type, an archive, sub-folders, media, a player
  // script, a file without a header, an odd name, a link loop and a FIFO.
  void MakeTree() {
    Script("script/b.txt", "#Quillvane #Title[b single]");
    Script("script/A.txt", "#Quillvane[Plural] #Title[A plural]");
    Script("script/c.txt", "#Quillvane[Stage] #Title[c stage]");
    Script("script/v2.txt", "#Quillvane #Title[v2 single] #ScriptVersion[2]");
    Script("script/sub/d.txt", "#Quillvane #Title[d single] #ScriptVersion[3]");
    Script("script/img/e.txt", "#Quillvane #Title[e in img]");
    Script("script/pic.png", "#Quillvane #Title[picture]");
    Script("script/player.txt", "#Quillvane[Player]");
    Script("script/plain.txt", "no header at all");
    Script("script/odd\\name.txt", "#Quillvane #Title[odd]");
    Script("script/pack.dat", packtest::Build({{"p1.txt", "#Quillvane #Title[p1 single]"},
                                               {"p2.txt", "#Quillvane[Stage] #Title[p2 stage]"},
                                               {"p.png", "#Quillvane #Title[p picture]"}}));
    std::filesystem::create_directory_symlink(app.OsPathOf("script"), app.OsPathOf("script/sub/up"));
    ASSERT_EQ(mkfifo(app.OsPathOf("script/pipe.txt").c_str(), 0600), 0);
  }
  CSelectScriptA_Base* OpenList(int32_t type) {
    if (type == CSelectScriptA_Base::kListFolder) {
      OpenFolderViewAsList(SavedFolder());
    } else {
      tasks->AddTask(new CSelectScriptA_All(type), TASK_SELECT_SCRIPT_LIST, 3, 3);
    }
    return List();
  }
  CSelectScriptA_Base* List() { return Task<CSelectScriptA_Base>(TASK_SELECT_SCRIPT_LIST); }
  CSelectScriptB* Detail() { return Task<CSelectScriptB>(TASK_SELECT_SCRIPT_DETAIL); }
  static std::vector<std::string> Titles(const CSelectScriptA_Base* list) {
    std::vector<std::string> out;
    for (const ScriptEntry& e : list->m_entries) out.push_back(e.title);
    return out;
  }
  // Enough frames for keys to count.
  void Settle() { Idle(5); }
};

TEST_F(ScriptListTest, EachListTypeShowsItsScriptsSortedByPathWithFoldersFirst) {
  MakeTree();
  struct Case {
    int32_t type;
    std::vector<std::string> titles;
  } cases[] = {
      {256, {"A plural", "b single", "c stage", "p1 single", "p2 stage", "d single", "v2 single"}},
      {0, {"b single", "p1 single", "d single", "v2 single"}},
      {1, {"A plural"}},
      {2, {"c stage", "p2 stage"}},
      {4, {"[DIR.] img", "[DIR.] sub", "A plural", "b single", "c stage", "p1 single",
           "p2 stage", "v2 single"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
    CSelectScriptA_Base* list = OpenList(c.type);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Titles(list), c.titles);
    for (size_t i = 0; i < list->m_entries.size(); ++i) EXPECT_EQ(list->m_entries[i].listIndex, static_cast<int32_t>(i));
    EXPECT_EQ(list->m_items.size(), c.titles.size());
  }
}

TEST_F(ScriptListTest, SortingIgnoresCaseOnTheDecodedTextAndKeepsEqualPathsInScanOrder) {
  EXPECT_TRUE(ScriptPathLess(" sub", "a.txt"));
  EXPECT_TRUE(ScriptPathLess("a.txt", "B.txt"));
  EXPECT_TRUE(ScriptPathLess("script\\a", "script\\a\\b"));
  // Paths that differ only in case are ordered by their bytes: the order is total.
  EXPECT_TRUE(ScriptPathLess("script\\A.txt", "script\\a.txt"));
  EXPECT_FALSE(ScriptPathLess("script\\a.txt", "script\\A.txt"));
  // Case is ignored beyond ASCII, and full-width letters sort with their plain ones (code page
  // 932 puts every full-width capital before every full-width small letter and all of them
  // after ASCII).
  Script("script/order/Ｂ.txt", "#Quillvane #Title[wide B]");
  Script("script/order/ａ.txt", "#Quillvane #Title[wide a]");
  Script("script/order/C.txt", "#Quillvane #Title[C]");
  Script("script/order/ｃ2.txt", "#Quillvane #Title[wide c2]");
  EXPECT_EQ(Titles(OpenList(256)), (std::vector<std::string>{"wide a", "wide B", "C", "wide c2"}));
  tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
  std::filesystem::remove_all(app.OsPathOf("script/order"));
  // The entries of one archive share its path: the list keeps them in the archive's order.
  Script("script/pack.dat", packtest::Build({{"z.txt", "#Quillvane #Title[first]"},
                                             {"a.txt", "#Quillvane #Title[second]"}}));
  EXPECT_EQ(Titles(OpenList(256)), (std::vector<std::string>{"first", "second"}));
}

TEST_F(ScriptListTest, SkipWithLeftOrRightStepsRoundTheRing) {
  struct Case {
    int32_t from;
    uint8_t arrow;
    int32_t to;
  } cases[] = {
      {256, kRight, 0}, {0, kRight, 1},   {1, kRight, 2},    {2, kRight, 3},   {3, kRight, 4},
      {4, kRight, 256}, {256, kLeft, 4},  {0, kLeft, 256},   {3, kLeft, 2},    {4, kLeft, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.arrow == kLeft ? " left" : " right"));
    tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
    OpenList(c.from);
    Settle();
    Press({kSkip, c.arrow});
    ASSERT_NE(List(), nullptr);
    EXPECT_EQ(List()->m_listType, c.to);
  }
  // An arrow without Skip does not change the list.
  Settle();
  Press({kRight});
  EXPECT_EQ(List()->m_listType, 3);
}

TEST_F(ScriptListTest, TheRandomPoolHoldsSingleScriptsOfAVersionOtherThanOne) {
  MakeTree();
  CSelectScriptA_Base* list = OpenList(3);
  EXPECT_EQ(Titles(list), (std::vector<std::string>{"d single", "v2 single"}));  // scan order
  ASSERT_EQ(list->m_items.size(), 1u);
  EXPECT_EQ(list->m_items[0].text, cp932::FromUtf8("ランダム再生"));
  EXPECT_EQ(list->m_rowCount, 1);
  // The first frame picks one of the pool for the detail.
  Frame();
  ASSERT_NE(Detail(), nullptr);
  const std::string first = Detail()->m_entry.title;
  EXPECT_TRUE(first == "v2 single" || first == "d single");
  EXPECT_EQ(Detail()->m_workEnable, 0);
}

TEST_F(ScriptListTest, ARandomDrawAtTheTopOfItsRangeOrOfAnEmptyPoolNamesNoMissingEntry) {
  struct Case {
    double draw;
    int32_t size, index;
  } cases[] = {{0.0, 3, 0}, {2.999, 3, 2}, {3.0, 3, 2}, {0.0, 0, -1}, {0.0, 1, 0}, {1.0, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(RandomPickIndex(c.draw, c.size), c.index) << c.draw;

  // No single script of a later version: no detail, and decide does nothing.
  Script("script/a.txt", "#Quillvane #Title[version 1]");
  OpenList(3);
  Frame();
  EXPECT_EQ(Detail(), nullptr);
  Settle();
  Press({kDecide});
  EXPECT_EQ(List()->m_workEnable, 1);
  Press({kDown});
  EXPECT_EQ(Detail(), nullptr);
}

TEST_F(ScriptListTest, TheDetailFollowsTheCursorAndDecideHandsItTheKeys) {
  MakeTree();
  CSelectScriptA_Base* list = OpenList(256);
  Frame();
  ASSERT_NE(Detail(), nullptr);
  EXPECT_EQ(Detail()->m_entry.title, "A plural");
  EXPECT_EQ(Detail()->m_workEnable, 0);
  // Keys count only from the sixth frame.
  Press({kDown});
  EXPECT_EQ(Detail()->m_entry.title, "A plural");
  Settle();
  Press({kDown});
  EXPECT_EQ(Detail()->m_entry.title, "b single");
  Press({kDecide});
  EXPECT_EQ(list->m_workEnable, 0);
  EXPECT_EQ(Detail()->m_workEnable, 1);
  ASSERT_EQ(Detail()->m_items.size(), 1u);
  EXPECT_EQ(Detail()->m_items[0].text, cp932::FromUtf8("通常Play"));
  Settle();
  Tap({kCancel});
  EXPECT_EQ(list->m_workEnable, 1);
  EXPECT_EQ(Detail()->m_workEnable, 0);
  // Cancel in the list goes back to the title, which reopens on the row that opened the list.
  system->saved.titleRow = 0;
  Settle();
  Tap({kEscape});
  EXPECT_EQ(List(), nullptr);
  EXPECT_EQ(Detail(), nullptr);
  ASSERT_NE(Task<CTitle>(TASK_TITLE), nullptr);
}

TEST_F(ScriptListTest, AListReopensOnItsSavedCursorClampedToTheRebuiltList) {
  for (int i = 0; i < 23; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "script/p%02d.txt", i);
    Script(name, "#Quillvane[Plural] #Title[" + std::to_string(i) + "]");
  }
  system->saved.ListCursor(1)->row = 3;
  system->saved.ListCursor(1)->page = 1;
  CSelectScriptA_Base* list = OpenList(1);
  EXPECT_EQ(list->m_page, 1);
  EXPECT_EQ(list->m_cursorRow, 3);
  EXPECT_EQ(list->m_pageCount, 3);
  // Leaving it saves where it stands.
  list->m_page = 2;
  list->m_cursorRow = 1;
  tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
  EXPECT_EQ(system->saved.ListCursor(1)->page, 2);
  EXPECT_EQ(system->saved.ListCursor(1)->row, 1);

  // The last page holds three: a saved row 7 there stands on its last entry.
  system->saved.ListCursor(1)->row = 7;
  list = OpenList(1);
  EXPECT_EQ(list->m_page, 2);
  EXPECT_EQ(list->m_rowCount, 3);
  EXPECT_EQ(list->m_cursorRow, 2);
  Frame();
  ASSERT_NE(Detail(), nullptr);
  EXPECT_EQ(Detail()->m_entry.title, "22");
  tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);

  // A page beyond the list and a row beyond the page count start at 0.
  system->saved.ListCursor(1)->row = 12;
  system->saved.ListCursor(1)->page = 5;
  list = OpenList(1);
  EXPECT_EQ(list->m_page, 0);
  EXPECT_EQ(list->m_cursorRow, 0);
}

TEST_F(ScriptListTest, TheFolderViewEntersFoldersAndComesBackToTheCursorItLeft) {
  for (int i = 0; i < 15; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "script/f%02d/s.txt", i);
    Script(name, "#Quillvane #Title[in " + std::to_string(i) + "]");
  }
  Script("script/f14/deeper/t.txt", "#Quillvane #Title[deeper]");
  CSelectScriptA_Base* list = OpenList(4);
  EXPECT_EQ(list->m_pageCount, 2);
  list->m_page = 1;
  list->m_cursorRow = 4;
  list->m_rowCount = 5;
  Settle();
  Press({kDecide});
  auto* view = Task<CSelectScriptA_Dir>(TASK_SELECT_SCRIPT_LIST);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_folder, "script\\f14");
  EXPECT_EQ(view->m_cursorRow, 0);
  EXPECT_EQ(Titles(view), (std::vector<std::string>{"[DIR.] deeper", "in 14"}));
  EXPECT_EQ(system->saved.folderRows, (std::vector<int32_t>{4}));
  EXPECT_EQ(system->saved.folderPages, (std::vector<int32_t>{1}));
  // The folder view opened from the title shows the folder it was last left in.
  tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
  EXPECT_EQ(system->saved.folder, "script\\f14");
  view = dynamic_cast<CSelectScriptA_Dir*>(OpenList(4));
  EXPECT_EQ(view->m_folder, "script\\f14");

  Settle();
  Tap({kCancel});
  view = Task<CSelectScriptA_Dir>(TASK_SELECT_SCRIPT_LIST);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->m_folder, "script");
  EXPECT_EQ(view->m_page, 1);
  EXPECT_EQ(view->m_cursorRow, 4);
  EXPECT_TRUE(system->saved.folderRows.empty());
  EXPECT_TRUE(system->saved.folderPages.empty());
  // Cancel in script itself goes back to the title.
  Settle();
  Tap({kCancel});
  EXPECT_EQ(List(), nullptr);
  EXPECT_NE(Task<CTitle>(TASK_TITLE), nullptr);
}

TEST_F(ScriptListTest, ThePlayOfAScriptReleasesTheItemTexturesAndTheEndRendersThemAgain) {
  MakeTree();
  CSelectScriptA_Base* view = OpenList(4);
  const std::string folder_item = view->m_items[0].textureName;
  const std::string script_item = view->m_items[2].textureName;
  Settle();
  view->Suspend();
  EXPECT_EQ(view->m_frameCounter, 0);
  EXPECT_EQ(this->list->LookupTexture(folder_item), nullptr);
  EXPECT_EQ(this->list->LookupTexture(script_item), nullptr);
  view->Resume();
  EXPECT_NE(this->list->LookupTexture(folder_item), nullptr);
  EXPECT_NE(this->list->LookupTexture(script_item), nullptr);
}

}  // namespace

namespace {

// The bundled game's scripts as a newcomer's lists show them: the stage among the stages, and
// a single boss whose spell card is a last spell says so in its description.
TEST_F(ScriptListTest, TheBundledScriptsAreListedAndDescribeALastSpell) {
  const std::filesystem::path bundled = std::filesystem::path(QV_TEST_SOURCE_DIR) / "assets/game/script";
  std::map<std::string, bool> last_spell;  // title -> its source declares LastSpell
  for (const auto& f : std::filesystem::recursive_directory_iterator(bundled)) {
    if (!f.is_regular_file()) continue;
    std::ifstream in(f.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Script("script/" + std::filesystem::relative(f.path(), bundled).string(), text);
    const size_t title = text.find("#Title[");
    if (title != std::string::npos) {
      const size_t start = title + 7;
      last_spell[text.substr(start, text.find(']', start) - start)] = text.find("LastSpell;") != std::string::npos;
    }
  }
  EXPECT_EQ(Titles(OpenList(2)), (std::vector<std::string>{"Frost: A Word on the Mountain"}));
  tasks->DeleteTask(TASK_SELECT_SCRIPT_LIST);
  CSelectScriptA_Base* singles = OpenList(0);
  ASSERT_FALSE(singles->m_entries.empty());
  int last = 0;
  for (const ScriptEntry& e : singles->m_entries) {
    if (!last_spell[e.title]) continue;
    ++last;
    EXPECT_NE(e.text.find("last spell"), std::string::npos) << e.title << ": " << e.text;
  }
  EXPECT_GT(last, 0);
}

}  // namespace
