# Linux binaries that load on other systems than the one that built them:
# the module and ravodude-eval carry the C++ runtime and libgcc inside, with
# all of their names hidden, and ask the C library for nothing newer than
# glibc 2.17 has. Symbols the build's glibc gives newer versions are wrapped
# (src/glibc) and bound to their old versions; the libraries that held them
# before glibc 2.34 are named as dependencies, so that an old glibc finds
# them. Sanitizer builds keep the shared runtimes their sanitizers need.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|aarch64|arm64)$" AND NOT RAVODUDE_SANITIZE)
  set(RAVODUDE_PORTABLE_LINUX ON)
else()
  set(RAVODUDE_PORTABLE_LINUX OFF)
endif()

# The oldest glibc the portable binaries load on; tools/release-checks/check_elf_deps.sh
# holds them to it.
set(RAVODUDE_MIN_GLIBC 2.17)

set(RAVODUDE_GLIBC_WRAPPED
  stat lstat fstat fstat64                                   # glibc 2.33
  pthread_sigmask __libc_single_threaded                     # glibc 2.32
  pthread_once __pthread_key_create dlopen dlsym dlerror      # glibc 2.34
  __libc_start_main
  _dl_find_object)                                           # glibc 2.35

# ravodude_link_portably(target [library file...]): links target so, naming
# each library file (libpthread.so.0, libdl.so.2) as a dependency.
function(ravodude_link_portably target)
  if(NOT RAVODUDE_PORTABLE_LINUX)
    return()
  endif()
  list(TRANSFORM RAVODUDE_GLIBC_WRAPPED PREPEND "-Wl,--wrap=" OUTPUT_VARIABLE wraps)
  target_link_options(${target} PRIVATE
    $<$<LINK_LANGUAGE:CXX>:-static-libstdc++> -static-libgcc -Wl,--exclude-libs,ALL -Wl,--gc-sections ${wraps})
  # The wrappers as objects, not an archive: the C++ runtime's references to
  # them come after any archive of ours on the command line. Those no one
  # calls are dropped with their sections.
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:ravodude_glibc>)
  set(libraries ${ARGN})
  if(libraries)
    list(TRANSFORM libraries PREPEND "-l:")
    target_link_libraries(${target} PRIVATE -Wl,--push-state,--no-as-needed ${libraries} -Wl,--pop-state)
  endif()
endfunction()
