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
  if(_srcs AND M_SHARED)
    quorvo_framework_library(${name} SOURCES ${_srcs} DEPS ${M_DEPS} PRIVATE_DEPS ${M_PRIVATE_DEPS})
  elseif(_srcs)
    if(QUORVO_SHARED_MODULES AND NOT "${M_DEPS}" MATCHES "GTest::")
      # A library that links GoogleTest (the test environment) stays static:
      # GoogleTest is a static library, and a shared copy of it beside the
      # one each test binary links would hold a second test registry.
      add_library(${name} SHARED ${_srcs})
      quorvo_shared_like_static(${name})
    else()
      add_library(${name} STATIC ${_srcs})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${M_DEPS} PRIVATE ${M_PRIVATE_DEPS})
    quorvo_unity_library(${name})
    quorvo_use_precompiled_headers(${name} QuorvoPchLibrary)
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
      quorvo_add_gtest(${name}_tests SOURCES ${_tests})
    endif()
  endif()
endfunction()

# quorvo_framework_library(<name> SOURCES ... DEPS ... PRIVATE_DEPS ...): a
# framework, a shared library that holds its own code only. The libraries it
# builds on are linked by whoever links it (the program, a test), and the
# framework takes their functions and objects from there at load time: it
# holds no copy of the platform's static libraries, so each singleton of the
# platform stays one object, and the dynamic loader binds an eighth of the
# frameworks' symbols it bound when each held its copy (2,900 of 22,800).
# The sources compile in an object library that has every dependency's
# usage requirements; the shared library links only the shared ones, by
# file, so that no static library comes into its link through them.
function(quorvo_framework_library name)
  cmake_parse_arguments(F "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name}_objects OBJECT ${F_SOURCES})
  set_target_properties(${name}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}_objects PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                             PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name}_objects PUBLIC ${F_DEPS} PRIVATE ${F_PRIVATE_DEPS})
  quorvo_unity_library(${name}_objects)
  quorvo_use_precompiled_headers(${name}_objects QuorvoPchLibrary)
  add_library(${name} SHARED $<TARGET_OBJECTS:${name}_objects>)
  target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
  # The framework's calls to its own functions, and its vtables' entries,
  # bind at link time instead of through a lookup at every start (the
  # configuration framework alone bound 700 of its own symbols at a start).
  # Its objects (a function's static, a singleton) are still looked up, so
  # each stays one object across the program.
  target_link_options(${name} PRIVATE -Wl,-Bsymbolic-functions)
  # Whoever links the framework links what it builds on, what it keeps to
  # itself included (as for a static library), and so has the linker check
  # that every symbol the framework takes is there.
  target_link_libraries(${name} INTERFACE ${F_DEPS})
  foreach(_dep IN LISTS F_PRIVATE_DEPS)
    if(NOT _dep MATCHES "::")
      target_link_libraries(${name} INTERFACE $<LINK_ONLY:${_dep}>)
    endif()
  endforeach()
  foreach(_dep IN LISTS F_DEPS F_PRIVATE_DEPS)
    if(_dep MATCHES "::")
      # A system library (shared, or headers only).
      target_link_libraries(${name} PRIVATE ${_dep})
    else()
      add_dependencies(${name} ${_dep})
      target_link_libraries(${name} PRIVATE
        "$<$<STREQUAL:$<TARGET_PROPERTY:${_dep},TYPE>,SHARED_LIBRARY>:$<TARGET_FILE:${_dep}>>")
    endif()
  endforeach()
endfunction()

# quorvo_shared_like_static(<target>): a library built shared only because of
# QUORVO_SHARED_MODULES compiles exactly as its static form (no
# <target>_EXPORTS definition, which nothing here reads), so that both forms
# share the compiler cache's objects.
function(quorvo_shared_like_static target)
  set_target_properties(${target} PROPERTIES DEFINE_SYMBOL "")
  target_link_options(${target} PRIVATE -Wl,-Bsymbolic-functions)
endfunction()

