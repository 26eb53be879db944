# tilt_add_test(NAME SOURCES... LIBS lib...) builds one GoogleTest program and registers it with CTest.
function(tilt_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE TILT_ASSET_DIR="${TILT_ASSET_DIR}"
                             TILT_SOURCE_DIR="${PROJECT_SOURCE_DIR}" TILT_BINARY_DIR="${PROJECT_BINARY_DIR}")
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;MESA_GLES_VERSION_OVERRIDE=3.0;SDL_AUDIODRIVER=dummy")
endfunction()
