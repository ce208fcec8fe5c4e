# SPDX-License-Identifier: MIT
# The tool's datafile reader (verify --dat) and the match behind it, built
# into a target of its own: the fuzz target and its corpus replay. expat and
# libarchive are loaded at run time by the names of the files that their
# development links point to, as the tool loads them; the ZIP reader is
# linked in though no input reaches it.
find_package(EXPAT REQUIRED)
find_package(LibArchive REQUIRED)

function(kovra_add_datafile_reader target)
  get_filename_component(expat_library "${EXPAT_LIBRARY}" REALPATH)
  get_filename_component(expat_library "${expat_library}" NAME)
  list(GET LibArchive_LIBRARIES 0 archive_library)
  get_filename_component(archive_library "${archive_library}" REALPATH)
  get_filename_component(archive_library "${archive_library}" NAME)
  foreach(source datafile_xml datafile_archive datafile_libraries datafile_match datafile_report
                 json_writer text platform_posix)
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cli/${source}.cpp)
  endforeach()
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cli ${EXPAT_INCLUDE_DIRS}
                             ${LibArchive_INCLUDE_DIRS})
  target_compile_definitions(${target} PRIVATE KOVRA_TOOL_EXPAT_LIBRARY="${expat_library}"
                             KOVRA_TOOL_ARCHIVE_LIBRARY="${archive_library}")
  target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
endfunction()
