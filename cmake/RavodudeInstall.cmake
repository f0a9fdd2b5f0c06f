# cmake --install: the module, the C header and the Fortran interface, a CMake
# package (find_package(ravodude CONFIG)) and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(RAVODUDE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/ravodude)

install(TARGETS ravodude EXPORT ravodudeTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES include/ravodude.h include/ravodude.f90 DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT ravodudeTargets NAMESPACE ravodude:: DESTINATION ${RAVODUDE_CMAKE_DIR})

configure_package_config_file(cmake/ravodudeConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ravodudeConfig.cmake
  INSTALL_DESTINATION ${RAVODUDE_CMAKE_DIR}
  PATH_VARS CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ravodudeConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ravodudeConfig.cmake ${PROJECT_BINARY_DIR}/ravodudeConfigVersion.cmake
  DESTINATION ${RAVODUDE_CMAKE_DIR})

# Relocatable: the prefix is found from where the .pc file lies.
file(RELATIVE_PATH RAVODUDE_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" RAVODUDE_PC_TO_PREFIX "${RAVODUDE_PC_TO_PREFIX}")
configure_file(cmake/ravodude.pc.in ${PROJECT_BINARY_DIR}/ravodude.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/ravodude.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(TARGET ravodude-eval)
  install(TARGETS ravodude-eval RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Installed, the tool finds the module in the library directory.
  file(RELATIVE_PATH bin_to_lib /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  target_compile_definitions(ravodude-eval PRIVATE RAVODUDE_INSTALLED_MODULE_DIR="${bin_to_lib}")
endif()
