# Native (Linux) build: the inventory against a fake desktop, unit tests and benchmarks.

# A fuzz build (clang, -DFUZZ=ON) makes only the fuzzers.
if(FUZZ)
  include(${CMAKE_SOURCE_DIR}/cmake/fuzz.cmake)
  return()
endif()

find_package(GTest REQUIRED)
find_package(benchmark QUIET)
include(GoogleTest)

add_library(fake_desktop STATIC desktop/fake_desktop.cpp)

file(GLOB UNIT_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/unit/*.cpp)
add_executable(unit_tests ${UNIT_TEST_SOURCES})
target_link_libraries(unit_tests PRIVATE inventory fake_desktop GTest::gtest GTest::gtest_main)
gtest_discover_tests(unit_tests DISCOVERY_TIMEOUT 60)

if(benchmark_FOUND)
  file(GLOB BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/bench/*.cpp)
  if(BENCH_SOURCES)
    add_executable(inventory_bench ${BENCH_SOURCES})
    target_link_libraries(inventory_bench PRIVATE inventory fake_desktop benchmark::benchmark)
  endif()
endif()
