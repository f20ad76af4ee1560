#include "platform/message_box.h"

#include <gtest/gtest.h>

namespace {

TEST(MessageBox, RecordedBoxesReturnAtOnceWithTheirAnswer) {
  ASSERT_TRUE(plat::DialogsAreRecorded());  // the test entry sets QVLAR_DIALOGS=log
  plat::ClearRecordedDialogs();
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "text", "error"), plat::kIdOk);
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "q", "c", plat::kMbYesNo), plat::kIdYes);
  plat::SetRecordedDialogAnswer(plat::kIdNo);
  EXPECT_EQ(plat::ShowMessageBox(nullptr, "q", "c", plat::kMbYesNo), plat::kIdNo);
  plat::SetRecordedDialogAnswer(0);
  auto records = plat::RecordedDialogs();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].caption, "error");
  EXPECT_EQ(records[0].text, "text");
  EXPECT_EQ(records[1].style, plat::kMbYesNo);
}

}  // namespace
