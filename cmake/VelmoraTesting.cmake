# Test helpers shared by every component.
set(VELMORA_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/lsan.supp)
set(VELMORA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "VELMORA_AUDIO=virtual"
  "VELMORA_MP3_VECTORS=${CMAKE_SOURCE_DIR}/../shared/mp3-vectors"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "LSAN_OPTIONS=suppressions=${VELMORA_LSAN_SUPPRESSIONS}:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# velmora_add_gtest(<name> SOURCES ... [LIBS ...] [ENV ...] [TIMEOUT s])
# Builds a GoogleTest executable linked to the test support library and registers it.
function(velmora_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE velmora_testsupport GTest::gtest_main ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${VELMORA_TEST_ENV};${ARG_ENV}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# velmora_add_qttest(<name> SOURCES ... [LIBS ...] [ENV ...] [TIMEOUT s])
# Builds a QtTest executable (offscreen platform) and registers it.
function(velmora_add_qttest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(${name} PRIVATE velmora_testsupport Qt6::Test Qt6::Widgets ${ARG_LIBS})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${VELMORA_TEST_ENV};${ARG_ENV}" TIMEOUT ${ARG_TIMEOUT})
endfunction()
