# SPDX-License-Identifier: MIT
# The cue sheet scanner and grammar, generated at build time into the
# generated directory that is on the include path of the internal objects.

find_package(FLEX 2.6 REQUIRED)
find_package(BISON 3.8 REQUIRED)

set(KOVRA_CUE_GENERATED_DIRECTORY "${PROJECT_BINARY_DIR}/generated/kovra/cue")
file(MAKE_DIRECTORY "${KOVRA_CUE_GENERATED_DIRECTORY}")

bison_target(kovra_cue_grammar
  "${PROJECT_SOURCE_DIR}/kovra/cue/cue_grammar.y"
  "${KOVRA_CUE_GENERATED_DIRECTORY}/cue_grammar.cpp"
  DEFINES_FILE "${KOVRA_CUE_GENERATED_DIRECTORY}/cue_grammar.h"
  COMPILE_FLAGS "-Wall -Werror")
flex_target(kovra_cue_scanner
  "${PROJECT_SOURCE_DIR}/kovra/cue/cue_scanner.l"
  "${KOVRA_CUE_GENERATED_DIRECTORY}/cue_scanner.cpp"
  DEFINES_FILE "${KOVRA_CUE_GENERATED_DIRECTORY}/cue_scanner.h")
add_flex_bison_dependency(kovra_cue_scanner kovra_cue_grammar)

set(KOVRA_CUE_GENERATED_SOURCES ${BISON_kovra_cue_grammar_OUTPUTS} ${FLEX_kovra_cue_scanner_OUTPUTS})
list(FILTER KOVRA_CUE_GENERATED_SOURCES INCLUDE REGEX "\\.cpp$")
list(APPEND KOVRA_FRAME_SOURCES ${KOVRA_CUE_GENERATED_SOURCES})

