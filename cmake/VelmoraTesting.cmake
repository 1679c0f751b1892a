# Test helpers shared by every component.
set(VELMORA_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/lsan.supp)
set(VELMORA_MP3_VECTORS ${CMAKE_SOURCE_DIR}/testdata/mp3-conformance)
set(VELMORA_TEST_ENV
  "QT_QPA_PLATFORM=offscreen"
  "VELMORA_AUDIO=virtual"
  "VELMORA_MP3_VECTORS=${VELMORA_MP3_VECTORS}"
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0"
  "LSAN_OPTIONS=suppressions=${VELMORA_LSAN_SUPPRESSIONS}:print_suppressions=0"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1")

# Every test runs in a folder of its own inside the build tree, so that a relative path
# in a test resolves there and never beside the checkout.
set(VELMORA_TEST_WORK_ROOT ${CMAKE_BINARY_DIR}/test-work)

# velmora_register_test(<name> <timeout> <env...>)
# Registers a test with the common environment and its own working folder, and stops
# the configuration when a path the test is given lies outside the source or build tree:
# a user's clone has nothing beside it.
function(velmora_register_test name timeout)
  set(env "${VELMORA_TEST_ENV};${ARGN}")
  foreach(entry IN LISTS env)
    if(entry MATCHES "^[A-Za-z_][A-Za-z0-9_]*=(/.*)$")
      velmora_require_inside_tree("${CMAKE_MATCH_1}" "test ${name}: ${entry}")
    endif()
  endforeach()
  file(MAKE_DIRECTORY ${VELMORA_TEST_WORK_ROOT}/${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${env}" TIMEOUT ${timeout}
    WORKING_DIRECTORY ${VELMORA_TEST_WORK_ROOT}/${name})
endfunction()

# velmora_require_inside_tree(<path> <what>): fails the configuration unless <path>
# (after resolving "..") is inside the source or the build tree.
function(velmora_require_inside_tree path what)
  get_filename_component(real "${path}" REALPATH)
  get_filename_component(src "${CMAKE_SOURCE_DIR}" REALPATH)
  get_filename_component(bin "${CMAKE_BINARY_DIR}" REALPATH)
  cmake_path(IS_PREFIX src "${real}" NORMALIZE in_src)
  cmake_path(IS_PREFIX bin "${real}" NORMALIZE in_bin)
  if(NOT in_src AND NOT in_bin)
    message(FATAL_ERROR "${what}: ${path} lies outside the repository and the build tree")
  endif()
endfunction()

# velmora_compile_test_sources_quickly(<sources...>)
# In the sanitizer build the tests' own sources are compiled without optimisation: they
# make up two thirds of the build's compile time at -O2, and what they check runs in the
# libraries, which keep their optimisation. Sources outside a tests folder (library
# kernels built into a test) keep the build's flags.
function(velmora_compile_test_sources_quickly)
  if(NOT VELMORA_SANITIZE)
    return()
  endif()
  foreach(source IN LISTS ARGN)
    get_filename_component(path "${source}" ABSOLUTE)
    if(path MATCHES "/tests/")
      set_property(SOURCE "${source}" APPEND PROPERTY COMPILE_OPTIONS -O0)
    endif()
  endforeach()
endfunction()

# velmora_add_gtest(<name> SOURCES ... [LIBS ...] [ENV ...] [TIMEOUT s])
# Builds a GoogleTest executable linked to the test support library and registers it.
function(velmora_add_gtest name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velmora_compile_test_sources_quickly(${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE velmora_testsupport GTest::gtest_main ${ARG_LIBS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  velmora_register_test(${name} ${ARG_TIMEOUT} ${ARG_ENV})
endfunction()

# velmora_add_qttest(<name> SOURCES ... [LIBS ...] [ENV ...] [TIMEOUT s])
# Builds a QtTest executable (offscreen platform) and registers it.
# With GUILESS the test links Qt Test and Qt Core only (a core test needs no widget).
function(velmora_add_qttest name)
  cmake_parse_arguments(ARG "GUILESS" "TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  velmora_compile_test_sources_quickly(${ARG_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON AUTORCC ON
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(ARG_GUILESS)
    target_link_libraries(${name} PRIVATE velmora_testsupport Qt6::Test ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE velmora_testsupport Qt6::Test Qt6::Widgets ${ARG_LIBS})
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 600)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  velmora_register_test(${name} ${ARG_TIMEOUT} ${ARG_ENV})
endfunction()
