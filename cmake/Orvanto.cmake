# Shared build settings and small helpers for the folder libraries, tests and benchmarks.

function(orvanto_target_defaults target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wcast-qual -Wformat=2 -Wimplicit-fallthrough)
  if(ORVANTO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(ORVANTO_SANITIZE)
  string(REPLACE ";" "," _orvanto_san "${ORVANTO_SANITIZE}")
  add_compile_options(-fsanitize=${_orvanto_san} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${_orvanto_san})
endif()

# orvanto_library(NAME SOURCES ... [DEPS ...]) : a plain static library of one folder.
function(orvanto_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  orvanto_target_defaults(${name})
endfunction()

# orvanto_test(NAME SOURCES ... [DEPS ...]) : one GoogleTest binary, its cases registered with CTest.
function(orvanto_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  orvanto_target_defaults(${name})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "ORVANTO_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp"
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
endfunction()

# orvanto_fuzzer(NAME SOURCES ... [DEPS ...]) : a libFuzzer target, built only with ORVANTO_FUZZ.
function(orvanto_fuzzer name)
  if(NOT ORVANTO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

if(ORVANTO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# orvanto_benchmark(NAME SOURCES ... [DEPS ...]) : a Google Benchmark binary, run by `./run.sh bench`.
function(orvanto_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  orvanto_target_defaults(${name})
  set_property(GLOBAL APPEND PROPERTY ORVANTO_BENCHMARKS ${name})
endfunction()
