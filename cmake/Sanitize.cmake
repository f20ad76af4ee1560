# The sanitized build (QVLAR_SANITIZE): every program of the tree, the engine and the tools as
# well as the test programs, carries the sanitizers' settings and the leak suppressions in its
# own binary (tools/sanitize), so that a program a test starts, a test listed at build time and
# one run by hand check the same way as under CTest, with no environment to set.
function(qv_sanitize_programs)
  add_library(qv_sanitize_defaults OBJECT ${PROJECT_SOURCE_DIR}/tools/sanitize/sanitize_defaults.c)
  target_compile_definitions(qv_sanitize_defaults PRIVATE
    QV_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tools/sanitize/lsan.supp")
  qv_every_program(programs)
  foreach(t ${programs})
    target_link_libraries(${t} PRIVATE qv_sanitize_defaults)
  endforeach()
endfunction()
