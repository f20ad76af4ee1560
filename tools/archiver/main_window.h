// The archive tool's window: a list of the files to archive (file name, directory relative to
// the folder that was added, path), buttons to add files, delete the selected rows and start
// the archive, a menu and a status bar. Files come in by the open dialog or by dropping files
// and folders; a folder brings every file below it. The archive job runs on the window's own
// worker thread over a copy of the rows taken when it starts, and hands its result back to the
// main thread, which alone touches the widgets.
//
// Texts in the list, the keys and the archive are code page 932; each row also keeps the OS
// path it came from, which is what is opened.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/ui.h"
#include "tools/nexo/application.h"
#include "tools/nexo/archive.h"
#include "tools/nexo/thread.h"
#include "tools/nexo/window.h"

// Control and command ids of dialog resource 101 and menu 102.
enum MainWindowId : int {
  kIdCancelCommand = 2,
  kIdList = 1001,
  kIdAddButton = 1002,
  kIdDeleteButton = 1003,
  kIdStartButton = 1004,
  kIdExitItem = 40001,
  kIdAddItem = 40002,
  kIdAboutItem = 40003,
};

class MainWindow : public nexo::WindowBase, public nexo::Singleton<MainWindow>, public nexo::Thread {
 public:
  // One row of the list: its cells and the file it names.
  struct Row {
    std::string file;       // File: the file name
    std::string directory;  // Directory: relative, "/" after each level
    std::string path;       // Path: the full path with "/" separators
    std::string os_path;    // what is opened
  };

  MainWindow();
  // Asks a running job to stop and waits for it, then takes the window away.
  ~MainWindow() override;

  // Builds and shows the window; true.
  bool Initialize();
  intptr_t WindowProcedure(ui::Widget* window, unsigned message, uintptr_t wparam,
                           intptr_t lparam) override;

  // Adds a file, or every file below a folder (OS paths; the base is the folder that held the
  // added item). In folders, links and anything but regular files and folders are left out,
  // entries go in byte order of their names, and a duplicate is skipped alone.
  void AddPath(const std::string& os_base, const std::string& os_path);
  // Whether a file may be added: not empty, and its key not yet in the list (a duplicate is
  // logged). Code page 932 texts.
  bool CheckPath(const std::string& base, const std::string& path);
  // The file's directory with the base folder's text removed from its start.
  static std::string GetRelativeDirectory(const std::string& base, const std::string& path);
  static std::string GetEntryKey(const std::string& base, const std::string& path);
  // 0 stored for .jpg, .png, .wav, .ogg and .mp3 (exactly so written), 1 compressed otherwise.
  static int32_t CompressionTypeOf(const std::string& path);

  void AddFiles();
  int OnDropFiles(const ui::DroppedFiles& files);
  void DeleteSelected();
  void StartArchive();
  void ArchiveJob();
  void LoadSettings();
  void SaveSettings();

  ui::Window* GetWindow() const { return window_.get(); }
  ui::Widget* GetStatusBar() const { return status_bar_.GetHandle(); }
  const std::vector<Row>& GetRows() const { return rows_; }
  const std::set<std::string>& GetKeys() const { return keys_; }
  bool IsArchiving() const { return archiving_; }

  // Seams for tests: where env.dat goes, and the writer the job uses.
  void SetSettingsPath(const std::string& os_path) { settings_path_ = os_path; }
  const std::string& GetSettingsPath() const { return settings_path_; }
  void SetArchiverFactory(std::function<std::unique_ptr<nexo::Stowbox>()> factory) {
    archiver_factory_ = std::move(factory);
  }

 protected:
  void _Run() override;

 private:
  void AddRow(const Row& row);
  void UpdateStartButton();
  void SetEditingEnabled(bool on);
  void PlaceControls(int width, int height);
  void FinishJob(bool ok, const std::string& text);

  // Declared before the wrappers, so that they detach while the widgets still exist.
  std::unique_ptr<ui::Window> window_;
  nexo::WButton start_button_;
  nexo::WListView list_;
  nexo::WStatusBar status_bar_;
  std::string archive_path_;
  std::set<std::string> keys_;

  std::vector<Row> rows_;
  // What the job reads: the rows and the path as they stood when it started.
  std::vector<Row> job_rows_;
  std::string job_path_;
  bool archiving_ = false;
  std::string settings_path_;
  std::function<std::unique_ptr<nexo::Stowbox>()> archiver_factory_;
  ui::Mailbox mailbox_;
};
