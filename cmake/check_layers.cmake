# Checks that the include graph follows the libraries' dependencies:
#   cmake -DSOURCE_DIR=<tree> -P cmake/check_layers.cmake
# Each rule names directories and the includes their files must not use (a
# library above them, or another library's private directory).  No build file
# reaches into another library's test directory: shared test code is a
# test-support target, which names its own directory.
set(_rules
  "src/util/sequtil include/util/sequtil|<objects/ <serial/ <objmgr/"
  "src/algo/tovin/tovininput include/algo/tovin/tovininput|<algo/tovin/format/"
)
# Directories whose files must not include the private headers (those in
# the source directory itself) of the libraries named after the bar.
set(_private_rules
  "src/algo/tovin/tovininput include/algo/tovin/tovininput|src/algo/tovin/api src/algo/tovin/format"
)
foreach(_rule ${_private_rules})
  string(REPLACE "|" ";" _parts "${_rule}")
  list(GET _parts 1 _private)
  separate_arguments(_private)
  set(_banned)
  foreach(_p ${_private})
    file(GLOB _heads RELATIVE ${SOURCE_DIR}/${_p} ${SOURCE_DIR}/${_p}/*.hpp)
    foreach(_h ${_heads})
      list(APPEND _banned "<${_h}>" "\"${_h}\"")
    endforeach()
  endforeach()
  list(GET _parts 0 _dirs)
  string(REPLACE ";" " " _banned "${_banned}")
  list(APPEND _rules "${_dirs}|${_banned}")
endforeach()

set(_faults)
foreach(_rule ${_rules})
  string(REPLACE "|" ";" _parts "${_rule}")
  list(GET _parts 0 _dirs)
  list(GET _parts 1 _banned)
  separate_arguments(_dirs)
  separate_arguments(_banned)
  foreach(_d ${_dirs})
    file(GLOB_RECURSE _files ${SOURCE_DIR}/${_d}/*.cpp ${SOURCE_DIR}/${_d}/*.hpp)
    foreach(_f ${_files})
      file(STRINGS ${_f} _includes REGEX "^#include ")
      foreach(_i ${_includes})
        foreach(_b ${_banned})
          string(FIND "${_i}" "${_b}" _at)
          if(_at GREATER -1)
            file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_f})
            list(APPEND _faults "${_rel}: ${_i}")
          endif()
        endforeach()
      endforeach()
    endforeach()
  endforeach()
endforeach()

file(GLOB_RECURSE _lists ${SOURCE_DIR}/src/CMakeLists.txt ${SOURCE_DIR}/src/*/CMakeLists.txt
     ${SOURCE_DIR}/fuzz/CMakeLists.txt ${SOURCE_DIR}/bench/CMakeLists.txt)
foreach(_f ${_lists})
  file(STRINGS ${_f} _lines REGEX "PROJECT_SOURCE_DIR}/src/[^ )]*/test([/ )]|$)")
  foreach(_l ${_lines})
    file(RELATIVE_PATH _rel ${SOURCE_DIR} ${_f})
    list(APPEND _faults "${_rel}: ${_l}")
  endforeach()
endforeach()

if(_faults)
  string(REPLACE ";" "\n  " _text "${_faults}")
  message(FATAL_ERROR "includes across the library layers:\n  ${_text}")
endif()
