# Compile rules that keep every result the same IEEE double on every build:
# no contraction into fused multiply-add, no fast-math; no math errno either,
# since a host's errno is its own (it changes no bit). GCC or Clang only.
add_library(ravodude_flags INTERFACE)
add_library(ravodude::flags ALIAS ravodude_flags)

include(RavodudeFpFlags)
ravodude_check_toolchain("${CMAKE_CXX_COMPILER_ID}" "${CMAKE_CXX_SIMULATE_ID}" "${CMAKE_SIZEOF_VOID_P}"
                         "${CMAKE_SYSTEM_PROCESSOR}")
ravodude_check_fp_flags("${CMAKE_CXX_COMPILER_ID}")

# Every floating-point operation stays where the source puts it: behind
# the test that guards it, and on its side of a switch of the environment
# (fp/fp_environment.h). Compilers may otherwise assume that no operation
# traps and compute one before its guard, such as a division hoisted out of
# a loop whose test would skip it, which kills a host that unmasks traps;
# GCC keeps the order by its default, Clang does not. Clang's strict
# exception behaviour is the one its manual says keeps the exception
# semantics of the source; GCC's -ftrapping-math is its default, stated.
# The library computes in C++ only.
ravodude_exception_flags(ravodude_exception_flags "${CMAKE_CXX_COMPILER_ID}")
target_compile_options(ravodude_flags INTERFACE
  -ffp-contract=off -fno-fast-math -fno-math-errno $<$<COMPILE_LANGUAGE:CXX>:${ravodude_exception_flags}>
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wpedantic -Wconversion -Wshadow>)
if(RAVODUDE_WARNINGS_AS_ERRORS)
  target_compile_options(ravodude_flags INTERFACE -Werror)
endif()
# No path of the source or build tree in any binary (debug information,
# __FILE__), so that two checkouts at different places build the same
# bytes; the link takes the maps too, as link-time optimisation compiles
# there. The build tree, often inside the source tree, comes last: the
# last matching map wins.
set(prefix_maps -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
target_compile_options(ravodude_flags INTERFACE ${prefix_maps})
# Nor the compiler's switches, which the build ID would carry into the
# stripped binaries: a tree configured with other warnings (tools/check's
# -Werror) builds the same bytes as a release tree.
target_compile_options(ravodude_flags INTERFACE -gno-record-gcc-switches)
# RelWithDebInfo, the default, carries line tables only: enough for
# backtraces and sanitizer reports, and a fifth less compile time for the
# test command's builds; the release packages are stripped all the same.
# Debug keeps full debug information.
target_compile_options(ravodude_flags INTERFACE $<$<CONFIG:RelWithDebInfo>:-g1>)
target_link_options(ravodude_flags INTERFACE ${prefix_maps})

# The Windows module and programs carry their C++ runtime and threads inside,
# so that they need no DLL beside them but the system's.
# No link time in their headers either, for the same bytes from every build.
if(MINGW)
  target_link_options(ravodude_flags INTERFACE -static -Wl,--no-insert-timestamp)
endif()

# RAVODUDE_FUZZ: every unit carries libFuzzer's coverage, so that the fuzz
# targets (tests/fuzz) see the code they drive; only Clang has libFuzzer.
if(RAVODUDE_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ravodude: RAVODUDE_FUZZ needs Clang, whose libFuzzer the fuzz targets use")
  endif()
  target_compile_options(ravodude_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# RAVODUDE_SANITIZE: empty, "address,undefined" or "thread".
if(RAVODUDE_SANITIZE)
  target_compile_options(ravodude_flags INTERFACE
    -fsanitize=${RAVODUDE_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  target_link_options(ravodude_flags INTERFACE -fsanitize=${RAVODUDE_SANITIZE})
endif()
