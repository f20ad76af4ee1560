# One fuzz target as a CTest test, with the same result on every run and every machine, fast or
# slow: a fresh work folder, the target's corpus and regression inputs replayed, then RUNS runs
# from the fixed SEED. No time budget decides it; the per-input timeout only catches a real hang.
# What fails is written into DIR (kept until the test runs again).
#   cmake -DTARGET=<program> -DDIR=<folder> -DRUNS=<n> -DSEED=<n> -DCORPUS=<folder>
#         -DREGRESSIONS=<folder> -P run_fuzz_test.cmake
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR}/work)
# The inputs replayed are named to libFuzzer in the order of their names: read from their
# folders, they would come in the order of the file system's listing, which differs from one
# machine to another, and libFuzzer's shuffle of them with it.
set(inputs)
foreach(d ${CORPUS} ${REGRESSIONS})
  if(IS_DIRECTORY ${d})
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${d}/*)
    list(SORT files)
    list(APPEND inputs ${files})
  endif()
endforeach()
set(replay)
if(inputs)
  string(JOIN "," seeds ${inputs})
  file(WRITE ${DIR}/inputs.txt "${seeds}")
  set(replay -seed_inputs=@${DIR}/inputs.txt)
endif()
# libFuzzer feeds the values that the code compares, addresses among them, back into its
# mutations: with the address space laid out anew on every start the same seed would not give
# the same runs, so the target runs without that randomisation where setarch can say so.
# -reload=0: the work folder is read once, never again on the clock.
set(fixed)
find_program(SETARCH setarch)
if(SETARCH)
  execute_process(COMMAND ${SETARCH} -R true RESULT_VARIABLE no_setarch OUTPUT_QUIET ERROR_QUIET)
  if(no_setarch EQUAL 0)
    set(fixed ${SETARCH} -R)
  endif()
endif()
execute_process(
  COMMAND ${fixed} ${TARGET} -seed=${SEED} -runs=${RUNS} -max_total_time=0 -reload=0 -timeout=60
          -rss_limit_mb=2048 -artifact_prefix=${DIR}/ ${replay} ${DIR}/work
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} failed (${rc}); its input is in ${DIR}")
endif()