# quorvo_unity_batches(<target> <size>): replaces the target's C++ sources by
# batch files of <size> sources each, in the order the target lists them.
# CMake's own UNITY_BUILD includes each source by its absolute path, so a
# batch compiled in one checkout never served a clone in another folder from
# the compiler cache (CI's clone is always in another folder). These batches
# include their sources by a path relative to the batch file; the compiler
# then sees only paths under the source root, which ccache's base directory
# makes relative, and a batch of the same sources hits in any checkout. A
# batch file is rewritten only when its text changes. A source marked
# SKIP_UNITY_BUILD_INCLUSION compiles alone, as with CMake's batches.
function(quorvo_unity_batches target size)
  get_target_property(_srcs ${target} SOURCES)
  get_target_property(_srcdir ${target} SOURCE_DIR)
  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}.batches)
  set(_kept)
  set(_batch)
  set(_batches)
  set(_n 0)
  foreach(src IN LISTS _srcs)
    get_source_file_property(_skip ${src} SKIP_UNITY_BUILD_INCLUSION)
    if(NOT src MATCHES "\\.(cpp|cc|cxx)$" OR _skip)
      list(APPEND _kept ${src})
      continue()
    endif()
    get_filename_component(_abs ${src} ABSOLUTE BASE_DIR ${_srcdir})
    file(RELATIVE_PATH _rel ${_dir} ${_abs})
    string(APPEND _batch "#include \"${_rel}\"\n")
    math(EXPR _n "${_n} + 1")
    list(LENGTH _batches _k)
    if(_n EQUAL size)
      file(CONFIGURE OUTPUT ${_dir}/batch_${_k}.cxx CONTENT "${_batch}")
      list(APPEND _batches ${_dir}/batch_${_k}.cxx)
      set(_batch)
      set(_n 0)
    endif()
  endforeach()
  if(_n GREATER 0)
    list(LENGTH _batches _k)
    file(CONFIGURE OUTPUT ${_dir}/batch_${_k}.cxx CONTENT "${_batch}")
    list(APPEND _batches ${_dir}/batch_${_k}.cxx)
  endif()
  set_property(TARGET ${target} PROPERTY SOURCES ${_kept} ${_batches})
endfunction()

