# What the release carries for Octave and MATLAB, as install components that
# tools/release stages and packs, none of them in a plain cmake --install:
#   octave_package  the Octave package ravodude-<version>-octave.tar.gz, all
#                   but its modules: DESCRIPTION, the licence as COPYING,
#                   src/ with the gateway's and the array library's sources,
#                   the header and a Makefile that pkg install runs, and the
#                   help files in inst/+ravodude
#   octave_module   this tree's module in inst/lib/<processor>: the package
#                   holds the x86-64 tree's octave_package and the modules of
#                   the x86-64 and aarch64 trees
# and, in the tarballs and the ZIP (components tarball and windows_zip), the
# folder matlab for MATLAB: the same sources and help files, and
# build_ravodude.m, which builds the functions with MATLAB's mex for the
# module of that package (module.c says where it looks).
# The Makefile builds with the flags of the build tree's MEX files
# (matlab/CMakeLists.txt); DESCRIPTION is dated by SOURCE_DATE_EPOCH, which
# tools/release sets.
set(octave_dir ${PROJECT_BINARY_DIR}/packaging/octave)
file(GLOB help_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/matlab/+ravodude/*.m)
set(gateway_sources matlab/gateway.c matlab/module.c matlab/module.h src/arrays/ravodude_arrays.c
                    src/arrays/ravodude_arrays.h)

string(TIMESTAMP OCTAVE_PACKAGE_DATE "%Y-%m-%d" UTC)
file(STRINGS LICENSE OCTAVE_PACKAGE_AUTHOR REGEX "^Copyright \\(c\\) ")
string(REGEX REPLACE "^Copyright \\(c\\) " "" OCTAVE_PACKAGE_AUTHOR "${OCTAVE_PACKAGE_AUTHOR}")
configure_file(packaging/octave/DESCRIPTION.in ${octave_dir}/DESCRIPTION @ONLY)
get_property(MEX_CFLAGS GLOBAL PROPERTY ravodude_mex_package_cflags)
configure_file(packaging/octave/Makefile.in ${octave_dir}/Makefile @ONLY)

install(FILES ${octave_dir}/DESCRIPTION DESTINATION . COMPONENT octave_package EXCLUDE_FROM_ALL)
install(FILES LICENSE RENAME COPYING DESTINATION . COMPONENT octave_package EXCLUDE_FROM_ALL)
install(FILES ${octave_dir}/Makefile ${gateway_sources} include/ravodude.h DESTINATION src
        COMPONENT octave_package EXCLUDE_FROM_ALL)
install(FILES ${help_files} DESTINATION inst/+ravodude COMPONENT octave_package EXCLUDE_FROM_ALL)

# The folder matlab; its build takes the header from the package's include.
if(WIN32)
  set(matlab_component windows_zip)
else()
  set(matlab_component tarball)
endif()
install(FILES ${gateway_sources} packaging/matlab/build_ravodude.m DESTINATION matlab
        COMPONENT ${matlab_component} EXCLUDE_FROM_ALL)
install(FILES ${help_files} DESTINATION matlab/+ravodude COMPONENT ${matlab_component} EXCLUDE_FROM_ALL)

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(processor x86_64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(processor aarch64)
endif()
if(processor AND NOT WIN32)
  install(TARGETS ravodude LIBRARY DESTINATION inst/lib/${processor} COMPONENT octave_module EXCLUDE_FROM_ALL)
endif()
