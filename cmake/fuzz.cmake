# The fuzz build: clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer. Each
# tests/fuzz/*_fuzz.cpp becomes one fuzzer. It needs a folder of its own, configured with
#   -DCMAKE_CXX_COMPILER=clang++ -DFUZZ=ON
# (scripts/fuzz does this).
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(FATAL_ERROR "FUZZ=ON needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
endif()

# Undefined behaviour must stop the run, or libFuzzer would not report it as a finding.
set(FUZZ_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all
    -fno-omit-frame-pointer -g)

target_compile_options(inventory PRIVATE -fsanitize=fuzzer-no-link ${FUZZ_SANITIZERS})
add_library(fake_desktop_fuzz STATIC ${CMAKE_SOURCE_DIR}/desktop/fake_desktop.cpp)
target_compile_options(fake_desktop_fuzz PRIVATE -fsanitize=fuzzer-no-link ${FUZZ_SANITIZERS})

file(GLOB FUZZ_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/fuzz/*_fuzz.cpp)
foreach(source ${FUZZ_SOURCES})
  get_filename_component(name ${source} NAME_WE)
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer ${FUZZ_SANITIZERS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer ${FUZZ_SANITIZERS})
  target_link_libraries(${name} PRIVATE inventory fake_desktop_fuzz)
endforeach()
