# SPDX-License-Identifier: MIT
# Compiler warnings and sanitizers shared by every target of the project.

if(KOVRA_SANITIZE AND KOVRA_THREAD_SANITIZE)
  message(FATAL_ERROR "KOVRA_SANITIZE and KOVRA_THREAD_SANITIZE cannot be combined")
endif()
if(KOVRA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KOVRA_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

function(kovra_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
    $<$<COMPILE_LANGUAGE:CXX>:-Wconversion -Wsign-conversion>)
  if(KOVRA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
