# Fails unless the module's dynamic symbol table defines exactly the five
# entry points.
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${MODULE}
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
string(REGEX MATCHALL "(^|\n)[^ \n]+" names "${listing}")
list(TRANSFORM names STRIP)
list(SORT names)
set(expected SU55IF_PUAVMOLW SU55IF_PUGENTHM SU55IF_PUGHCAPMCV SU55IF_PUGISOC SU55IF_PUGVISC)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
message(STATUS "exactly the five entry points are exported")
