# What the release packages hold beyond cmake --install's files, as install
# components that tools/release stages and packs, none of them in a plain
# cmake --install:
#   windows_zip           Windows: the DLL, both import libraries, the export
#                         list, the headers, ravodude-eval.exe, the user
#                         README, the pages of docs/ and the LICENSE, laid
#                         out flat
#   tarball               Linux tarball: the user README, the pages of docs/
#                         and the LICENSE at the top
#   deb_ravodude          the Debian package ravodude: the user README, the
#                         pages of docs/, the copyright file and the
#                         changelog in /usr/share/doc/ravodude, and its
#                         lintian overrides
#   deb_ravodude_dev      ravodude-dev: a pkg-config file of /usr paths, its
#                         documentation folder (a link to ravodude's, on which it depends)
#                         and its lintian overrides
#   deb_python3_ravodude  python3-ravodude: the same link and its overrides
# The Octave package's components are cmake/RavodudeMatlabPackage.cmake's.
# On Linux the manual page and the bash completion of ravodude-eval go with
# the module, and the Debian packages' control files are made for
# tools/release to complete.
if(NOT TARGET ravodude-eval)
  message(FATAL_ERROR "The release packages hold ravodude-eval: configure with RAVODUDE_BUILD_TOOLS=ON")
endif()

set(RAVODUDE_PACKAGE_MAINTAINER "ravodude maintainers <ravodude@example.org>" CACHE STRING
    "Maintainer of the Debian packages and signer of their changelog: name <address>")
set(user_docs ${RAVODUDE_USER_README} LICENSE)
set(debian_dir ${PROJECT_SOURCE_DIR}/packaging/debian)
set(package_dir ${PROJECT_BINARY_DIR}/packaging)

# The pages beside the user README, in the folder docs of the given one.
function(ravodude_install_pages destination component)
  foreach(page IN LISTS RAVODUDE_PACKAGED_PAGES)
    get_filename_component(folder ${page} DIRECTORY)
    install(FILES ${package_dir}/${page} DESTINATION ${destination}/${folder} COMPONENT ${component}
            EXCLUDE_FROM_ALL)
  endforeach()
endfunction()

include(RavodudeMatlabPackage)

if(WIN32)
  # The import library of MSVC-style linkers, made from the export list.
  file(GLOB llvm_bin_dirs /usr/lib/llvm-*/bin)
  list(SORT llvm_bin_dirs COMPARE NATURAL ORDER DESCENDING)
  find_program(RAVODUDE_LLVM_DLLTOOL NAMES llvm-dlltool PATHS ${llvm_bin_dirs} REQUIRED)
  set(def_file ${PROJECT_SOURCE_DIR}/src/interface/ravodude.def)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/ravodude.lib
    COMMAND ${RAVODUDE_LLVM_DLLTOOL} -m i386:x86-64 -d ${def_file} -l ${PROJECT_BINARY_DIR}/ravodude.lib
    DEPENDS ${def_file}
    COMMENT "MSVC import library ravodude.lib")
  add_custom_target(ravodude_msvc_import_library ALL DEPENDS ${PROJECT_BINARY_DIR}/ravodude.lib)

  install(TARGETS ravodude RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL
                           ARCHIVE DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES ${def_file} ${PROJECT_BINARY_DIR}/ravodude.lib DESTINATION . COMPONENT windows_zip
          EXCLUDE_FROM_ALL)
  install(FILES include/ravodude.h include/ravodude.f90 DESTINATION include COMPONENT windows_zip
          EXCLUDE_FROM_ALL)
  install(TARGETS ravodude-eval RUNTIME DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  install(FILES ${user_docs} DESTINATION . COMPONENT windows_zip EXCLUDE_FROM_ALL)
  ravodude_install_pages(. windows_zip)
  return()
endif()

install(FILES ${user_docs} DESTINATION . COMPONENT tarball EXCLUDE_FROM_ALL)
ravodude_install_pages(. tarball)

# Compressed as Debian wants it: gzip -9, no name or time in the header.
function(ravodude_gzip source target)
  add_custom_command(OUTPUT ${target}
    COMMAND sh -c "gzip -9n <\"$1\" >\"$2\"" gzip ${source} ${target}
    DEPENDS ${source}
    VERBATIM)
endfunction()

# The manual page of ravodude-eval, made from its --help and the examples
# beside its source; dated by SOURCE_DATE_EPOCH when that is set, as
# tools/release sets it. A cross-built tool runs under the toolchain's
# emulator, and help2man runs what it is given through the shell.
find_program(RAVODUDE_HELP2MAN help2man REQUIRED)
set(tool $<TARGET_FILE:ravodude-eval>)
if(CMAKE_CROSSCOMPILING)
  if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "The manual page of ravodude-eval is made by running it: a cross build needs "
                        "the emulator of its toolchain file (qemu-user for aarch64)")
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set(tool "${emulator} ${tool}")
endif()
add_custom_command(OUTPUT ${package_dir}/ravodude-eval.1
  COMMAND ${RAVODUDE_HELP2MAN} --no-info
          "--name=print the properties of a mixture through the ravodude module"
          --include=${PROJECT_SOURCE_DIR}/cli/ravodude-eval.h2m
          --output=${package_dir}/ravodude-eval.1 ${tool}
  DEPENDS ravodude-eval ravodude ${PROJECT_SOURCE_DIR}/cli/ravodude-eval.h2m
  VERBATIM)
