# quorvo_module(<name> [SHARED] [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...])
#
# One module per folder: public headers in include/, sources in src/, unit
# tests in tests/. Sources are globbed, so adding a file needs no edit here.
# Tests become <name>_tests, discovered by CTest, with the project's test main
# (throwing fatal handler, captured console) unless the module is the one that
# provides it.
function(quorvo_module name)
  cmake_parse_arguments(M "SHARED" "" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(_srcs)
    if(M_SHARED)
      add_library(${name} SHARED ${_srcs})
    else()
      add_library(${name} STATIC ${_srcs})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${M_DEPS})
  endif()

  if(QUORVO_BUILD_TESTS)
    file(GLOB_RECURSE _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    if(_tests)
      add_executable(${name}_tests ${_tests})
      target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                                       ${CMAKE_CURRENT_SOURCE_DIR}/src)
      target_link_libraries(${name}_tests PRIVATE ${name} ${M_TEST_DEPS}
                            PlatformTestMain GTest::gmock)
      # CTest names are the test names as Google Test lists them, without
      # the printed parameter value.
      gtest_discover_tests(${name}_tests DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                           PROPERTIES ENVIRONMENT "QUORVO_TEST=1")
    endif()
  endif()
endfunction()

# quorvo_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program.
function(quorvo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark_main)
endfunction()
