# cmake --install: the module, the C header and the Fortran interface, a CMake
# package (find_package(ravodude CONFIG)) and a pkg-config file. Each file
# belongs to the component of the Debian package that holds it
# (tools/release): module (the module and ravodude-eval, with its manual
# page), development (the header, the Fortran interface and the CMake
# package; the relocatable pkg-config file is pkgconfig, since the Debian
# package has one of its own) and python (python/CMakeLists.txt).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RAVODUDE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ravodude)

install(TARGETS ravodude EXPORT ravodudeTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT module
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT module
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/ravodude.h include/ravodude.f90 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)
install(EXPORT ravodudeTargets NAMESPACE ravodude:: DESTINATION ${RAVODUDE_CMAKE_DIR}
  COMPONENT development)

configure_package_config_file(cmake/ravodudeConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ravodudeConfig.cmake
  INSTALL_DESTINATION ${RAVODUDE_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ravodudeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ravodudeConfig.cmake ${PROJECT_BINARY_DIR}/ravodudeConfigVersion.cmake
  DESTINATION ${RAVODUDE_CMAKE_DIR} COMPONENT development)

# The pkg-config file, ravodude.pc in the folder given, for an installation
# under the prefix given.
function(ravodude_pkg_config_file folder prefix)
  set(RAVODUDE_PC_PREFIX ${prefix})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/ravodude.pc.in ${folder}/ravodude.pc @ONLY)
endfunction()
# Relocatable: the prefix is found from where the .pc file lies.
file(RELATIVE_PATH pc_to_prefix /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" pc_to_prefix "${pc_to_prefix}")
ravodude_pkg_config_file(${PROJECT_BINARY_DIR} "\${pcfiledir}/${pc_to_prefix}")
install(FILES ${PROJECT_BINARY_DIR}/ravodude.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT pkgconfig)

if(TARGET ravodude-eval)
  install(TARGETS ravodude-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT module)
  # Installed, the tool finds the module in the library directory.
  file(RELATIVE_PATH bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  target_compile_definitions(ravodude-eval PRIVATE RAVODUDE_INSTALLED_MODULE_DIR="${bin_to_lib}")
endif()
