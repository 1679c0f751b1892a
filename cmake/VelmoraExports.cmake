# velmora_export_check(<library target> <names file> [ENFORCE] [PENDING <names file>])
# Adds a test that compares the library's exported dynamic symbols with the names
# listed in <names file> (one per line, '#' starts a comment). Without ENFORCE the
# test reports missing names and passes; with it, any missing or extra name fails,
# except that names listed in the PENDING file (families not built yet) may be missing.
function(velmora_export_check target names_file)
  cmake_parse_arguments(ARG "ENFORCE" "PENDING" "" ${ARGN})
  if(NOT VELMORA_TESTS)
    return()
  endif()
  set(enforce 0)
  if(ARG_ENFORCE)
    set(enforce 1)
  endif()
  add_test(NAME ${target}.exports
    COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-exports.sh
            $<TARGET_FILE:${target}> ${names_file} ${enforce} ${ARG_PENDING})
endfunction()

# Links a shared library so that nothing from its static dependencies leaks into its
# dynamic symbol table: only functions marked with the library's export macro remain.
function(velmora_shared_library_hygiene target)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,--no-undefined)
endfunction()
