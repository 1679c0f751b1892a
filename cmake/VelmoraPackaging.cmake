# What the project installs beyond the programs: the libraries' versions, their headers
# and pkg-config files, the manual pages and the shell completion. scripts/package.sh
# turns such an install into a Debian package.
#
# The libraries stay in the program folder (<libdir>/velmora), private to the programs:
# the programs open them by their unversioned names, which stay as links to the
# versioned files (libsonabus.so -> libsonabus.so.1 -> libsonabus.so.1.0.0).
include(GNUInstallDirs)

set(VELMORA_LIBRARY_SOVERSION 1)
set(VELMORA_LIBRARY_VERSION ${VELMORA_LIBRARY_SOVERSION}.0.0)
set(VELMORA_LIBRARIES mp3codec sonabus fxrack)
set(VELMORA_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)

foreach(library IN LISTS VELMORA_LIBRARIES)
  set_target_properties(${library} PROPERTIES
    VERSION ${VELMORA_LIBRARY_VERSION} SOVERSION ${VELMORA_LIBRARY_SOVERSION})
endforeach()

install(FILES mp3codec/include/mp3codec.h sonabus/include/sonabus.h fxrack/include/fxrack.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/velmora)

# pkg-config looks in the architecture's own folder first (and cross builds only there).
set(VELMORA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT CMAKE_INSTALL_LIBDIR MATCHES "${CMAKE_LIBRARY_ARCHITECTURE}")
  set(VELMORA_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
endif()

# The pkg-config files are written at install time, so that they name the prefix the
# tree is installed to (cmake --install --prefix) rather than the configured one.
set(VELMORA_LIBRARY_SUMMARY_mp3codec "MP3 encoding job, MP3 player and converter")
set(VELMORA_LIBRARY_SUMMARY_sonabus "WAV utilities, MP3 decoder, effects, playback and recording")
set(VELMORA_LIBRARY_SUMMARY_fxrack "Threaded effects and restoration engine")
foreach(library IN LISTS VELMORA_LIBRARIES)
  install(CODE "
    set(name ${library})
    set(summary \"${VELMORA_LIBRARY_SUMMARY_${library}}\")
    set(version ${PROJECT_VERSION})
    set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
    set(libdir \"\\\${prefix}/${CMAKE_INSTALL_LIBDIR}/velmora\")
    set(includedir \"\\\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}/velmora\")
    set(pc \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${VELMORA_PKGCONFIG_DIR}/${library}.pc\")
    message(STATUS \"Installing: \${pc}\")
    configure_file(${VELMORA_PACKAGING_DIR}/pkgconfig/library.pc.in \"\${pc}\" @ONLY)")
endforeach()

install(FILES ${VELMORA_PACKAGING_DIR}/man/velmora-encode.1 ${VELMORA_PACKAGING_DIR}/man/VELMORA_ENCODER.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${VELMORA_PACKAGING_DIR}/completion/velmora-encode
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

if(VELMORA_TESTS)
  add_subdirectory(${VELMORA_PACKAGING_DIR}/tests ${CMAKE_BINARY_DIR}/packaging/tests)
endif()
