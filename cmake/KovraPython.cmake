# SPDX-License-Identifier: MIT
# The Python package kovra (python/kovra, ctypes over the shared library) is
# installed into the prefix's site-packages, with a small module that tells
# it where the installed library lies relative to itself.
find_package(Python3 COMPONENTS Interpreter)

file(STRINGS "${PROJECT_SOURCE_DIR}/python/kovra/__init__.py" kovra_python_version
  REGEX "^__version__ = ")
if(NOT kovra_python_version STREQUAL "__version__ = \"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "python/kovra/__init__.py says ${kovra_python_version}; the project is ${PROJECT_VERSION}")
endif()

if(NOT Python3_Interpreter_FOUND)
  message(STATUS "No Python 3 interpreter: the Python package kovra is not installed")
  return()
endif()

set(KOVRA_PYTHON_INSTALL_DIR
  "${CMAKE_INSTALL_LIBDIR}/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/site-packages"
  CACHE STRING "Where the Python package kovra is installed (relative: under the prefix)")

# The library's place seen from the installed package, prefix-independent
# when both directories lie under the prefix.
if(WIN32)
  set(kovra_python_library_dir "${CMAKE_INSTALL_BINDIR}")
else()
  set(kovra_python_library_dir "${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${KOVRA_PYTHON_INSTALL_DIR}" OR IS_ABSOLUTE "${kovra_python_library_dir}")
  cmake_path(ABSOLUTE_PATH KOVRA_PYTHON_INSTALL_DIR BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
    OUTPUT_VARIABLE kovra_python_from)
  cmake_path(ABSOLUTE_PATH kovra_python_library_dir BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}"
    OUTPUT_VARIABLE kovra_python_to)
else()
  set(kovra_python_from "/prefix/${KOVRA_PYTHON_INSTALL_DIR}")
  set(kovra_python_to "/prefix/${kovra_python_library_dir}")
endif()
file(RELATIVE_PATH kovra_python_library_path "${kovra_python_from}/kovra" "${kovra_python_to}")
string(REGEX REPLACE "/$" "" kovra_python_library_path "${kovra_python_library_path}")
if(kovra_python_library_path STREQUAL "")
  set(kovra_python_library_path ".")
endif()
# A DLL has no SONAME (and both branches of $<IF> are evaluated).
if(WIN32)
  set(kovra_python_library_file "$<TARGET_FILE_NAME:kovra>")
else()
  set(kovra_python_library_file "$<TARGET_SONAME_FILE_NAME:kovra>")
endif()
file(GENERATE OUTPUT "${PROJECT_BINARY_DIR}/python/kovra/_installed.py" CONTENT
"\"\"\"Written by cmake --install: the library of this installation, relative to the package.\"\"\"

LIBRARY = \"${kovra_python_library_path}/${kovra_python_library_file}\"
")

file(GLOB kovra_python_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/python/kovra/*.py")
install(FILES ${kovra_python_sources} "${PROJECT_SOURCE_DIR}/python/kovra/py.typed"
  "${PROJECT_BINARY_DIR}/python/kovra/_installed.py"
  DESTINATION "${KOVRA_PYTHON_INSTALL_DIR}/kovra")
