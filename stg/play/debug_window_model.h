// What the debug window shows, without any window: the log text, the Info rows and the rows of
// the Texture, Sound and Script pages, which page is shown and whether the window is. The
// window's view follows it through a listener; tests read it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class DebugWindowModel {
 public:
  enum Page : int32_t { kLog = 0, kInfo = 1, kTexture = 2, kSound = 3, kScript = 4 };
  static constexpr int kPageCount = 5;

  // A script's OutputDebugString picks the row; rows past this are ignored rather than filling
  // memory with empty rows.
  static constexpr int32_t kMaxInfoRows = 4096;
  // The log keeps its last this many bytes.
  static constexpr size_t kMaxLogBytes = 1 << 20;

  using Row = std::vector<std::string>;  // one text per column, code page 932

  // The view's side: told of every change, in the order the model makes them.
  class Listener {
   public:
    virtual ~Listener() = default;
    // The log's text was replaced by `text` (after a cut) or `appended` was added to it.
    virtual void LogAppended(const std::string& appended) = 0;
    virtual void LogReplaced(const std::string& text) = 0;
    virtual void RowAppended(Page page, const Row& row) = 0;
    virtual void CellChanged(Page page, int32_t row, int32_t column, const std::string& text) = 0;
    virtual void RowRemoved(Page page, int32_t row) = 0;
    virtual void PageCleared(Page page) = 0;
    virtual void PageShown(int32_t index) = 0;
    virtual void VisibilityChanged(bool visible) = 0;
  };

  // The pages' column titles and widths in pixels, page by page (none for the Log page).
  struct Column {
    const char* title;
    int32_t width;
  };
  static std::vector<Column> Columns(Page page);
  static const char* PageTitle(int32_t index);

  explicit DebugWindowModel(std::string app_directory);

  void SetListener(Listener* listener) { m_listener = listener; }

  // Appends the text and "\r\n"; 1.
  int WriteLog(const std::string& text);
  // Info row := (label, text) or (label, the value as "%f"); earlier missing rows are added
  // empty. 1.
  int SetInfoText(int32_t row, const std::string& label, const std::string& text);
  int SetInfoValue(int32_t row, const std::string& label, double value);
  // A texture row: its path and, when the texture is loaded, its size (a texture deleted before
  // the window was made shows its path alone). A listed path is not added again.
  void AddTexture(const std::string& path, bool loaded, int32_t width, int32_t height);
  // Kind 1 a Sound row, kind 2 a Script row (made relative to the application folder; empty
  // paths ignored); a listed path is not added again.
  void AddPath(int32_t kind, const std::string& path);
  // Removes the path's row from page Texture (kind 0), Sound (1) or Script (2): 1, or -1 when
  // the path is not listed; 0 for another kind.
  int RemovePath(int32_t kind, const std::string& path);
  // Empties the Texture, Sound and Script pages; the Log and Info pages stay.
  void ClearResources();
  // Shows page 0 to 4 (Log, Info, Texture, Sound, Script); another index hides them all.
  void ShowPage(int32_t index);
  void SetVisible(bool visible);

  const std::string& LogText() const { return m_log; }
  const std::vector<Row>& Rows(Page page) const { return m_rows[page]; }
  int32_t ShownPage() const { return m_shownPage; }
  bool Visible() const { return m_visible; }

  // The Script page's form of a path: with the application folder found anywhere in it, that
  // many leading bytes are cut.
  std::string RelativeScriptPath(const std::string& path) const;

 private:
  int FindRow(Page page, const std::string& path) const;
  void SetCell(Page page, int32_t row, int32_t column, const std::string& text);
  void AppendRow(Page page, Row row);

  std::string m_appDirectory;
  std::string m_log;
  std::vector<Row> m_rows[kPageCount];
  int32_t m_shownPage = kLog;
  bool m_visible = true;
  Listener* m_listener = nullptr;
};
