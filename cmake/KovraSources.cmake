# SPDX-License-Identifier: MIT
# The internal sources: every .cpp of the library directories. A file ending in
# _posix.cpp or _win32.cpp is a platform backend and is built only on its host;
# the audio decoder has a backend over libsndfile (_sndfile.cpp) and one for
# builds without it (_none.cpp), chosen by KOVRA_WITH_SNDFILE.
#
# The support libraries (errors, notify, codepage, containers, text, platform,
# basic file IO) are listed apart from the library frame (kovra, kovra/cue):
# they also make libkovra_vorrel.a, with which callers build IO handles and
# pools of their own.

set(KOVRA_SUPPORT_DIRECTORIES
  support/tesk support/wisket support/glent support/mossel support/yarrel
  support/sklint support/trevan support/fennic support/vorrel)
set(KOVRA_FRAME_DIRECTORIES kovra kovra/cue)
set(KOVRA_LIBRARY_DIRECTORIES ${KOVRA_SUPPORT_DIRECTORIES} ${KOVRA_FRAME_DIRECTORIES})

function(kovra_collect_sources result)
  set(collected)
  foreach(directory IN LISTS ARGN)
    file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${directory}/*.cpp")
    list(APPEND collected ${sources})
  endforeach()
  if(WIN32)
    list(FILTER collected EXCLUDE REGEX "_posix\\.cpp$")
  else()
    list(FILTER collected EXCLUDE REGEX "_win32\\.cpp$")
  endif()
  if(KOVRA_WITH_SNDFILE)
    list(FILTER collected EXCLUDE REGEX "_decoder_none\\.cpp$")
  else()
    list(FILTER collected EXCLUDE REGEX "_decoder_sndfile\\.cpp$")
  endif()
  if(NOT KOVRA_X86_PATHS)
    list(FILTER collected EXCLUDE REGEX "_x86_[a-z0-9]+\\.cpp$")
  endif()
  set(${result} ${collected} PARENT_SCOPE)
endfunction()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT WIN32)
  set(KOVRA_X86_PATHS ON)
else()
  set(KOVRA_X86_PATHS OFF)
endif()
set(KOVRA_X86_FLAGS_sse2 "")
set(KOVRA_X86_FLAGS_clmul -msse2 -mpclmul)
set(KOVRA_X86_FLAGS_avx2 -mavx2)

kovra_collect_sources(KOVRA_SUPPORT_SOURCES ${KOVRA_SUPPORT_DIRECTORIES})
kovra_collect_sources(KOVRA_FRAME_SOURCES ${KOVRA_FRAME_DIRECTORIES})
set(KOVRA_INTERNAL_SOURCES ${KOVRA_SUPPORT_SOURCES} ${KOVRA_FRAME_SOURCES})

foreach(source IN LISTS KOVRA_INTERNAL_SOURCES)
  if(source MATCHES "_x86_([a-z0-9]+)\\.cpp$")
    set_source_files_properties(${source} PROPERTIES COMPILE_OPTIONS "${KOVRA_X86_FLAGS_${CMAKE_MATCH_1}}")
  endif()
endforeach()
