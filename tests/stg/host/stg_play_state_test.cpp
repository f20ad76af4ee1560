#include "stg/host/stg_play_state.h"

#include <gtest/gtest.h>

#include "base/record_file.h"
#include "stg/host/common_data.h"
#include "stg/play/stg_system.h"

namespace {

TEST(PlayState, TheStagePlayObjectIsTheFaceWhileItLives) {
  EXPECT_EQ(g_pSTGSystem, nullptr);
  {
    CSTGSystem play;
    EXPECT_EQ(g_pSTGSystem, &play);
    EXPECT_EQ(g_pSTGSystem->m_playLeft, 32);
    EXPECT_EQ(g_pSTGSystem->m_playHeight, 448);
    EXPECT_EQ(g_pSTGSystem->GetRateFactor(), 1.0);
    g_pSTGSystem->m_rate = 2.5f;
    EXPECT_EQ(g_pSTGSystem->GetRateFactor(), 2.5);
    g_pSTGSystem->m_rateSystemOn = 0;
    EXPECT_EQ(g_pSTGSystem->GetRateFactor(), 1.0);
    EXPECT_TRUE(g_pSTGSystem->m_commonData.HasArea(""));
  }
  EXPECT_EQ(g_pSTGSystem, nullptr);
}

class CommonDataTest : public ::testing::Test {
 protected:
  kw::value Real(double d) { return kw::value(types.get_real_type(), d); }
  kw::script_type_manager types;
  CommonDataAreaList list;
};

TEST_F(CommonDataTest, EntriesKeepTheirPlaceAndKeysAreExactBytes) {
  CommonDataArea& area = list.GetDefaultArea();
  area.SetValue("a", Real(1));
  area.SetValue("b", Real(2));
  area.SetValue("a", Real(3));
  area.SetValue("A", Real(4));
  ASSERT_EQ(area.GetEntries().size(), 3u);
  EXPECT_EQ(area.GetEntries()[0].key, "a");
  EXPECT_EQ(area.GetEntries()[0].value.as_real(), 3);
  EXPECT_EQ(area.GetEntries()[1].key, "b");
  EXPECT_EQ(area.FindValue("A")->as_real(), 4);
  EXPECT_EQ(area.FindValue("c"), nullptr);
  EXPECT_EQ(area.EraseValue("c"), 0);
  EXPECT_EQ(area.EraseValue("b"), 1);
  EXPECT_EQ(area.GetEntries().size(), 2u);
}

TEST_F(CommonDataTest, StoredArraysAreNotChangedThroughTheScriptsCopy) {
  kw::type_data* array = types.get_array_type(types.get_real_type());
  kw::value v = kw::value::new_array(array);
  v.append(array, Real(1));
  list.GetDefaultArea().SetValue("k", v);
  v.make_unique();
  v.append(array, Real(2));
  EXPECT_EQ(list.GetDefaultArea().FindValue("k")->length_as_array(), 1u);
}

TEST_F(CommonDataTest, AreasByNameAndReset) {
  list.AddArea(CommonDataAreaList::NewArea(""));  // the default area has that name already
  list.AddArea(CommonDataAreaList::NewArea("x"));
  list.AddArea(CommonDataAreaList::NewArea("x"));
  EXPECT_EQ(list.GetAreas().size(), 2u);
  list.FindArea("x")->SetValue("k", Real(1));
  list.GetDefaultArea().SetValue("k", Real(1));
  EXPECT_FALSE(list.HasArea("X"));
  list.Reset();
  EXPECT_EQ(list.GetAreas().size(), 1u);
  EXPECT_TRUE(list.GetDefaultArea().GetEntries().empty());
  EXPECT_EQ(list.GetDefaultArea().GetName(), "");
}

TEST_F(CommonDataTest, OnlyTheFirstKeptReplayCopyReachesTheReplay) {
  RecordFile none;
  list.WriteToReplay(none);
  EXPECT_TRUE(none.GetRecords().empty());
  list.AddArea(CommonDataAreaList::NewArea("x"));
  list.AddArea(CommonDataAreaList::NewArea("y"));
  list.FindArea("x")->SetReplayCopy({1, 2});
  list.FindArea("y")->SetReplayCopy({3});
  RecordFile file;
  list.WriteToReplay(file);
  ASSERT_EQ(file.GetRecords().size(), 1u);
  EXPECT_EQ(file.GetRecord("CommonData_x"), (std::vector<uint8_t>{1, 2}));
  list.GetDefaultArea().SetReplayCopy({9});
  RecordFile again;
  list.WriteToReplay(again);
  EXPECT_EQ(again.GetRecord("CommonData"), std::vector<uint8_t>{9});
  list.GetDefaultArea().Clear();
  EXPECT_TRUE(list.GetDefaultArea().GetReplayCopy().empty());
}

}  // namespace
