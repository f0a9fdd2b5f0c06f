# cmake -DCOMPILER_ID=... -DSIMULATE_ID=... -DPOINTER_SIZE=... -DPROCESSOR=... -P check_toolchain.cmake
# Runs the toolchain check of the build; it stops with its message for a
# toolchain the library does not build with.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR}/../cmake)
include(RavodudeFpFlags)
ravodude_check_toolchain("${COMPILER_ID}" "${SIMULATE_ID}" "${POINTER_SIZE}" "${PROCESSOR}")
message(STATUS "accepted: ${COMPILER_ID} ${POINTER_SIZE} ${PROCESSOR}")
