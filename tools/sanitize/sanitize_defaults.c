/* The settings every program of the sanitized build starts with (the sanitizers' runtimes ask
 * for them before they read ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS, which still have the
 * last word). Linked into each program of that build only. */
#include <dlfcn.h>
#include <stdlib.h>

/* Leaks are looked for at every exit; globals are checked for their order of initialisation;
 * a frame's locals used after it returned are caught as well. */
const char* __asan_default_options(void) {
  return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:"
         "detect_stack_use_after_return=1";
}

/* The build does not recover from undefined behaviour; its report shows where it came from. */
const char* __ubsan_default_options(void) {
  return "print_stacktrace=1:halt_on_error=1";
}

/* The system's libraries keep blocks past the exit that no program of ours can free: lsan.supp
 * names them, library by library. What it lets through is not printed, so that a test reading
 * a program's error output reads that program's alone. */
const char* __lsan_default_options(void) {
  return "suppressions=" QV_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

/* No shared object is unloaded before the exit. The GL driver is loaded for each display and
 * unloaded with it: the blocks it keeps for the process (it frees none of them) then hang from
 * nothing at the leak check, under a module that no longer exists, with a stack that stops at
 * its first frame without a frame pointer, and no suppression can name their library. Kept
 * loaded, its data still points at them. This definition takes the place of the runtime's
 * (weak) one for every caller, the libraries loaded later included. */
int dlclose(void* handle) {
  (void)handle;
  return 0;
}

/* GTK starts without its accessibility bridge, as the GTK tests start it already: the bridge
 * keeps the names it copies at its start past the exit through GLib's allocator, whose frames
 * are all a stack of theirs shows, and a suppression of them would cover every block that GLib
 * allocates for us as well. A value set from outside stays. */
__attribute__((constructor)) static void StartGtkWithoutTheAccessibilityBridge(void) {
  setenv("NO_AT_BRIDGE", "1", 0);
}
