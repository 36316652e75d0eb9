# One library per source directory (static; shared in sanitizer builds).
# Sources are picked up from the directory itself; each test/*.cpp becomes its
# own test executable so that a slow or crashing test file does not hide the
# others.
#
#   vorn_library(NAME <target> DIR <src dir> [DEPS <targets...>])
function(vorn_library)
  cmake_parse_arguments(VL "" "NAME;DIR" "DEPS" ${ARGN})
  file(GLOB _srcs CONFIGURE_DEPENDS ${VL_DIR}/*.cpp)
  add_library(${VL_NAME} ${VORN_LIBRARY_KIND} ${_srcs})
  target_include_directories(${VL_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/include
                                        PRIVATE ${VL_DIR})
  target_link_libraries(${VL_NAME} PUBLIC ${VL_DEPS})
  if(VORN_BUILD_TESTS AND IS_DIRECTORY ${VL_DIR}/test)
    file(GLOB _tests CONFIGURE_DEPENDS ${VL_DIR}/test/*.cpp)
    foreach(_t ${_tests})
      get_filename_component(_n ${_t} NAME_WE)
      set(_exe ${VL_NAME}_${_n})
      add_executable(${_exe} ${_t})
      target_include_directories(${_exe} PRIVATE ${VL_DIR} ${VL_DIR}/test)
      target_link_libraries(${_exe} PRIVATE ${VL_NAME} GTest::gtest GTest::gtest_main)
      gtest_discover_tests(${_exe} DISCOVERY_TIMEOUT 60
                           PROPERTIES TIMEOUT 300 ENVIRONMENT "TZ=UTC")
    endforeach()
  endif()
endfunction()
