# Builds a C program exactly as the README shows it, with every warning an
# error, runs it and matches its output: the README's examples cannot drift
# from code that compiles and works.
#
# cmake -DREADME=... -DEXAMPLE=NAME -DCOMPILER=... -DINCLUDE_DIR=... -DOUTPUT=...
#       [-DLIBS=...] [-DEMULATOR=...] -DEXPECT=REGEX -P readme_example.cmake
#
# The example is the first ```c block after the line "<!-- example: NAME -->".
file(READ "${README}" text)
set(marker "<!-- example: ${EXAMPLE} -->")
string(FIND "${text}" "${marker}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${README} has no ${marker}")
endif()
string(SUBSTRING "${text}" ${at} -1 text)
set(fence "```c\n")
string(FIND "${text}" "${fence}" open)
if(open EQUAL -1)
  message(FATAL_ERROR "no C block after ${marker}")
endif()
string(LENGTH "${fence}" fence_length)
math(EXPR open "${open} + ${fence_length}")
string(SUBSTRING "${text}" ${open} -1 text)
string(FIND "${text}" "```" close)
string(SUBSTRING "${text}" 0 ${close} code)
file(WRITE "${OUTPUT}.c" "${code}")

execute_process(
  COMMAND "${COMPILER}" -std=c11 -Wall -Wextra -Wpedantic -Werror "-I${INCLUDE_DIR}"
          "${OUTPUT}.c" -o "${OUTPUT}" ${LIBS}
  RESULT_VARIABLE status)
if(status)
  message(FATAL_ERROR "the README's ${EXAMPLE} example does not compile cleanly")
endif()

execute_process(COMMAND ${EMULATOR} "${OUTPUT}" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "output: ${out}${err}")
string(STRIP "${out}" out)
if(status OR NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "the README's ${EXAMPLE} example ended with ${status}; expected output matching ${EXPECT}")
endif()
