# The toolchains the library builds with: GCC or Clang, with MinGW-w64 for
# Windows, for x86-64 or aarch64. The library uses GCC/Clang builtins and
# inline assembly of those two processors (src/fp/fp_environment.h);
# MSVC, clang-cl and 32-bit targets stop the configuration with a message that
# names the supported toolchains. Hosts built with MSVC link the Windows DLL
# through its import library all the same.
function(ravodude_check_toolchain compiler_id simulate_id pointer_size processor)
  if(compiler_id STREQUAL "MSVC" OR simulate_id STREQUAL "MSVC")
    set(why "an MSVC-style compiler (${compiler_id} as cl)")
  elseif(NOT pointer_size EQUAL 8)
    set(why "a ${pointer_size}-byte-pointer target")
  elseif(NOT processor MATCHES "^(x86_64|AMD64|amd64|aarch64|arm64|ARM64)$")
    set(why "the processor ${processor}")
  else()
    return()
  endif()
  message(FATAL_ERROR "ravodude: cannot be built with ${why}. Supported toolchains: GCC or Clang "
                      "(MinGW-w64 for Windows), for x86-64 or aarch64. Hosts built with MSVC use the "
                      "Windows DLL through its import library.")
endfunction()

# The compilers whose floating-point flags RavodudeFlags.cmake knows: GCC and
# Clang (-ffp-contract=off -fno-fast-math). Any other compiler stops the configuration, naming the
# flags it would need, since its defaults may contract, reassociate or flush
# and so change results.
function(ravodude_check_fp_flags compiler_id)
  if(compiler_id STREQUAL "IntelLLVM")
    set(needed "-fp-model=precise -ffp-contract=off, since its default floating-point model is fast")
  elseif(compiler_id MATCHES "^(GNU|Clang|AppleClang)$")
    return()
  else()
    set(needed "the flags that give IEEE binary64 arithmetic in source order: no fast-math, no "
               "contraction into fused multiply-add, no flush-to-zero (on a GCC-like driver "
               "-ffp-contract=off -fno-fast-math)")
  endif()
  string(CONCAT needed ${needed})
  message(FATAL_ERROR "ravodude: the build does not set the floating-point flags of the "
                      "${compiler_id} C++ compiler. It would need ${needed}. Use GCC or Clang (MinGW-w64 for Windows).")
endfunction()

# The flags that keep floating-point operations in source order around
# branches and environment switches (RavodudeFlags.cmake), in out_var. A
# compiler that accepts them for this target only with a warning that it
# ignores them (clang 14 for aarch64) stops the configuration.
function(ravodude_exception_flags out_var compiler_id)
  if(compiler_id STREQUAL "GNU")
    set(flags -ftrapping-math)
  else()
    set(flags -ffp-exception-behavior=strict)
  endif()
  include(CheckCXXSourceCompiles)
  list(JOIN flags " " CMAKE_REQUIRED_FLAGS)
  string(APPEND CMAKE_REQUIRED_FLAGS " -Werror")
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("double f(double a, double b) { return a / b; }\nint main() { return 0; }"
                            RAVODUDE_EXCEPTION_FLAGS_SUPPORTED)
  if(NOT RAVODUDE_EXCEPTION_FLAGS_SUPPORTED)
    message(FATAL_ERROR "ravodude: the ${compiler_id} C++ compiler ${CMAKE_CXX_COMPILER_VERSION} ignores "
                        "${flags} for ${CMAKE_SYSTEM_PROCESSOR}; without it the compiler may compute a "
                        "floating-point operation ahead of the test that guards it. Use GCC, or a Clang "
                        "that supports it for this processor.")
  endif()
  set(${out_var} ${flags} PARENT_SCOPE)
endfunction()
