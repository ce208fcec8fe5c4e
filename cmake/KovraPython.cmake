# SPDX-License-Identifier: MIT
# The Python package kovra (python/kovra, ctypes over the shared library) is
# installed where the interpreter looks for packages under the prefix, with a
# small module that tells it where the installed library lies relative to
# itself.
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

# Where the package goes is asked of the interpreter at installation, for the
# prefix installed to: the directory of its search path under that prefix
# (Debian's dist-packages), or its own layout for a prefix that it does not
# search. A cross build's interpreter is not the target's: there the package
# goes where Python's own layout puts it.
set(kovra_python_default_dir "")
if(CMAKE_CROSSCOMPILING)
  set(kovra_python_default_dir
    "${CMAKE_INSTALL_LIBDIR}/python${Python3_VERSION_MAJOR}.${Python3_VERSION_MINOR}/site-packages")
endif()
set(KOVRA_PYTHON_INSTALL_DIR "${kovra_python_default_dir}" CACHE STRING
  "Where the Python package kovra is installed (relative: under the prefix; empty: where ${Python3_EXECUTABLE} searches the prefix)")

# The library's place, which the installed package finds relative to itself.
if(WIN32)
  set(kovra_python_library_dir "${CMAKE_INSTALL_BINDIR}")
  # A DLL has no SONAME.
  set(kovra_python_library_file "$<TARGET_FILE_NAME:kovra>")
else()
  set(kovra_python_library_dir "${CMAKE_INSTALL_LIBDIR}")
  set(kovra_python_library_file "$<TARGET_SONAME_FILE_NAME:kovra>")
endif()

file(GLOB kovra_python_sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/python/kovra/*.py")
list(APPEND kovra_python_sources "${PROJECT_SOURCE_DIR}/python/kovra/py.typed")
install(CODE "set(KOVRA_PYTHON [[${Python3_EXECUTABLE}]])
set(KOVRA_PYTHON_DIR_SCRIPT [[${PROJECT_SOURCE_DIR}/cmake/python_install_dir.py]])
set(KOVRA_PYTHON_INSTALL_DIR [[${KOVRA_PYTHON_INSTALL_DIR}]])
set(KOVRA_PYTHON_SOURCES [[${kovra_python_sources}]])
set(KOVRA_PYTHON_LOCATION_FILE [[${PROJECT_BINARY_DIR}/python/kovra/_installed.py]])
set(KOVRA_PYTHON_LIBRARY_DIR [[${kovra_python_library_dir}]])
set(KOVRA_PYTHON_LIBRARY_FILE [[${kovra_python_library_file}]])")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/KovraInstallPython.cmake")
