# SPDX-License-Identifier: MIT
# Run by cmake --install after the tool is installed: gives the installed
# tool its RUNPATH for the prefix of this installation. When the library's
# directory is one that the loader searches by itself, the tool has none;
# otherwise it is the path from the tool to the library, relative to the tool
# ($ORIGIN/../lib), written over the build tree's $ORIGIN entries.
# KOVRA_TOOL_BINDIR, KOVRA_TOOL_LIBDIR, KOVRA_TOOL_BUILD_RPATH,
# KOVRA_TOOL_INSTALL_RPATH and KOVRA_SYSTEM_LIBRARY_DIRS come from the build.
cmake_policy(VERSION 3.25)
cmake_path(ABSOLUTE_PATH KOVRA_TOOL_BINDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
  OUTPUT_VARIABLE kovra_bindir)
cmake_path(ABSOLUTE_PATH KOVRA_TOOL_LIBDIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
  OUTPUT_VARIABLE kovra_libdir)
string(REGEX REPLACE "(.)/$" "\\1" kovra_libdir "${kovra_libdir}")
set(kovra_tool "$ENV{DESTDIR}${kovra_bindir}/kovra")
if(kovra_libdir IN_LIST KOVRA_SYSTEM_LIBRARY_DIRS)
  file(RPATH_REMOVE FILE "${kovra_tool}")
else()
  file(RPATH_CHANGE FILE "${kovra_tool}" OLD_RPATH "${KOVRA_TOOL_BUILD_RPATH}"
    NEW_RPATH "${KOVRA_TOOL_INSTALL_RPATH}")
endif()
