# Every external dependency, found once for the whole build.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
find_package(ALSA REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libswresample libavutil)
pkg_check_modules(MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
# The command-line encoder's ID3v2 tags and loudness measure.
pkg_check_modules(TAGLIB REQUIRED IMPORTED_TARGET taglib)
pkg_check_modules(EBUR128 REQUIRED IMPORTED_TARGET libebur128)

# Debian ships lame.pc; older systems only have the header and the library.
pkg_check_modules(LAME IMPORTED_TARGET lame)
if(LAME_FOUND)
  add_library(velmora_lame INTERFACE)
  target_link_libraries(velmora_lame INTERFACE PkgConfig::LAME)
else()
  find_path(LAME_INCLUDE_DIR lame/lame.h REQUIRED)
  find_library(LAME_LIBRARY mp3lame REQUIRED)
  add_library(velmora_lame INTERFACE)
  target_include_directories(velmora_lame INTERFACE ${LAME_INCLUDE_DIR})
  target_link_libraries(velmora_lame INTERFACE ${LAME_LIBRARY})
endif()
add_library(Velmora::lame ALIAS velmora_lame)

if(VELMORA_TESTS)
  find_package(GTest REQUIRED)
endif()
