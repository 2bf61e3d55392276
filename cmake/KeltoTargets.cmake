# Shared helpers so every library folder is declared the same way.

set(KELTO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)

# kelto_library(NAME SOURCES ... DEPS ...): a static library whose headers sit beside its sources.
function(kelto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_compile_options(${name} PRIVATE ${KELTO_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kelto_tests(NAME SOURCES ... DEPS ... [WINDOWS_PENDING TEST...]): one GoogleTest binary
# registered with CTest. WINDOWS_PENDING names tests not yet passing in the Windows build, left out
# of its runs until they are fixed.
function(kelto_tests name)
  if(NOT KELTO_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;WINDOWS_PENDING" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${KELTO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  if(CMAKE_CROSSCOMPILING)
    # Each start under the emulator is slow: the whole binary is one test, run once.
    set(filter "")
    if(WIN32 AND ARG_WINDOWS_PENDING)
      list(JOIN ARG_WINDOWS_PENDING ":" pending)
      set(filter "--gtest_filter=-${pending}")
    endif()
    add_test(NAME ${name} COMMAND ${name} ${filter})
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()

# kelto_fuzzer(NAME SOURCE DEPS ...): a libFuzzer target, built only with KELTO_BUILD_FUZZ and clang.
function(kelto_fuzzer name source)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARGN})
endfunction()
