# SPDX-License-Identifier: MIT
# Run by cmake --install: installs the Python package kovra where the
# interpreter of the build (KOVRA_PYTHON) looks for packages under the prefix
# installed to, or in KOVRA_PYTHON_INSTALL_DIR when that is set, with the
# module _installed.py that names the installed library relative to the
# package. The KOVRA_PYTHON_* variables come from the build.
cmake_policy(VERSION 3.25)
set(kovra_dir "${KOVRA_PYTHON_INSTALL_DIR}")
if(kovra_dir STREQUAL "")
  execute_process(COMMAND "${KOVRA_PYTHON}" "${KOVRA_PYTHON_DIR_SCRIPT}" "${CMAKE_INSTALL_PREFIX}"
    OUTPUT_VARIABLE kovra_dir RESULT_VARIABLE kovra_result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT kovra_result EQUAL 0 OR kovra_dir STREQUAL "")
    message(FATAL_ERROR "${KOVRA_PYTHON} cannot say where it looks for packages under "
      "${CMAKE_INSTALL_PREFIX}; set -DKOVRA_PYTHON_INSTALL_DIR=DIR")
  endif()
endif()
cmake_path(ABSOLUTE_PATH kovra_dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
  OUTPUT_VARIABLE kovra_package)
string(REGEX REPLACE "/$" "" kovra_package "${kovra_package}/kovra")
cmake_path(ABSOLUTE_PATH KOVRA_PYTHON_LIBRARY_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
  OUTPUT_VARIABLE kovra_library_dir)
file(RELATIVE_PATH kovra_library_path "${kovra_package}" "${kovra_library_dir}")
string(REGEX REPLACE "/$" "" kovra_library_path "${kovra_library_path}")
if(kovra_library_path STREQUAL "")
  set(kovra_library_path ".")
endif()
file(WRITE "${KOVRA_PYTHON_LOCATION_FILE}"
"\"\"\"Written by cmake --install: the library of this installation, relative to the package.\"\"\"

LIBRARY = \"${kovra_library_path}/${KOVRA_PYTHON_LIBRARY_FILE}\"
")
file(INSTALL DESTINATION "${kovra_package}" TYPE FILE
  FILES ${KOVRA_PYTHON_SOURCES} "${KOVRA_PYTHON_LOCATION_FILE}")
