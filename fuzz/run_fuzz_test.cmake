# One fuzz target as a CTest test, with the same result on every run and every machine, fast or
# slow: a fresh work folder, the target's corpus and regression inputs replayed, then RUNS runs
# from the fixed SEED. No time budget decides it; the per-input timeout only catches a real hang.
# What fails is written into DIR (kept until the test runs again).
#   cmake -DTARGET=<program> -DDIR=<folder> -DRUNS=<n> -DSEED=<n> -DCORPUS=<folder>
#         -DREGRESSIONS=<folder> -P run_fuzz_test.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/work ${DIR}/inputs)
# Nothing of where the build or the sources lie reaches the target: libFuzzer feeds the bytes
# the code compares (paths among them) and, with its stack laid out below the command line and
# the environment, the addresses of locals back into its mutations, so a longer folder name
# alone would give other runs. The target therefore starts in its folder under a fixed name,
# with relative paths of fixed lengths and an environment of its own.
# The inputs replayed are copied in the order of their names: read from their folders, they
# would come in the order of the file system's listing, which differs from one machine to
# another, and libFuzzer's shuffle of them with it.
set(inputs)
foreach(d ${CORPUS} ${REGRESSIONS})
  if(IS_DIRECTORY ${d})
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${d}/*)
    list(SORT files)
    list(APPEND inputs ${files})
  endif()
endforeach()
set(replay)
set(seeds)
set(i 0)
foreach(f ${inputs})
  string(LENGTH "0000${i}" n)
  math(EXPR from "${n} - 5")
  string(SUBSTRING "0000${i}" ${from} 5 name)
  file(COPY_FILE ${f} ${DIR}/inputs/${name})
  list(APPEND seeds inputs/${name})
  math(EXPR i "${i} + 1")
endforeach()
if(seeds)
  string(JOIN "," seeds ${seeds})
  file(WRITE ${DIR}/inputs.txt "${seeds}")
  set(replay -seed_inputs=@inputs.txt)
endif()
file(CREATE_LINK ${TARGET} ${DIR}/fuzz SYMBOLIC)
# Without address randomisation where setarch can say so: with the address space laid out anew
# on every start the same seed would not give the same runs.
set(fixed)
find_program(SETARCH setarch)
if(SETARCH)
  execute_process(COMMAND ${SETARCH} -R true RESULT_VARIABLE no_setarch OUTPUT_QUIET ERROR_QUIET)
  if(no_setarch EQUAL 0)
    set(fixed ${SETARCH} -R)
  endif()
endif()
# Nothing on the clock may reach the runs, or a busy machine would fuzz other inputs than an idle
# one (seen: the same seed gave other features under load):
# - -reload=0: the work folder is read once, never again every second;
# - -purge_allocator_interval=-1: libFuzzer would hand the allocator's free memory back every
#   second, and the addresses given out after it (which the code compares, and libFuzzer feeds
#   back) would follow the clock;
# - allocator_release_to_os_interval_ms=-1: the sanitizer's allocator, releasing its free pages
#   every five seconds, reorders its free chunks on the way, with the same effect;
# - -print_funcs=0: naming each newly covered function asks the symbolizer, a process of its own,
#   and reads its answers through a pipe into buffers the sanitizer maps as the pieces arrive;
#   naming them or not was seen to change the inputs fuzzed, so how fast that process answers
#   must not reach the runs. A failure's report still names its functions;
# - -rss_limit_mb=0: libFuzzer would watch the memory from a thread of its own that starts and
#   wakes when the scheduler lets it; with it, under load most runs took other inputs than on an
#   idle machine, and without it none did. One allocation over 2 GB still fails the test
#   (-malloc_limit_mb), and a leak fails it at the end of its input;
# - OMP_NUM_THREADS=1: the synthesizer library loads its sound font through OpenMP, whose
#   workers, one a core, would start and allocate when the scheduler lets them.
find_program(ENV_PROGRAM env REQUIRED)
execute_process(
  COMMAND ${ENV_PROGRAM} -i QVLAR_DIALOGS=log OMP_NUM_THREADS=1 ASAN_OPTIONS=allocator_release_to_os_interval_ms=-1
          ${fixed} ./fuzz -seed=${SEED} -runs=${RUNS} -max_total_time=0 -reload=0
          -purge_allocator_interval=-1 -print_funcs=0 -timeout=60 -rss_limit_mb=0 -malloc_limit_mb=2048
          -artifact_prefix=./
          ${replay} work
  WORKING_DIRECTORY ${DIR}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${rc}); its input is in ${DIR}")
endif()
