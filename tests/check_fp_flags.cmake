# cmake -DCOMPILER_ID=... -P check_fp_flags.cmake
# Runs the compiler check of the build; it stops with its message for a
# compiler whose floating-point flags the build does not set.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../cmake)
include(RavodudeFpFlags)
ravodude_check_fp_flags("${COMPILER_ID}")
message(STATUS "accepted: ${COMPILER_ID}")
