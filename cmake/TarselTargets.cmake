# Shared helpers for the per-folder CMakeLists.
#
# tarsel_library(name [ROOMS dir...] DEPS ...): a static library from every
# .cpp in the calling folder (and in each ROOMS folder, given relative to
# it: folders of their own whose code is one library with the caller's)
# except *_test.cpp, *_bench.cpp, *_fuzz.cpp and main.cpp.
# Tests (*_test.cpp) form one GoogleTest executable per library (and the
# tests in tmux, *_tmux_test.cpp, a second one: ctest labels below), benchmarks
# (*_bench.cpp) one Google Benchmark executable per library, and with
# TARSEL_FUZZ each *_fuzz.cpp one libFuzzer executable (<file>, linked with
# the folder's library and the shared test helpers).

option(TARSEL_FUZZ "Build the libFuzzer targets (clang only); all code gets the fuzzer's coverage and the sanitizers" OFF)
if(TARSEL_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "TARSEL_FUZZ needs clang (CXX=clang++); the fuzz targets are not built")
  set(TARSEL_FUZZ OFF)
endif()

# Warnings are errors only in the project's own builds (scripts/test, CI turn
# TARSEL_WERROR on); a user's or packager's build only shows them.
option(TARSEL_WERROR "Treat compiler warnings as errors" OFF)
set(TARSEL_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wimplicit-fallthrough)
if(TARSEL_WERROR)
  list(APPEND TARSEL_WARNINGS -Werror)
endif()
# GCC 12 at -O3 reports impossible overlaps inside libstdc++'s own
# std::string concatenation (memcpy of 2^63 bytes); the warning says nothing
# about the code that calls operator+, so it is off for that compiler only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TARSEL_WARNINGS -Wno-restrict)
endif()

# Release builds (a packager's included) are hardened as Debian's
# toolchain does: fortified C library calls, stack protection, position-
# independent programs and relocations read-only before main. What these
# flags make the compiler warn about is never an error outside the
# project's own builds (TARSEL_WERROR).
if(CMAKE_BUILD_TYPE STREQUAL "Release")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(TARSEL_HARDENING_COMPILE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong
      -fstack-clash-protection)
  set(TARSEL_HARDENING_LINK -pie -Wl,-z,relro -Wl,-z,now)
endif()

function(tarsel_options target)
  target_compile_options(${target} PRIVATE ${TARSEL_WARNINGS} ${TARSEL_HARDENING_COMPILE})
  target_link_options(${target} PRIVATE ${TARSEL_HARDENING_LINK})
  if(TARSEL_SANITIZE)
    # GCC 12's flow analysis gives false "maybe uninitialized" warnings on
    # std::variant under the sanitizers; the normal build keeps the warning.
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                           -fno-sanitize-recover=undefined -Wno-maybe-uninitialized)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    target_compile_definitions(${target} PRIVATE TARSEL_SANITIZED=1)
  endif()
  if(TARSEL_THREAD_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  if(TARSEL_FUZZ)
    # Coverage for the fuzzer in every object; the fuzzer's main is linked
    # only into the fuzz targets.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                           -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

function(tarsel_library name)
  cmake_parse_arguments(ARG "" "" "ROOMS;DEPS" ${ARGN})
  set(folders ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(room ${ARG_ROOMS})
    cmake_path(ABSOLUTE_PATH room BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} NORMALIZE)
    list(APPEND folders ${room})
  endforeach()
  tarsel_glob(sources "*.cpp" ${folders})
  list(FILTER sources EXCLUDE REGEX "(_test|_bench|_fuzz|/main)\\.cpp$")
  if(NOT sources)
    # A layer that has no code yet still links: an empty translation unit.
    set(empty ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${empty} "namespace { [[maybe_unused]] int ${name}_placeholder; }\n")
    set(sources ${empty})
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tarsel_options(${name})
  tarsel_tests(${name} ${folders})
  tarsel_benchmarks(${name} ${folders})
  tarsel_fuzzers(${name} ${folders})
endfunction()

# tarsel_glob(out pattern folder...): the files matching `pattern` in the folders.
function(tarsel_glob out pattern)
  set(found)
  foreach(folder ${ARGN})
    file(GLOB in_folder CONFIGURE_DEPENDS ${folder}/${pattern})
    list(APPEND found ${in_folder})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# One test executable per folder and kind, each test labelled for ctest -L:
# `unit` for the fast tests of the code itself, `e2e` for the real programs
# driven in tmux (*_tmux_test.cpp), `slow` added by the whole-program suites.
function(tarsel_test_executable name label)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE tarsel_testing GTest::gtest_main GTest::gmock)
  tarsel_options(${name})
  target_compile_definitions(${name} PRIVATE
      TARSEL_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
      TARSEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "TARSEL_BINARY_DIR=${PROJECT_BINARY_DIR}" LABELS "${label}")
endfunction()

function(tarsel_tests lib)
  tarsel_glob(tests "*_test.cpp" ${ARGN})
  if(NOT tests OR NOT TARSEL_TESTS)
    return()
  endif()
  set(e2e ${tests})
  list(FILTER e2e INCLUDE REGEX "_tmux_test\\.cpp$")
  list(FILTER tests EXCLUDE REGEX "_tmux_test\\.cpp$")
  if(tests)
    tarsel_test_executable(${lib}_tests unit ${tests})
    target_link_libraries(${lib}_tests PRIVATE ${lib})
  endif()
  if(e2e)
    tarsel_test_executable(${lib}_e2e_tests e2e ${e2e})
    target_link_libraries(${lib}_e2e_tests PRIVATE ${lib})
    add_dependencies(${lib}_e2e_tests tarsel tarsel-command)
  endif()
endfunction()

function(tarsel_benchmarks lib)
  if(NOT TARSEL_BENCHMARKS OR TARSEL_SANITIZE OR TARSEL_THREAD_SANITIZE)
    return()
  endif()
  tarsel_glob(benches "*_bench.cpp" ${ARGN})
  if(NOT benches)
    return()
  endif()
  add_executable(${lib}_bench ${benches})
  target_link_libraries(${lib}_bench PRIVATE ${lib} tarsel_testing benchmark::benchmark_main)
  tarsel_options(${lib}_bench)
endfunction()

function(tarsel_fuzzers lib)
  if(NOT TARSEL_FUZZ)
    return()
  endif()
  tarsel_glob(fuzzers "*_fuzz.cpp" ${ARGN})
  foreach(source ${fuzzers})
    get_filename_component(target ${source} NAME_WE)
    add_executable(${target} ${source})
    target_link_libraries(${target} PRIVATE ${lib} tarsel_testing)
    tarsel_options(${target})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY TARSEL_FUZZ_TARGETS ${target})
  endforeach()
endfunction()
