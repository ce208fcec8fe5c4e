# The internal sources: every .cpp of the library directories. A file ending in
# _posix.cpp or _win32.cpp is a platform backend and is built only on its host.

set(KOVRA_LIBRARY_DIRECTORIES tesk wisket glent mossel yarrel sklint trevan fennic vorrel kovra kovra/cue)

set(KOVRA_INTERNAL_SOURCES)
foreach(directory IN LISTS KOVRA_LIBRARY_DIRECTORIES)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${directory}/*.cpp")
  list(APPEND KOVRA_INTERNAL_SOURCES ${sources})
endforeach()

if(WIN32)
  list(FILTER KOVRA_INTERNAL_SOURCES EXCLUDE REGEX "_posix\\.cpp$")
else()
  list(FILTER KOVRA_INTERNAL_SOURCES EXCLUDE REGEX "_win32\\.cpp$")
endif()
