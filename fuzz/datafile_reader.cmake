# SPDX-License-Identifier: MIT
# The tool's datafile reader (verify --dat) and the match behind it, built
# into a target of its own: the fuzz target and its corpus replay. The tool's
# sources come along without its main (the match hashes the cue sheet as
# verify does); expat, libarchive and libcrypto are loaded at run time by
# the names of the files that their development links point to, as the tool
# loads them.
find_package(EXPAT REQUIRED)
find_package(LibArchive REQUIRED)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)

function(kovra_library_file_name variable path)
  get_filename_component(real "${path}" REALPATH)
  get_filename_component(name "${real}" NAME)
  set(${variable} "${name}" PARENT_SCOPE)
endfunction()

function(kovra_add_datafile_reader target)
  kovra_library_file_name(expat_library "${EXPAT_LIBRARY}")
  list(GET LibArchive_LIBRARIES 0 archive_path)
  kovra_library_file_name(archive_library "${archive_path}")
  kovra_library_file_name(crypto_library "${OPENSSL_CRYPTO_LIBRARY}")
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/cli/*.cpp")
  list(FILTER sources EXCLUDE REGEX "(_win32|/main|/flac_encoder_sndfile)\\.cpp$")
  target_sources(${target} PRIVATE ${sources})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cli ${EXPAT_INCLUDE_DIRS}
                             ${LibArchive_INCLUDE_DIRS} ${OPENSSL_INCLUDE_DIR})
  target_compile_definitions(${target} PRIVATE KOVRA_TOOL_VERSION="${PROJECT_VERSION}"
                             KOVRA_TOOL_DATAFILES=1 KOVRA_TOOL_EXPAT_LIBRARY="${expat_library}"
                             KOVRA_TOOL_ARCHIVE_LIBRARY="${archive_library}"
                             KOVRA_TOOL_CRYPTO_LIBRARY="${crypto_library}")
  target_link_libraries(${target} PRIVATE ZLIB::ZLIB ${CMAKE_DL_LIBS})
endfunction()
