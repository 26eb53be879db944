# Every test program starts from one precompiled header of GoogleTest and the standard library,
# made once per build (ccache reuses objects built with it when its sloppiness allows, as ./run sets).
set(TILT_TEST_PCH_SOURCE ${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp)

# tilt_add_test(NAME SOURCES... LIBS lib...) builds one GoogleTest program and registers it with CTest.
function(tilt_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET tilt_test_pch)
    add_library(tilt_test_pch OBJECT ${TILT_TEST_PCH_SOURCE})
    target_link_libraries(tilt_test_pch PRIVATE GTest::gtest)
    # SDL's flags define _REENTRANT in most programs; the header is only used where all agree.
    target_compile_definitions(tilt_test_pch PRIVATE _REENTRANT)
    target_precompile_headers(tilt_test_pch PRIVATE
      <gtest/gtest.h> <algorithm> <cmath> <filesystem> <fstream> <functional> <map> <memory>
      <optional> <sstream> <string> <vector>)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_precompile_headers(${name} REUSE_FROM tilt_test_pch)
  # With the precompiled header, GCC 12 at -O2 takes some std::string concatenations of the
  # tests' path constants for overflows (a known false alarm); the sanitizer build checks them
  # for real.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-array-bounds -Wno-stringop-overflow)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE _REENTRANT TILT_ASSET_DIR="${TILT_ASSET_DIR}"
                             TILT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TILT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;MESA_GLES_VERSION_OVERRIDE=3.0;SDL_AUDIODRIVER=dummy")
endfunction()
