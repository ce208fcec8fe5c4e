# SPDX-License-Identifier: MIT
# What other programs need to build against an installed kovra: a CMake
# package (find_package(kovra) gives the imported targets kovra::kovra, the
# shared library, and kovra::vorrel, the static basic file IO library) and a
# pkg-config file. The headers, the libraries with their SONAME links and the
# tool are installed next to their targets.
include(CMakePackageConfigHelpers)

set_target_properties(kovra_vorrel PROPERTIES EXPORT_NAME vorrel)

set(KOVRA_CMAKE_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/kovra")
install(EXPORT kovraTargets NAMESPACE kovra:: DESTINATION "${KOVRA_CMAKE_INSTALL_DIR}")
configure_package_config_file(cmake/kovraConfig.cmake.in
  "${PROJECT_BINARY_DIR}/kovraConfig.cmake"
  INSTALL_DESTINATION "${KOVRA_CMAKE_INSTALL_DIR}")
write_basic_package_version_file("${PROJECT_BINARY_DIR}/kovraConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/kovraConfig.cmake" "${PROJECT_BINARY_DIR}/kovraConfigVersion.cmake"
  DESTINATION "${KOVRA_CMAKE_INSTALL_DIR}")

# The pkg-config file finds the prefix relative to itself, so an installation
# made with `cmake --install --prefix` somewhere else stays usable.
set(KOVRA_PKGCONFIG_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(KOVRA_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH kovra_pc_to_prefix "/prefix/${KOVRA_PKGCONFIG_INSTALL_DIR}" "/prefix")
  string(REGEX REPLACE "/$" "" kovra_pc_to_prefix "${kovra_pc_to_prefix}")
  set(KOVRA_PC_PREFIX "\${pcfiledir}/${kovra_pc_to_prefix}")
endif()
foreach(kind IN ITEMS LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(KOVRA_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(KOVRA_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(cmake/kovra.pc.in "${PROJECT_BINARY_DIR}/kovra.pc" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/kovra.pc" DESTINATION "${KOVRA_PKGCONFIG_INSTALL_DIR}")
