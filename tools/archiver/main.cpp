// Stowbox: packs files and folders into an "ArchiveFile" archive. Creates the logger, the
// window and the application in that order, runs the loop, and deletes them in the reverse
// order, the logger last so that everything can log to its end.
#include <csignal>
#include <cstdio>
#include <exception>

#include "platform/cp932.h"
#include "platform/ui.h"
#include "tools/archiver/e_application.h"
#include "tools/archiver/e_logger.h"
#include "tools/archiver/main_window.h"
#include "tools/archiver/texts.h"
#include "tools/nexo/texts.h"

namespace {
void OnEndRequest(int) { EApplication::end_requested = true; }
}  // namespace

int main() {
  int status = 0;
  struct sigaction end_request = {};
  end_request.sa_handler = OnEndRequest;
  sigemptyset(&end_request.sa_mask);
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &end_request, nullptr);
  try {
    ELogger::CreateInstance();
    // The platform's controls before the first window.
    if (!ui::StartGtk()) {
      std::fprintf(stderr, "Stowbox: %s\n", cp932::ToUtf8(cp932::Lit(archiver::text::kNoDisplay)).c_str());
      nexo::Logger::WriteTop(cp932::Lit(archiver::text::kNoDisplay));
      status = 1;
    } else {
      MainWindow* window = MainWindow::CreateInstance();
      window->Initialize();
      EApplication* app = EApplication::CreateInstance();
      app->Initialize();
      app->Run();
    }
  } catch (const std::exception& e) {
    nexo::Logger::WriteTop(e.what());
  } catch (...) {
    // Not a standard exception: logged, and the window is still deleted, so a running job is
    // waited for rather than cut off.
    nexo::Logger::WriteTop(cp932::Lit(nexo::text::kUnknownException));
  }
  EApplication::DeleteInstance();
  MainWindow::DeleteInstance();
  ELogger::DeleteInstance();
  return status;
}
