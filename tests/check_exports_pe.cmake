# Fails unless the DLL exports exactly the five entry points and imports only
# system DLLs (no C++ runtime, libgcc or winpthread beside it).
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${MODULE}")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" table "${dump}")
string(REGEX MATCHALL "\\] [A-Za-z0-9_@]+" exported "${CMAKE_MATCH_1}")
list(TRANSFORM exported REPLACE "\\] " "")
list(SORT exported)
# The routines a host may call, in byte order: the one list of the tests.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/data/routines.txt expected)
if(NOT exported STREQUAL expected)
  message(FATAL_ERROR "exported: ${exported}\nexpected: ${expected}")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
foreach(dll IN LISTS imports)
  string(TOLOWER "${dll}" lower)
  if(NOT lower MATCHES "^(kernel32|msvcrt|ucrtbase|ntdll|advapi32|user32)\\.dll$" AND
     NOT lower MATCHES "^api-ms-win-")
    message(FATAL_ERROR "imports a non-system DLL: ${dll} (all imports: ${imports})")
  endif()
endforeach()
message(STATUS "exports: ${exported}; imports: ${imports}")
