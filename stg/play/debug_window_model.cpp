/*
 * Holds the debug window's contents as plain strings and reports changes to one optional listener.
 * Each change is stored first and reported afterwards, so a listener that reads the model back
 * sees the new state. Row additions go through AppendRow, which fits a row to its page's column
 * count; SetCell and FindRow depend on that when they index cells. Without a listener the model
 * works the same and reports nothing.
 */
#include "stg/play/debug_window_model.h"

#include <cstdio>

namespace {

const char* const kPageTitles[DebugWindowModel::kPageCount] = {"Log", "Info", "Texture", "Sound",
                                                              "Script"};
const char* const kLineBreak = "\r\n";

}  // namespace

// The number of entries also fixes how many cells a row of the page has, so a column added here
// widens the rows that AppendRow makes. The Log page has no rows and gives an empty list.
std::vector<DebugWindowModel::Column> DebugWindowModel::Columns(Page page) {
  switch (page) {
    case kInfo:
      return {{"Info", 160}, {"Data", 460}};
    case kTexture:
      return {{"Path", 320}, {"Width", 64}, {"Height", 64}};
    case kSound:
    case kScript:
      return {{"Path", 320}};
    case kLog:
      break;
  }
  return {};
}

const char* DebugWindowModel::PageTitle(int32_t index) {
  return index >= 0 && index < kPageCount ? kPageTitles[index] : "";
}

DebugWindowModel::DebugWindowModel(std::string app_directory)
    : m_appDirectory(std::move(app_directory)) {}

int DebugWindowModel::WriteLog(const std::string& text) {
  const std::string appended = text + kLineBreak;
  m_log += appended;
  if (m_log.size() > kMaxLogBytes) {
    // Cut at a line start, so no double-byte character is split.
    size_t cut = m_log.size() - kMaxLogBytes;
    // For example, a log 24 bytes over the limit gives cut = 24; if the next '\n' is at 30, the
    // first 31 bytes go. The appended line break guarantees a match, and a single line longer than
    // the whole limit leaves the log empty. Byte 0x0A is not a trail byte in code page 932, so the
    // search cannot stop inside a character.
    const size_t line = m_log.find('\n', cut);
    cut = line == std::string::npos ? m_log.size() : line + 1;
    m_log.erase(0, cut);
    if (m_listener != nullptr) m_listener->LogReplaced(m_log);
  } else if (m_listener != nullptr) {
    m_listener->LogAppended(appended);
  }
  return 1;
}

int DebugWindowModel::SetInfoText(int32_t row, const std::string& label, const std::string& text) {
  // An ignored row still returns 1, so the caller cannot tell it from a stored one.
  if (row < 0 || row >= kMaxInfoRows) return 1;
  SetCell(kInfo, row, 0, label);
  SetCell(kInfo, row, 1, text);
  return 1;
}

int DebugWindowModel::SetInfoValue(int32_t row, const std::string& label, double value) {
  // Large enough for any double: "%f" of the largest one takes 309 digits before the point, and 6
  // after it.
  char buf[512];
  std::snprintf(buf, sizeof buf, "%f", value);
  return SetInfoText(row, label, buf);
}

void DebugWindowModel::AddTexture(const std::string& path, bool loaded, int32_t width,
                                  int32_t height) {
  if (FindRow(kTexture, path) >= 0) return;
  Row row{path, "", ""};
  if (loaded) {
    row[1] = std::to_string(width);
    row[2] = std::to_string(height);
  }
  AppendRow(kTexture, std::move(row));
}

void DebugWindowModel::AddPath(int32_t kind, const std::string& path) {
  if (kind == 1) {
    if (FindRow(kSound, path) < 0) AppendRow(kSound, Row{path});
  } else if (kind == 2) {
    if (path.empty()) return;
    // Rows hold the relative form, so the duplicate test must compare that form too; RemovePath
    // converts its key in the same way.
    const std::string relative = RelativeScriptPath(path);
    if (FindRow(kScript, relative) < 0) AppendRow(kScript, Row{relative});
  }
}

int DebugWindowModel::RemovePath(int32_t kind, const std::string& path) {
  Page page;
  std::string key = path;
  if (kind == 0) {
    page = kTexture;
  } else if (kind == 1) {
    page = kSound;
  } else if (kind == 2) {
    page = kScript;
    key = RelativeScriptPath(path);
  } else {
    return 0;
  }
  const int row = FindRow(page, key);
  if (row < 0) return -1;
  // Later rows move up by one. The listener gets the index the row had before the removal, which
  // is still its place in a list that mirrors this page.
  m_rows[page].erase(m_rows[page].begin() + row);
  if (m_listener != nullptr) m_listener->RowRemoved(page, row);
  return 1;
}

void DebugWindowModel::ClearResources() {
  for (Page page : {kTexture, kSound, kScript}) {
    m_rows[page].clear();
    if (m_listener != nullptr) m_listener->PageCleared(page);
  }
}

void DebugWindowModel::ShowPage(int32_t index) {
  // Any index outside 0 to 4 is stored as -1. The listener is told even when the page is
  // unchanged, which the window's constructor relies on.
  m_shownPage = index >= 0 && index < kPageCount ? index : -1;
  if (m_listener != nullptr) m_listener->PageShown(m_shownPage);
}

void DebugWindowModel::SetVisible(bool visible) {
  m_visible = visible;
  if (m_listener != nullptr) m_listener->VisibilityChanged(visible);
}

std::string DebugWindowModel::RelativeScriptPath(const std::string& path) const {
  // Kept: a substring search, then the folder's length cut from the front.
  if (m_appDirectory.empty() || path.find(m_appDirectory) == std::string::npos) return path;
  // With the folder "C:/game/" (8 bytes), "C:/game/script/a.txt" becomes "script/a.txt". The path
  // contains the folder, so it is at least that long and substr cannot throw.
  return path.substr(m_appDirectory.size());
}

// An exact byte comparison with the first column: paths differing in case or in slash direction
// count as different rows.
int DebugWindowModel::FindRow(Page page, const std::string& path) const {
  const std::vector<Row>& rows = m_rows[page];
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i][0] == path) return static_cast<int>(i);
  }
  return -1;
}

void DebugWindowModel::SetCell(Page page, int32_t row, int32_t column, const std::string& text) {
  std::vector<Row>& rows = m_rows[page];
  const size_t columns = Columns(page).size();
  while (rows.size() <= static_cast<size_t>(row)) AppendRow(page, Row(columns));
  // Taken after the loop, because AppendRow may reallocate the rows and leave an earlier reference
  // dangling. Writing row 2 of an empty page first appends rows 0, 1 and 2 blank, reporting each,
  // and then changes the cell.
  std::string& cell = rows[static_cast<size_t>(row)][static_cast<size_t>(column)];
  // The HUD writes two rows every frame: only a change reaches the view.
  if (cell == text) return;
  cell = text;
  if (m_listener != nullptr) m_listener->CellChanged(page, row, column, text);
}

void DebugWindowModel::AppendRow(Page page, Row row) {
  // Missing cells become empty strings and surplus ones are dropped, so every column index of the
  // page is valid in the stored row.
  row.resize(Columns(page).size());
  m_rows[page].push_back(row);
  if (m_listener != nullptr) m_listener->RowAppended(page, m_rows[page].back());
}
