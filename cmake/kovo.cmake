# Helpers shared by every package. A package's sources, tests and fuzz targets are found by
# folder so that no file is ever left out of its program:
#   <pkg>/**/*.cpp        the library (tests/, fuzz/ and bench/ excluded)
#   <pkg>/tests/*.cpp     one test program per package, registered with CTest
#   <pkg>/fuzz/*.cpp      one libFuzzer target per file (KOVO_FUZZ builds only)
#
# Under the sanitizers (KOVO_SANITIZE) every test program is registered with CTest as a few
# shards, each one process running its share of the program's tests (gtest's own sharding) and
# writing its results to <build>/test-results/<program>-<shard>.xml; a sanitized process takes
# a second or more to start and to end with its leak check, which would otherwise be paid by every
# test. Elsewhere CTest runs each test as its own process.

# kovo_folders(<folder>... [ROOT <file>...]): the package's folders from the ground up, paths from
# the package's folder (`.` is the root itself, in a package whose sources stand there). A file
# includes headers of its own folder and of the folders before it in this list, never of one after
# it: scripts/include-order.sh reads the list from this call and checks that, and that no circle
# runs between the folders. Without `.` the root stands above every folder and holds only the ROOT
# files (a program's main.cpp). A source (.cpp or .hpp; tests/, fuzz/ and bench/ aside) in a folder
# that is not on the list, and a listed folder that holds no source, fail the configure.
function(kovo_folders)
  cmake_parse_arguments(ARG "" "" "ROOT" ${ARGN})
  set(folders ${ARG_UNPARSED_ARGUMENTS})
  file(RELATIVE_PATH package ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  list(FILTER sources EXCLUDE REGEX "(^|/)(tests|fuzz|bench)/")
  set(held "")
  foreach(source ${sources})
    get_filename_component(folder ${source} DIRECTORY)
    if(folder STREQUAL "")
      set(folder .)
    endif()
    if(folder IN_LIST folders)
      list(APPEND held ${folder})
    elseif(folder STREQUAL "." AND source IN_LIST ARG_ROOT)
      continue()
    elseif(folder STREQUAL ".")
      set(kept "no source")
      if(ARG_ROOT)
        set(kept "only ${ARG_ROOT}, the sources listed after ROOT in the kovo_folders call of ${package}/CMakeLists.txt")
      endif()
      message(FATAL_ERROR "${package}/${source} stands at the root of ${package}/, which holds ${kept}: put it in "
                          "the folder of its concern")
    else()
      message(FATAL_ERROR "${package}/${source} is in ${folder}/, which is not in the folder order of ${package} "
                          "(the kovo_folders call of ${package}/CMakeLists.txt): list the folder there, above "
                          "every folder it includes from and below every folder that includes it")
    endif()
  endforeach()
  foreach(folder ${folders})
    if(NOT folder IN_LIST held)
      message(FATAL_ERROR "${package}/${folder}/ is in the folder order of ${package} (the kovo_folders call of "
                          "${package}/CMakeLists.txt) but holds no source: take it off the list")
    endif()
  endforeach()
endfunction()

# kovo_library(<target> [INTERFACE] [DEPS <targets>...] [PRIVATE_DEPS <targets>...]
#              [EXCLUDE <subfolder>...] [EXCLUDE_MAIN])
# EXCLUDE leaves subfolders of the package out (they build their own targets); EXCLUDE_MAIN
# leaves out the package's main.cpp.
function(kovo_library target)
  cmake_parse_arguments(ARG "INTERFACE;EXCLUDE_MAIN" "" "DEPS;PRIVATE_DEPS;EXCLUDE" ${ARGN})
  if(ARG_INTERFACE)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  # Matched below the package folder only, so a checkout under a folder named like these still builds.
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/(.*/)?(tests|fuzz|bench)/")
  foreach(sub ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${sub}/")
  endforeach()
  if(ARG_EXCLUDE_MAIN)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# kovo_tests(<package> DEPS <targets>... [ENVIRONMENT <VAR=value>...] [SHARDS <n>]): <package>_tests
# from tests/*.cpp and the allocation meter's counting operator new; ENVIRONMENT adds variables to
# every test's environment; SHARDS sets the sanitizer's shards of a program of few files whose
# tests are long (whole matches), so that it does not hold the run.
function(kovo_tests package)
  if(KOVO_FUZZ_ONLY)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(target ${package}_tests)
  # The test files compile a few to a unit (a unity build): most of a test file's compile time is
  # the headers it shares with the package's other tests (gtest's and the package's own). So that
  # files of one unit keep their helpers and using-directives apart, each test file puts its
  # anonymous namespace (its helpers and its tests) in a namespace named after the file
  # (`namespace ball_tick_test { namespace { ... } }`); a file that must stand alone sets
  # SKIP_UNITY_BUILD_INCLUSION, with its reason, before its package's kovo_tests call.
  # KOVO_TEST_UNITY_BATCH=0 compiles each file alone. The units are written here rather than by
  # CMake's own unity build, which includes each file by its absolute path: these include them by
  # the path from the checkout, so that a checkout elsewhere reuses the compiler cache's objects.
  set(compiled ${sources})
  if(KOVO_TEST_UNITY_BATCH GREATER 0)
    set(compiled "")
    set(unit "")
    set(in_unit 0)
    set(units 0)
    list(LENGTH sources left)
    foreach(source ${sources})
      math(EXPR left "${left} - 1")
      get_source_file_property(alone ${source} SKIP_UNITY_BUILD_INCLUSION)
      if(alone)
        list(APPEND compiled ${source})
      else()
        file(RELATIVE_PATH rooted ${PROJECT_SOURCE_DIR} ${source})
        string(APPEND unit "#include \"${rooted}\"\n")
        math(EXPR in_unit "${in_unit} + 1")
      endif()
      if(in_unit GREATER 0 AND (in_unit EQUAL KOVO_TEST_UNITY_BATCH OR left EQUAL 0))
        set(unit_file ${CMAKE_CURRENT_BINARY_DIR}/test_units/unit_${units}.cpp)
        # Written only when its text changes, so a new configure recompiles nothing.
        file(CONFIGURE OUTPUT ${unit_file} CONTENT "${unit}" @ONLY)
        list(APPEND compiled ${unit_file})
        math(EXPR units "${units} + 1")
        set(unit "")
        set(in_unit 0)
      endif()
    endforeach()
  endif()
  # Every test program counts its allocations (testkit/meter/alloc_meter.hpp).
  add_executable(${target} ${compiled} ${PROJECT_SOURCE_DIR}/testkit/meter/alloc_meter.cpp)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  set_target_properties(${target} PROPERTIES JOB_POOL_COMPILE kovo_test_units)
  # Mesa's software renderer (the offscreen driver's) draws on the test's own thread: the tests'
  # pictures are small, and its threads, one per processor in every test process, cost more time
  # than they save when CTest runs many programs at once (about half the time of a drawing test).
  set(environment "KOVO_SOURCE_DIR=${PROJECT_SOURCE_DIR}" "LP_NUM_THREADS=0")
  list(APPEND environment ${ARG_ENVIRONMENT})
  list(LENGTH sources files)
  kovo_register_tests(${target} FILES ${files} SHARDS ${ARG_SHARDS} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
                      ENVIRONMENT ${environment})
endfunction()

# kovo_register_tests(<program> FILES <n> [SHARDS <n>] [WORKING_DIRECTORY <dir>]
#                     [ENVIRONMENT <VAR=value>...] [PROPERTIES <name> <value>...]): the program's
# tests in CTest, one test each or, under the sanitizers, SHARDS shards (by default one for every
# three test files, at most 48); FILES is the number of the program's test files. PROPERTIES are
# set on every test or shard.
function(kovo_register_tests target)
  cmake_parse_arguments(ARG "" "FILES;SHARDS;WORKING_DIRECTORY" "ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT ARG_WORKING_DIRECTORY)
    set(ARG_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  if(NOT KOVO_SANITIZE)
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY}
                         PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}" ${ARG_PROPERTIES})
    return()
  endif()
  math(EXPR shards "(${ARG_FILES} + 2) / 3")
  if(shards GREATER 48)
    set(shards 48)
  endif()
  # The programs with the most files, and those given their own shards (long tests), start first,
  # so that the run does not wait for them at its end.
  set(cost ${ARG_FILES})
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
    set(cost 1000)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    set(name ${target}.shard${shard})
    # Through scripts/sanitized-test.sh, which runs a shard again only when the leak checker's own
    # tracer crashed at the exit of a shard whose tests all passed.
    add_test(NAME ${name} COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/sanitized-test.sh $<TARGET_FILE:${target}>
             WORKING_DIRECTORY ${ARG_WORKING_DIRECTORY})
    # The results of the last run only: a shard's file is written anew each time.
    set(results ${PROJECT_BINARY_DIR}/test-results/${target}-${shard}.xml)
    set_tests_properties(${name} PROPERTIES COST ${cost}
                         ENVIRONMENT "${ARG_ENVIRONMENT};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard};GTEST_OUTPUT=xml:${results}"
                         ${ARG_PROPERTIES})
  endforeach()
endfunction()

# kovo_program(<package> PROGRAM <name> [DEPS <targets>...] [TEST_DEPS <targets>...]
#              [TEST_SHARDS <n>]): a program package. Its sources but main.cpp become the library
# <package>, which the tests link; main.cpp becomes the program <name> beside them in the build
# tree. The tests (kovo_tests, on the library and TEST_DEPS, with TEST_SHARDS as their SHARDS) are
# built after the program and find it at the path in the compile definition KOVO_PROGRAM.
function(kovo_program package)
  cmake_parse_arguments(ARG "" "PROGRAM;TEST_SHARDS" "DEPS;TEST_DEPS" ${ARGN})
  kovo_library(${package} EXCLUDE_MAIN DEPS ${ARG_DEPS})
  add_executable(${ARG_PROGRAM} ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
  target_link_libraries(${ARG_PROGRAM} PRIVATE ${package})
  install(TARGETS ${ARG_PROGRAM} RUNTIME DESTINATION bin)
  kovo_tests(${package} DEPS ${package} ${ARG_TEST_DEPS} SHARDS ${ARG_TEST_SHARDS})
  if(TARGET ${package}_tests)
    add_dependencies(${package}_tests ${ARG_PROGRAM})
    target_compile_definitions(${package}_tests PRIVATE KOVO_PROGRAM="$<TARGET_FILE:${ARG_PROGRAM}>")
  endif()
endfunction()

# kovo_fuzzers(<package> DEPS <targets>...): fuzz_<name> from each fuzz/<name>.cpp. Each target
# runs under the house memory budget (testkit/meter/fuzz_budget.cpp), which wraps the target's
# LLVMFuzzerTestOneInput at link time.
set_property(GLOBAL PROPERTY KOVO_FUZZ_TARGETS "")
function(kovo_fuzzers package)
  if(NOT KOVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  kovo_fuzzed_library(${package})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp)
  foreach(source ${sources})
    get_filename_component(name ${source} NAME_WE)
    set(target fuzz_${name})
    add_executable(${target} ${source} ${PROJECT_SOURCE_DIR}/testkit/meter/fuzz_budget.cpp)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS})
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer -Wl,--wrap=LLVMFuzzerTestOneInput)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
    # Beside the tests (the sanitizer build) the targets are built on their own, as kovo_fuzz_targets.
    if(NOT KOVO_FUZZ_ONLY)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    set_property(GLOBAL APPEND PROPERTY KOVO_FUZZ_TARGETS ${target})
  endforeach()
endfunction()

# kovo_fuzzed_library(<target>): a library the fuzz targets explore, in a KOVO_FUZZ build: compiled
# with the fuzzer's coverage and, in the sanitizer build (whose other code is unoptimised, for its
# compile time), optimised enough that a fuzz target runs its inputs at a useful speed.
function(kovo_fuzzed_library target)
  if(NOT KOVO_FUZZ OR NOT TARGET ${target})
    return()
  endif()
  target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link $<$<BOOL:${KOVO_SANITIZE}>:-O1>)
endfunction()
