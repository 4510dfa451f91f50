# mcb_library(<target> <dir> [DEPS ...]): one library per source directory.
# Sources are picked up from <dir> and its subfolders (one per subsystem), and
# every one of those folders is an include directory, so headers are included
# by their file name alone. A directory without sources yet becomes an
# interface library so that dependants can already link to it.
function(mcb_library target dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h)
  set(include_dirs ${dir})
  foreach(header ${headers})
    get_filename_component(header_dir ${header} DIRECTORY)
    list(APPEND include_dirs ${header_dir})
  endforeach()
  list(REMOVE_DUPLICATES include_dirs)
  if(sources)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${include_dirs})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${include_dirs})
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# mcb_add_subdirectories(): adds every direct subdirectory that has a CMakeLists.txt,
# so that tests, tools, fuzz targets and benchmarks each keep their own list.
function(mcb_add_subdirectories)
  file(GLOB children CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child ${children})
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# mcb_test_suite(<name> [DEPS ...]): called from tests/<dir>/CMakeLists.txt; every
# *.cpp of that directory forms one GoogleTest executable test_<name> whose tests
# are registered with CTest one by one. Fixtures go in <dir>/data
# (MCB_TEST_DATA_DIR); build-time outputs in MCB_TEST_BINARY_DIR.
function(mcb_test_suite name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gtest GTest::gmock)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  target_compile_definitions(test_${name} PRIVATE
    MCB_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    MCB_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# mcb_fuzz_target(<name> SOURCES ... DEPS ... [CORPUS dir]): a libFuzzer entry point
# (LLVMFuzzerTestOneInput). With MCB_FUZZ (clang) it builds fuzz_<name> for
# libFuzzer; in every build it builds replay_<name>, which runs the entry point
# over each file of the corpus, and registers that replay with CTest.
function(mcb_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_CORPUS)
    set(ARG_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  endif()
  add_executable(replay_${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/common/ReplayMain.cpp)
  target_link_libraries(replay_${name} PRIVATE ${ARG_DEPS})
  add_test(NAME fuzz_replay_${name} COMMAND replay_${name} ${ARG_CORPUS})
  if(MCB_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS} -fsanitize=fuzzer)
  endif()
endfunction()
