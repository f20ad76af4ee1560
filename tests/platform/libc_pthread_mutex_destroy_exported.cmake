# cmake -DREADELF=<readelf> -DPROGRAMS=<file>|<file>... -P this file
# Fails unless every program's dynamic symbol table defines pthread_mutex_destroy: its own
# function, exported, which a library loaded at run time binds to (not a reference to the C
# library's, nor a definition the program keeps to itself).
string(REPLACE "|" ";" programs "${PROGRAMS}")
set(faults)
foreach(program ${programs})
  execute_process(COMMAND ${READELF} --dyn-syms -W ${program}
    OUTPUT_VARIABLE symbols ERROR_VARIABLE error RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(APPEND faults "${program}: ${error}")
  elseif(NOT symbols MATCHES "FUNC +GLOBAL +DEFAULT +[0-9]+ pthread_mutex_destroy\n")
    list(APPEND faults "${program}: no pthread_mutex_destroy of its own among its dynamic symbols")
  endif()
endforeach()
list(LENGTH programs count)
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "${count} programs export their own pthread_mutex_destroy")