# quorvo_path_definitions(<target> <NAME> <path> [<NAME> <path>]...): in the
# target's C++ sources each NAME expands to a call that returns its path (an
# absolute path of the checkout or the build folder; generator expressions
# allowed) as a C string. The paths live in one small generated source of the
# target instead of on every compile's command line, so that no compile
# depends on the checkout's folder and the compiler cache serves a clone in
# another folder (CI's) from a session's build.
function(quorvo_path_definitions target)
  set(_decl "#pragma once\n")
  set(_def "")
  set(_args ${ARGN})
  while(_args)
    list(POP_FRONT _args _name _value)
    string(APPEND _decl "extern \"C\" const char* quorvo_path_${_name}();\n")
    string(APPEND _def "extern \"C\" const char* quorvo_path_${_name}() { return \"${_value}\"; }\n")
    target_compile_definitions(${target} PRIVATE "${_name}=quorvo_path_${_name}()")
  endwhile()
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${target}.paths)
  file(CONFIGURE OUTPUT ${_base}.h CONTENT "${_decl}")
  file(GENERATE OUTPUT ${_base}.cpp CONTENT "${_def}")
  # The source holds the checkout's paths, so it is compiled anew in every
  # folder: as an object library of its own it compiles without the
  # target's precompiled header (loading that took a second or two for a
  # file of a few lines, 40 times in a clone's otherwise cached build).
  add_library(${target}_paths OBJECT ${_base}.cpp)
  set_target_properties(${target}_paths PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_sources(${target} PRIVATE $<TARGET_OBJECTS:${target}_paths>)
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${_base}.h>")
endfunction()

# quorvo_unity_library(<target>): compiles a library of two or more sources in
# unity batches of QUORVO_UNITY_LIB_BATCH sources (QUORVO_UNITY_LIBS). Half of
# a library source's compile was parsing the standard headers and the
# foundation's coding templates, and instantiating the same templates again;
# a batch does that once. Measured one compile at a time, no compiler cache,
# CPU seconds: Brasko's 19 sources, sanitizer build 47 one by one, 23 in
# batches of 8; release build 45 and 14. The foundation's 56 sources,
# sanitizer build: 265 one by one, 104 in batches of 8, 102 in batches of
# 16, so 8 keeps nearly all the gain with twice the batches to spread over
# the cores. The sources of one module keep their file-local helpers
# (anonymous namespaces, static functions, namespace aliases, macros) under
# distinct names, since a batch shares one translation unit: an alias such as
# `namespace ui = platform::ui` in one file changes what `ui::` means in the
# files and headers after it (app sources call that one `pui`). A source
# that cannot share a batch says why next to its SKIP_UNITY_BUILD_INCLUSION.
function(quorvo_unity_library target)
  get_target_property(_srcs ${target} SOURCES)
  list(LENGTH _srcs _files)
  if(QUORVO_UNITY_LIBS AND _files GREATER_EQUAL 2)
    quorvo_unity_batches(${target} ${QUORVO_UNITY_LIB_BATCH})
    # g++ warns when a type declared in an included file has a member or base
    # of a type in an anonymous namespace, meant for headers that several
    # files include; in a batch each source is an "included file" of exactly
    # one translation unit, so the warning says nothing there. Only g++ has
    # it: clang (the fuzz build) would warn about an unknown option instead.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
endfunction()

# quorvo_add_gtest(<target> [NO_UNITY] SOURCES ...): registers a GoogleTest binary with
# CTest as a few shards (GoogleTest's own sharding variables), one process
# each, instead of one process per test: start-up of a sanitizer binary costs
# far more than most tests. The shard count follows the number of tests in
# the sources (about 40 a shard, at most 8), so both cores of a small
# machine stay busy on the large binaries. CTest names are
# <target>.<k>of<n>: `scripts/test -R Brasko` selects a module's shards,
# and a failing shard's output names the failing tests.
#
# Unoptimised test binaries are compiled and linked without PIE: their
# start-up in the dynamic loader is a third cheaper. A binary of two or more test sources is
# compiled in unity batches of QUORVO_UNITY_TEST_BATCH (8) sources
# (QUORVO_UNITY_TESTS): the headers, GoogleTest machinery and inline code its
# files share are parsed, instantiated and generated once a batch. Binaries
# of two or three sources batch too: there are twenty of them, and a file of
# theirs alone paid the same shared part as a whole batch. At -O0 with
# the sanitizers that shared part is about 10 CPU-seconds a batch, 60 % of it
# code generation of the same inline functions in every batch. Measured on
# Brasko's 24 test files, CPU seconds, one compile at a time: sanitizer
# build 165 in eight batches of three, 119 in three of eight (113 as one
# batch); release build 100 and 90. The compiler peaks near 1.0 GB
# (sanitizer) and 0.7 GB (release) at eight, 1.6 GB at 24, and there are
# still enough batches to keep two cores busy. Test files keep their
# file-local helpers in distinct names, since a batch shares one anonymous
# namespace.
function(quorvo_add_gtest target)
  cmake_parse_arguments(G "NO_UNITY" "" "SOURCES" ${ARGN})
  set(_count 0)
  foreach(src IN LISTS G_SOURCES)
    file(STRINGS ${src} _defs REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(")
    list(LENGTH _defs _n)
    math(EXPR _count "${_count} + ${_n}")
  endforeach()
  math(EXPR _shards "(${_count} + 39) / 40")
  if(_shards LESS 1)
    set(_shards 1)
  elseif(_shards GREATER 8)
    set(_shards 8)
  endif()
  list(LENGTH G_SOURCES _files)
  if(QUORVO_UNITY_TESTS AND NOT G_NO_UNITY AND _files GREATER_EQUAL 2)
    quorvo_unity_batches(${target} ${QUORVO_UNITY_TEST_BATCH})
    # A fixture in an anonymous namespace of an included file is fine here.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  quorvo_test_compile_flags(${target})
  quorvo_use_precompiled_headers(${target} QuorvoPchTests)
  # The folder's entries get their costs once it has declared them all.
  get_property(_costed DIRECTORY PROPERTY QUORVO_TEST_COSTS_DEFERRED)
  if(NOT _costed)
    set_property(DIRECTORY PROPERTY QUORVO_TEST_COSTS_DEFERRED ON)
    cmake_language(DEFER CALL quorvo_test_costs)
  endif()
  math(EXPR _last "${_shards} - 1")
  foreach(k RANGE ${_last})
    math(EXPR _k1 "${k} + 1")
    set(_test "${target}.${_k1}of${_shards}")
    add_test(NAME ${_test} COMMAND ${target})
    set_tests_properties(${_test} PROPERTIES
      ENVIRONMENT "QUORVO_TEST=1;GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${k}"
      LABELS "${target}")
  endforeach()
endfunction()

# quorvo_test_compile_flags(<target>): the code-generation flags of a test
# program's own sources.
function(quorvo_test_compile_flags target)
  # Only unoptimised: at -O2, g++ 12 puts the address of a coroutine's
  # destroy part, an instantiated template's, into a merged 8-byte constant
  # of non-PIE code; when the linker keeps another file's copy of that
  # template, the constant points into the discarded copy and the link fails
  # ("relocation refers to a symbol in a discarded section"). Position-
  # independent code keeps such addresses out of merged constants.
  if(QUORVO_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug")
    set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${target} PRIVATE -fno-pie)
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  # Optimised builds compile the test sources themselves unoptimised: what
  # they test is the libraries, which stay optimised as users run them, and
  # -O3 (CMake's Release level) made a test batch more than twice as costly
  # to compile as it needs. Measured on Brasko's first test batch, one
  # compile alone, CPU seconds: -O3 49, -O2 35, -O1 26, -O0 21. The test
  # sources were the optimised build's second half of compile time (3,014 of
  # 7,002 step-seconds in a cold 2-core build at -O1); their own loops (load
  # and crash tests) run unoptimised in the sanitizer build anyway.
  if(NOT (QUORVO_SANITIZE OR CMAKE_BUILD_TYPE STREQUAL "Debug"))
    target_compile_options(${target} PRIVATE -O0)
    # A test-support library is compiled as its programs are (position-
    # independent executable code, not a shared library's), so that it can
    # use the test programs' precompiled header.
    get_target_property(_type ${target} TYPE)
    if(_type STREQUAL "STATIC_LIBRARY")
      set_property(TARGET ${target} PROPERTY POSITION_INDEPENDENT_CODE OFF)
      target_compile_options(${target} PRIVATE -fPIE)
    endif()
  endif()
endfunction()

# The entries that run longest, in seconds (measured in the sanitizer build;
# a test binary's name stands for each of its shards). CTest starts entries
# in the order of their cost, highest first, and a fresh build folder (CI's
# clone) has no costs of its own yet: without these it started them in the
# order they are declared, and the sandbox's load test (a minute of real
# time) began among the last, so both test phases ended with it running
# nearly alone, and the day and the walk that waits for it ran late too. An
# entry not listed costs nothing and starts after these; a build folder that
# has run its tests once orders them by its own measured times instead.
# aUsersDay comes first: the walk of every screen and the second user's
# launches wait for it.
set(QUORVO_TEST_COSTS
  quorvo.aUsersDay=120 quorvo.everyScreenIsReached=55 quorvo-sandbox.load=62
  PlatformSpeech_tests=56 QuorvoHost_tests.2of2=76 QuorvoLaunch_tests=56
  quorvo.aSecondUserSeesNoneOfTheFirstUsersData=30 QuorvoTranscriptions_tests=40
  QuorvoHost_tests=30 QuorvoSettings_tests=26 QuorvoPlayer_tests=24
  quorvo.quickstartFromTheReadme=25 quorvo.aDialledCallBecomesARecording=22
  quorvo.playAndTranscribe=20 QuorvoSandbox_tests=20 QuorvoPlayerScreens_tests=19)

# quorvo_test_costs(): gives the current folder's tests their cost from
# QUORVO_TEST_COSTS (an entry's own name first, else its binary's). Called
# once per folder when the folder's CMakeLists.txt ends.
function(quorvo_test_costs)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS _tests)
    string(REGEX REPLACE "\\.[0-9]+of[0-9]+$" "" _binary "${test}")
    foreach(key IN ITEMS "${test}" "${_binary}")
      set(_cost "")
      foreach(entry IN LISTS QUORVO_TEST_COSTS)
        if(entry MATCHES "^(.+)=([0-9]+)$" AND CMAKE_MATCH_1 STREQUAL key)
          set(_cost ${CMAKE_MATCH_2})
          break()
        endif()
      endforeach()
      if(NOT _cost STREQUAL "")
        set_tests_properties(${test} PROPERTIES COST ${_cost})
        break()
      endif()
    endforeach()
  endforeach()
endfunction()

# quorvo_bench(<name> SOURCES ... DEPS ...): a Google Benchmark program.
function(quorvo_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  # bench/include: what the benchmark programs share (bench/Paired.hpp).
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench/include)
  target_link_libraries(${name} PRIVATE ${B_DEPS} quorvo_bench_main)
endfunction()

# Precompiled headers (QUORVO_PCH): the standard headers most sources include
# and, for test programs, GoogleTest and GoogleMock, parsed once per build
# instead of once per compile. g++ uses a precompiled header only when the
# compile's flags and the macros the headers read are those it was made with
# (-fPIC against -fno-pie, debug information or none, the sanitizers, -O0
# against an optimised level: -O1 and -O3 may share one); otherwise it parses
# the headers as usual (-Winvalid-pch, which the build adds, warns then, and
# CI fails on the warning). So there is one precompiled header for module
# libraries and one for test programs, each made by a carrier target of its
# own that compiles exactly as they do, and every library and test program
# of the build reuses its kind's. The headers are
# named as system headers (<...>), so the generated header holds no path of
# the checkout and the compiler cache serves the header and its users in any
# folder. scripts/check compiles each source without it, so a missing include
# still shows. The whole sanitizer build without the compiler cache, CPU
# seconds (two builds side by side, 4 jobs each, on a loaded machine): 4,489
# without, 4,065 with (-9 %, the two .gch builds of about 15 s included); one
# compile at a time: the foundation's first batch 18.7 -> 13.4, UIKit's 13.1
# -> 10.3, Brasko's first test batch 36.8 -> 32.7, Tamblo's 80.0 -> 71.7. The
# .gch files are about 90 and 125 MB; g++ does not write the same bytes twice,
# so a .gch compiled anew (not taken from the cache) makes every compile that
# uses it miss the cache once.
# <filesystem> stays out: it brings std::quoted, which argument-dependent
# lookup then prefers to a file's own quoted(std::string_view) for a
# std::string (Tinglet's DebugEvent.cpp stopped compiling).
set(QUORVO_PCH_STANDARD
  <algorithm> <array> <atomic> <charconv> <chrono> <cmath> <concepts> <cstddef>
  <cstdint> <deque> <exception> <expected> <fstream> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <stdexcept> <string>
  <string_view> <thread> <type_traits> <unordered_map> <utility> <variant>
  <vector>)
set(QUORVO_PCH_TESTS <gtest/gtest.h> <gmock/gmock.h>)

function(quorvo_precompiled_header_carriers)
  set(_carrier ${CMAKE_BINARY_DIR}/quorvo-pch/carrier.cpp)
  file(CONFIGURE OUTPUT ${_carrier} CONTENT "int main() { return 0; }\n")
  add_library(QuorvoPchLibrary STATIC EXCLUDE_FROM_ALL ${_carrier})
  target_precompile_headers(QuorvoPchLibrary PRIVATE ${QUORVO_PCH_STANDARD})
  if(QUORVO_BUILD_TESTS)
    add_executable(QuorvoPchTests EXCLUDE_FROM_ALL ${_carrier})
    target_link_libraries(QuorvoPchTests PRIVATE GTest::gmock)
    quorvo_test_compile_flags(QuorvoPchTests)
    target_precompile_headers(QuorvoPchTests PRIVATE ${QUORVO_PCH_STANDARD} ${QUORVO_PCH_TESTS})
  endif()
endfunction()

# quorvo_use_precompiled_headers(<target> <carrier>): the target's C++
# compiles start from the carrier's precompiled header. It is included ahead
# of every other -include the target's options add later (a path
# definitions header, say): g++ uses a precompiled header only before the
# first declaration, and CMake's own REUSE_FROM puts it after them, where it
# is silently not used. Every object of the target depends on the .gch, the
# sources the folder adds later too (a path definitions source): g++ names
# neither it nor the headers it holds in its dependency lists, and Ninja does
# not wait for another target's compiles, so without that an object could be
# compiled from a .gch still being written ("not a PCH file").
function(quorvo_use_precompiled_headers target carrier)
  if(QUORVO_USE_PCH AND TARGET ${carrier})
    get_target_property(_dir ${carrier} BINARY_DIR)
    set(_header ${_dir}/CMakeFiles/${carrier}.dir/cmake_pch.hxx)
    target_compile_options(${target} PRIVATE
      "$<$<COMPILE_LANGUAGE:CXX>:-Winvalid-pch>" "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${_header}>")
    # (A deferred call reads its arguments when it runs: they are put in now.)
    cmake_language(EVAL CODE
      "cmake_language(DEFER CALL quorvo_depend_on_precompiled_header [[${target}]] [[${_header}.gch]])")
  endif()
endfunction()

function(quorvo_depend_on_precompiled_header target gch)
  get_target_property(_srcs ${target} SOURCES)
  set_property(SOURCE ${_srcs} APPEND PROPERTY OBJECT_DEPENDS ${gch})
endfunction()

if(QUORVO_USE_PCH)
  quorvo_precompiled_header_carriers()
endif()
