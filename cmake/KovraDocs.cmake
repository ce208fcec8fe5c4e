# SPDX-License-Identifier: MIT
# The API reference: Doxygen over the public headers, with the README as its
# main page. `cmake --build build --target docs` writes build/docs/html (and
# the XML that scripts/check-docs.py reads); a warning fails the target.
# `cmake --install` installs the HTML when it has been built.
find_package(Doxygen)
find_package(Python3 COMPONENTS Interpreter)

set(KOVRA_DOCS_OUTPUT "${PROJECT_BINARY_DIR}/docs")
if(DOXYGEN_FOUND AND Python3_Interpreter_FOUND)
  # Doxygen splits the filter's command at spaces: paths with spaces break it.
  set(KOVRA_DOCS_FILTER "${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/docs/header_filter.py")
  configure_file(docs/Doxyfile.in "${KOVRA_DOCS_OUTPUT}/Doxyfile" @ONLY)
  file(GLOB kovra_public_headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/include/*.h"
    "${PROJECT_SOURCE_DIR}/include/kovra/*.h")
  add_custom_command(OUTPUT "${KOVRA_DOCS_OUTPUT}/html/index.html"
    COMMAND ${CMAKE_COMMAND} -E rm -rf "${KOVRA_DOCS_OUTPUT}/html" "${KOVRA_DOCS_OUTPUT}/xml"
    COMMAND Doxygen::doxygen "${KOVRA_DOCS_OUTPUT}/Doxyfile"
    DEPENDS ${kovra_public_headers} "${PROJECT_SOURCE_DIR}/README.md"
      "${PROJECT_SOURCE_DIR}/docs/first_program.md" "${PROJECT_SOURCE_DIR}/docs/tasks.md"
      "${PROJECT_SOURCE_DIR}/examples/first_program.c" "${PROJECT_SOURCE_DIR}/examples/first_program.py"
      "${PROJECT_SOURCE_DIR}/docs/header_filter.py" "${KOVRA_DOCS_OUTPUT}/Doxyfile"
    WORKING_DIRECTORY "${KOVRA_DOCS_OUTPUT}"
    COMMENT "Building the API reference with Doxygen"
    VERBATIM)
  add_custom_target(docs DEPENDS "${KOVRA_DOCS_OUTPUT}/html/index.html")
else()
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "The API reference needs doxygen and Python 3 (scripts/install-dependencies.sh installs them)"
    COMMAND ${CMAKE_COMMAND} -E false
    VERBATIM)
endif()

install(DIRECTORY "${KOVRA_DOCS_OUTPUT}/html/" DESTINATION "${CMAKE_INSTALL_DOCDIR}/html" OPTIONAL)
