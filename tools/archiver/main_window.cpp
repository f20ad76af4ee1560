#include "tools/archiver/main_window.h"

#include <algorithm>
#include <dirent.h>
#include <stdexcept>
#include <sys/stat.h>

#include "platform/cp932.h"
#include "tools/archiver/texts.h"
#include "tools/nexo/logger.h"
#include "tools/nexo/record_buffer.h"
#include "tools/nexo/text.h"

namespace {

// Dialog resource 101 in dialog units, turned into pixels with the base units of its 9-point
// font (6 x 12 pixels per 4 x 8 units); the size message places everything but the buttons'
// sizes afterwards.
constexpr int kBaseX = 6, kBaseY = 12;
constexpr ui::Rect Dlu(int x, int y, int w, int h) {
  return {x * kBaseX / 4, y * kBaseY / 8, w * kBaseX / 4, h * kBaseY / 8};
}
constexpr ui::Rect kListRect = Dlu(1, 5, 195, 138);
constexpr ui::Rect kAddRect = Dlu(201, 5, 50, 14);
constexpr ui::Rect kDeleteRect = Dlu(201, 27, 50, 14);
constexpr ui::Rect kStartRect = Dlu(171, 149, 80, 17);
constexpr int kWindowWidth = 640, kWindowHeight = 480;
// The status bar's one part.
constexpr int kStatusPartEdge = 1600;

std::string Lit(const char* utf8) { return cp932::Lit(utf8); }

void Log(const std::string& text) { nexo::Logger::WriteTop(text); }

std::string FormatOne(const char* utf8_format, const std::string& arg) {
  return nexo::Format(Lit(utf8_format).c_str(), arg.c_str());
}

std::string OsParent(const std::string& os_path) {
  size_t slash = os_path.rfind('/');
  return slash == std::string::npos ? std::string() : os_path.substr(0, slash + 1);
}

// A stored name must be readable on the systems the format comes from: no backslash (a
// separator there) and no control character, looked at outside double-byte characters.
bool IsStorable(const std::string& cp932_text) {
  for (size_t i = 0; i < cp932_text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(cp932_text[i]);
    if (cp932::IsLeadByte(c) && i + 1 < cp932_text.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// The entries of a folder in byte order of their names, "." and ".." left out; false when the
// folder cannot be read.
bool ListFolder(const std::string& os_folder, std::vector<std::string>* names) {
  DIR* d = opendir(os_folder.c_str());
  if (d == nullptr) return false;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names->push_back(n);
  }
  closedir(d);
  std::sort(names->begin(), names->end());
  return true;
}

}  // namespace

MainWindow::MainWindow() : settings_path_(nexo::GetModuleDirectory() + nexo::kSettingsFileName) {}

MainWindow::~MainWindow() {
  Stop();
  Join(nexo::Thread::kInfinite);
  keys_.clear();
  status_bar_.Release();
  list_.Release();
  start_button_.Release();
  Release();
  window_.reset();
}

bool MainWindow::Initialize() {
  ui::Window::Params p;
  p.title = "Stowbox";
  p.bounds = {0, 0, kWindowWidth, kWindowHeight};
  p.dialog_procedure = &nexo::WindowBase::LibraryProcedure;
  p.param = static_cast<nexo::WindowBase*>(this);
  p.build = [](ui::Window& w) {
    ui::ListView::Create(w, kIdList, kListRect, true);
    ui::Button::Create(w, kIdAddButton, Lit(archiver::text::kAddButton), kAddRect);
    ui::Button::Create(w, kIdDeleteButton, Lit(archiver::text::kDeleteButton), kDeleteRect);
    ui::Button::Create(w, kIdStartButton, Lit(archiver::text::kStartButton), kStartRect);
    int file = w.AddMenu(Lit(archiver::text::kFileMenu));
    w.AddMenuItem(file, kIdAddItem, Lit(archiver::text::kAddItem));
    w.AddMenuSeparator(file);
    w.AddMenuItem(file, kIdExitItem, Lit(archiver::text::kExitItem));
    int help = w.AddMenu(Lit(archiver::text::kHelpMenu));
    w.AddMenuItem(help, kIdAboutItem, Lit(archiver::text::kAboutItem));
  };
  // The dialog's initialisation message binds this object to it.
  window_ = ui::Window::Create(p);
  window_->Hide();
  SetBounds(0, 0, kWindowWidth, kWindowHeight);
  window_->SetTitle(nexo::kToolTitle);
  int desktop_w = 0, desktop_h = 0;
  ui::DesktopSize(&desktop_w, &desktop_h);
  SetBounds(desktop_w / 2 - kWindowWidth / 2, desktop_h / 2 - kWindowHeight / 2, kWindowWidth,
            kWindowHeight);

  start_button_.Attach(window_->FindChild(kIdStartButton));
  start_button_.GetHandle()->SetEnabled(false);
  if (auto* l = dynamic_cast<ui::ListView*>(window_->FindChild(kIdList))) l->SetGridLines(true);
  list_.Attach(window_->FindChild(kIdList));
  list_.AddColumn(160, 0, archiver::text::kFileColumn);
  list_.AddColumn(160, 1, archiver::text::kDirectoryColumn);
  list_.AddColumn(256, 2, archiver::text::kPathColumn);
  status_bar_.Create(*window_);
  status_bar_.SetParts({kStatusPartEdge});
  LoadSettings();
  window_->AcceptDrops(true);
  window_->Show();
  return true;
}

intptr_t MainWindow::WindowProcedure(ui::Widget* window, unsigned message, uintptr_t wparam,
                                     intptr_t lparam) {
  switch (message) {
    case ui::kWmDestroy:
      SaveSettings();
      ui::PostQuit();
      break;
    case ui::kWmSize:
      // The status bar first: the start button stays clear of it.
      status_bar_.Resize(wparam, lparam);
      PlaceControls(ui::LowWord(lparam), ui::HighWord(lparam));
      break;
    case ui::kWmCommand:
      switch (ui::LowWord(static_cast<intptr_t>(wparam))) {
        case kIdCancelCommand:
        case kIdExitItem:
          if (window_) window_->Destroy();
          break;
        case kIdAddButton:
        case kIdAddItem:
          AddFiles();
          break;
        case kIdDeleteButton:
          DeleteSelected();
          break;
        case kIdStartButton:
          StartArchive();
          break;
        case kIdAboutItem:
          ui::MessageBox(window_.get(), nexo::kToolTitle, Lit(archiver::text::kAboutCaption));
          break;
        default:
          break;
      }
      break;
    case ui::kWmClose:
      if (window_) window_->Destroy();
      break;
    case ui::kWmDropFiles:
      return OnDropFiles(*reinterpret_cast<const ui::DroppedFiles*>(wparam));
    default:
      break;
  }
  return nexo::WindowBase::WindowProcedure(window, message, wparam, lparam);
}

void MainWindow::PlaceControls(int w, int h) {
  if (!window_) return;
  // The buttons keep their sizes, but the theme may draw a button taller than its dialog
  // units: each is placed by the size it really takes, so that none covers another. The add
  // and delete buttons keep their places at the top right while they fit, the delete button
  // moving down as far as the add button needs; the start button keeps its place at the
  // bottom right, moving up as far as the status bar needs; the list ends above it.
  auto height = [&](int id) {
    int width = 0, height = 0;
    if (ui::Widget* b = window_->FindChild(id)) b->MinimumSize(&width, &height);
    return height;
  };
  auto move = [&](int id, int x, int y) {
    if (ui::Widget* b = window_->FindChild(id)) {
      ui::Rect r = b->Bounds();
      b->SetBounds({x, y, r.width, r.height});
    }
  };
  constexpr int kButtonGap = 44 - 12 - kAddRect.height;
  constexpr int kListGap = 10;  // between the list's end and the start button at their places
  const int status_top = status_bar_.GetHandle() != nullptr ? status_bar_.GetHandle()->Bounds().y : h;
  const int start_y = std::min(h - 54, status_top - height(kIdStartButton) - kButtonGap / 4);
  move(kIdAddButton, w - 92, 12);
  move(kIdDeleteButton, w - 92, std::max(44, 12 + height(kIdAddButton) + kButtonGap));
  move(kIdStartButton, w - 148, start_y);
  // A window made very small must not give the list a negative size.
  list_.SetBounds(12, 12, std::max(w - 112, 1), std::max(std::min(h - 76, start_y - kListGap - 12), 1));
}

std::string MainWindow::GetRelativeDirectory(const std::string& base, const std::string& path) {
  std::string directory = nexo::GetParentDirectory(path);
  // The base's text only where it starts the directory: removed everywhere, a base of "/"
  // would take every separator with it.
  if (!base.empty() && directory.compare(0, base.size(), base) == 0) {
    return directory.substr(base.size());
  }
  return directory;
}

std::string MainWindow::GetEntryKey(const std::string& base, const std::string& path) {
  return GetRelativeDirectory(base, path) + nexo::GetFileName(path);
}

int32_t MainWindow::CompressionTypeOf(const std::string& path) {
  static const char* const kStored[] = {".jpg", ".png", ".wav", ".ogg", ".mp3"};
  std::string extension = nexo::GetFileExtension(path);
  for (const char* e : kStored) {
    if (extension == e) return 0;
  }
  return 1;
}

bool MainWindow::CheckPath(const std::string& base, const std::string& path) {
  if (path.empty()) return false;
  std::string key = GetEntryKey(base, path);
  if (keys_.count(key) != 0) {
    Log(FormatOne(archiver::text::kDuplicate, key));
    return false;
  }
  return true;
}

void MainWindow::AddPath(const std::string& os_base, const std::string& os_path) {
  if (os_path.empty()) return;
  struct stat st;
  // The item itself is followed when it is a link: adding it was the user's choice.
  if (stat(os_path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    std::string folder = os_path.back() == '/' ? os_path : os_path + "/";
    std::vector<std::string> names;
    if (!ListFolder(folder, &names)) {
      Log(FormatOne(archiver::text::kExcluded, nexo::DisplayPath(folder)));
      return;
    }
    for (const std::string& name : names) {
      std::string child = folder + name;
      struct stat cs;
      if (lstat(child.c_str(), &cs) != 0) continue;
      if (S_ISDIR(cs.st_mode)) {
        AddPath(os_base, child);
      } else if (S_ISREG(cs.st_mode)) {
        AddPath(os_base, child);  // a duplicate is skipped there, the scan goes on
      } else {
        // Links are not followed in a scan (a loop, or a file from outside the folder), and
        // pipes or devices would hold the job for ever.
        Log(FormatOne(archiver::text::kExcluded, nexo::DisplayPath(child)));
      }
    }
    return;
  }
  if (!S_ISREG(st.st_mode)) {
    Log(FormatOne(archiver::text::kExcluded, nexo::DisplayPath(os_path)));
    return;
  }
  std::string base, path;
  if (!cp932::FromUtf8Exact(os_base, &base) || !cp932::FromUtf8Exact(os_path, &path)) {
    Log(FormatOne(archiver::text::kNameRefused, nexo::DisplayPath(os_path)));
    return;
  }
  std::string directory = GetRelativeDirectory(base, path);
  std::string file = nexo::GetFileName(path);
  if (!IsStorable(directory) || !IsStorable(file)) {
    Log(FormatOne(archiver::text::kNameRefused, nexo::DisplayPath(os_path)));
    return;
  }
  if (!CheckPath(base, path)) return;
  AddRow(Row{file, directory, path, os_path});
}

void MainWindow::AddRow(const Row& row) {
  int index = list_.GetRowCount();
  list_.SetText(index, 0, row.file);
  list_.SetText(index, 1, row.directory);
  list_.SetText(index, 2, row.path);
  rows_.push_back(row);
  keys_.insert(row.directory + row.file);
}

void MainWindow::UpdateStartButton() {
  // While a job runs the start button stays off: a second start would wait for the first.
  if (start_button_.GetHandle() != nullptr) {
    start_button_.GetHandle()->SetEnabled(!archiving_ && !keys_.empty());
  }
}

void MainWindow::SetEditingEnabled(bool on) {
  if (!window_) return;
  for (int id : {kIdAddButton, kIdDeleteButton, kIdStartButton, kIdList}) {
    if (ui::Widget* w = window_->FindChild(id)) w->SetEnabled(on);
  }
  window_->SetMenuItemEnabled(kIdAddItem, on);
}

void MainWindow::AddFiles() {
  ui::FileDialog d;
  d.kind = ui::FileDialog::kOpenFiles;
  d.title = Lit(archiver::text::kOpenTitle);
  for (const std::string& path : ui::RunFileDialog(window_.get(), d)) AddPath(OsParent(path), path);
  UpdateStartButton();
}

int MainWindow::OnDropFiles(const ui::DroppedFiles& files) {
  for (const std::string& path : files.paths) AddPath(OsParent(path), path);
  UpdateStartButton();
  return 0;
}

void MainWindow::DeleteSelected() {
  for (int row = list_.GetFirstSelected(); row >= 0; row = list_.GetFirstSelected()) {
    std::string key = list_.GetText(row, 1) + list_.GetText(row, 0);
    list_.DeleteRow(row);
    if (row < static_cast<int>(rows_.size())) rows_.erase(rows_.begin() + row);
    keys_.erase(key);
  }
  UpdateStartButton();
}

void MainWindow::StartArchive() {
  ui::FileDialog d;
  d.kind = ui::FileDialog::kSaveFile;
  d.title = Lit(archiver::text::kSaveTitle);
  d.filters = {{Lit(archiver::text::kAllFilesFilter), "*.*"}, {Lit(archiver::text::kDatFilter), "*.dat"}};
  d.selected_filter = 1;
  d.default_extension = ".dat";
  d.confirm_overwrite = true;
  std::vector<std::string> chosen = ui::RunFileDialog(window_.get(), d);
  if (chosen.empty()) return;
  // A job that ended is joined before its rows are replaced.
  Join(nexo::Thread::kInfinite);
  archiving_ = true;
  SetEditingEnabled(false);
  archive_path_ = chosen[0];
  job_rows_ = rows_;
  job_path_ = archive_path_;
  Start();
}

void MainWindow::_Run() {
  ArchiveJob();
}

void MainWindow::ArchiveJob() {
  bool ok = false;
  std::string text;
  try {
    std::unique_ptr<nexo::Stowbox> box =
        archiver_factory_ ? archiver_factory_() : std::make_unique<nexo::Stowbox>();
    for (const Row& row : job_rows_) {
      if (GetStatus() != nexo::Thread::kRunning) break;
      nexo::RefCountPtr<nexo::ArchiveFileEntry> entry(new nexo::ArchiveFileEntry);
      entry->directory = row.directory;
      entry->path = row.os_path;
      entry->name = row.file;
      entry->compression_type = CompressionTypeOf(row.path);
      box->AddEntry(entry);
    }
    // Once the entries are built the archive is written to its end, also after a stop request.
    box->CreateArchiveFile(job_path_);
    ok = true;
    text = FormatOne(archiver::text::kArchiveDone, nexo::DisplayPath(job_path_));
  } catch (const std::exception& e) {
    text = FormatOne(archiver::text::kArchiveFailed, e.what());
  } catch (...) {
    text = FormatOne(archiver::text::kArchiveFailed, Lit(archiver::text::kUnknownFailure));
  }
  Log(text);
  // The box and the controls are the main thread's; nothing here waits for it, so a window
  // closed meanwhile never holds the worker (the result is in the log).
  mailbox_.Post([this, ok, text] { FinishJob(ok, text); });
}

void MainWindow::FinishJob(bool ok, const std::string& text) {
  if (!window_ || window_->IsDestroyed()) return;
  ui::MessageBox(window_.get(), text, Lit(ok ? archiver::text::kSuccessCaption : archiver::text::kErrorCaption));
  archiving_ = false;
  SetEditingEnabled(true);
  UpdateStartButton();
}

void MainWindow::LoadSettings() {
  nexo::RecordBuffer records;
  records.ReadFromFile(settings_path_, nexo::kRecordFileHeader);  // nothing in it is used
}

void MainWindow::SaveSettings() {
  nexo::RecordBuffer records;
  records.WriteToFile(settings_path_, nexo::kRecordFileHeader);
}
