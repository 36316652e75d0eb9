# Test: the files the generator wrote for a module (its list in the output
# tree) are the outputs the build declares for it.  An undeclared header is
# not waited for and leaves stale objects; a declared one never written
# reruns the generator on every build.
#   cmake -Dlist=GEN/<stem>.files -Ddeclared="a|b|..." -P declared_outputs.cmake
file(STRINGS "${list}" _written)
string(REPLACE "|" ";" _declared "${declared}")
set(_missing ${_written})
list(REMOVE_ITEM _missing ${_declared})
set(_extra ${_declared})
list(REMOVE_ITEM _extra ${_written})
if(_missing OR _extra)
  message(FATAL_ERROR "written but not declared: ${_missing}\n"
                      "declared but not written: ${_extra}")
endif()