ravodude_gzip(${package_dir}/ravodude-eval.1 ${package_dir}/ravodude-eval.1.gz)
add_custom_target(ravodude_manual_page ALL DEPENDS ${package_dir}/ravodude-eval.1.gz)
install(FILES ${package_dir}/ravodude-eval.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT module)
# Its bash completion, where bash-completion looks for it by the command's name.
install(FILES cli/ravodude-eval.bash RENAME ravodude-eval
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT module)

# The Debian changelog, made from CHANGELOG.md; its newest entry must be this
# version's. An entry without a date, not yet released, is dated by
# SOURCE_DATE_EPOCH when that is set (as tools/release sets it), else now.
file(STRINGS CHANGELOG.md newest REGEX "^## " LIMIT_COUNT 1)
if(NOT newest MATCHES "^## ${PROJECT_VERSION}( |$)")
  message(FATAL_ERROR "CHANGELOG.md: the newest release is not version ${PROJECT_VERSION}")
endif()
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
add_custom_command(OUTPUT ${package_dir}/changelog
  COMMAND ${RAVODUDE_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/debian_changelog.py ${PROJECT_SOURCE_DIR}/CHANGELOG.md
          ${PROJECT_VERSION} ${RAVODUDE_PACKAGE_MAINTAINER} ${changelog_date} ${package_dir}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/tools/debian_changelog.py
  COMMENT "The Debian changelog, from CHANGELOG.md"
  VERBATIM)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS CHANGELOG.md)
ravodude_gzip(${package_dir}/changelog ${package_dir}/changelog.gz)
add_custom_target(ravodude_debian_changelog ALL DEPENDS ${package_dir}/changelog.gz)

# The machine-readable copyright file, made from LICENSE: the MIT licence is
# "Expat" to Debian.
file(READ LICENSE license)
if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: not the MIT licence with one copyright line")
endif()
set(holders ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" terms)
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${package_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ravodude

Files: *
Copyright: ${holders}
License: Expat
 ${terms}
")

# ravodude holds the documentation; the packages that depend on it link
# their documentation folders to its.
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc)
install(FILES ${RAVODUDE_USER_README} ${package_dir}/copyright ${package_dir}/changelog.gz
  DESTINATION ${doc_dir}/ravodude COMPONENT deb_ravodude EXCLUDE_FROM_ALL)
ravodude_install_pages(${doc_dir}/ravodude deb_ravodude)
foreach(package ravodude-dev python3-ravodude)
  string(REPLACE "-" "_" component deb_${package})
  file(MAKE_DIRECTORY ${package_dir}/doc-links)
  file(CREATE_LINK ravodude ${package_dir}/doc-links/${package} SYMBOLIC)
  install(FILES ${package_dir}/doc-links/${package} DESTINATION ${doc_dir} COMPONENT ${component}
          EXCLUDE_FROM_ALL)
endforeach()
foreach(package ravodude ravodude-dev python3-ravodude)
  string(REPLACE "-" "_" component deb_${package})
  install(FILES ${debian_dir}/${package}.lintian-overrides RENAME ${package}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()
# ravodude-dev's pkg-config file names the folders the packages install to.
ravodude_pkg_config_file(${package_dir}/debian /usr)
install(FILES ${package_dir}/debian/ravodude.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT deb_ravodude_dev EXCLUDE_FROM_ALL)

# The control files, one paragraph for each package; tools/release fills in
# the sizes and, for ${shlibs:Depends}, the C library its binaries need.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(ARCHITECTURE amd64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ARCHITECTURE arm64)
else()
  set(ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()
set(INSTALLED_SIZE @INSTALLED_SIZE@)
configure_file(${debian_dir}/control.in ${package_dir}/control @ONLY)
