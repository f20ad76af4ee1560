// A private application folder for a fuzz target, in memory-backed storage when there is some.
#pragma once

#include <string>

// Made once per process (common/fuzz_folder.cpp) and set as the application folder; removed
// with what it holds when the process ends by exit(), as libFuzzer ends a run (its time or run
// count reached, or the inputs given on the command line tried). A run that ends otherwise (a
// crash, a timeout or a signal, which libFuzzer ends with _Exit) leaves its folder behind, for
// the next run to empty.
//
// The path given out is the same in every process ("/proc/self/fd/100", the folder's handle):
// the path shows in the texts the engine makes and in the names of what it loads, so a name that
// changed from run to run would make one input's coverage differ from one run to the next.
// The folder itself is "qv_lar_fuzz_<tag>_<k>" for the first k whose lock file beside it no
// other process holds, so that runs of one target at the same time (in two build folders) take
// folders of their own. Which k a run took reaches the engine only where it resolves links (to
// see that a path stays inside the folder), and is compared there only with itself.
const std::string& FuzzAppFolder(const char* tag);
