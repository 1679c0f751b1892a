# Fails when a file of the application's core includes anything beyond Qt Core: a widget
# or GUI header (<QDialog>, <QtWidgets/...>, <QPixmap>) or a header of the gui layer
# ("gui/..."). Run at configuration (include()) and as a script by a test:
#   cmake -DCORE_DIR=<folder> -DQT_CORE_INCLUDE_DIR=<.../QtCore> -P CheckCoreIncludes.cmake
function(velmora_check_core_includes core_dir qt_core_dir)
  file(GLOB_RECURSE files "${core_dir}/*.h" "${core_dir}/*.cpp")
  set(offences "")
  foreach(file IN LISTS files)
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
      if(line MATCHES "#[ \t]*include[ \t]*\"gui/")
        list(APPEND offences "${file}: ${line}")
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Qt[A-Za-z]+)/")
        if(NOT CMAKE_MATCH_1 STREQUAL "QtCore")
          list(APPEND offences "${file}: ${line}")
        endif()
      elseif(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z0-9_]*)>")
        # A Qt class header counts only when Qt Core has it.
        if(NOT EXISTS "${qt_core_dir}/${CMAKE_MATCH_1}")
          list(APPEND offences "${file}: ${line}")
        endif()
      endif()
    endforeach()
  endforeach()
  if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR "The application core may use Qt Core only; these includes reach "
                        "beyond it:\n  ${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND CORE_DIR)
  velmora_check_core_includes("${CORE_DIR}" "${QT_CORE_INCLUDE_DIR}")
endif()
