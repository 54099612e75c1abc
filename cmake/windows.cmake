# Windows build (MinGW-w64): the program, static and Unicode, and its tests under Wine.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# The same sources give the same bytes in any folder: no build path in the binaries and no time
# stamp in the PE header.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
add_link_options(-static -municode -Wl,--nxcompat,--dynamicbase -Wl,--no-insert-timestamp)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()

file(GLOB TOOLKIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/toolkit/*.cpp)
file(GLOB FORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forms/*.cpp)
add_library(toolkit STATIC ${TOOLKIT_SOURCES} desktop/win32_desktop.cpp)

configure_file(res/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
# For scripts/package, which names the release after it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version.txt CONTENT "@PROJECT_VERSION@\n" @ONLY)
add_executable(Project1 WIN32 app/Project1.cpp app/terminate.cpp ${FORM_SOURCES} res/Project1.rc)
target_include_directories(Project1 PRIVATE ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/res)
# CMake follows the .rc's #include lines but not the files its resources name.
set_source_files_properties(res/Project1.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/res/Project1.manifest;${CMAKE_SOURCE_DIR}/res/MAINICON.ico;${CMAKE_SOURCE_DIR}/res/about.bmp")
target_link_libraries(Project1 PRIVATE toolkit inventory comctl32 shell32 gdi32)

foreach(target inventory toolkit Project1)
  # Windows 7 SP1 and later: the headers hide every newer function, so that none is called
  # directly (toolkit/newer_functions.h looks them up). Debug information goes to a file of
  # its own below, and code size counts more than speed in a program that mostly waits.
  target_compile_definitions(${target} PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601)
  target_compile_options(${target} PRIVATE -g -Os -ffunction-sections -fdata-sections)
endforeach()
target_link_options(Project1 PRIVATE -Wl,--gc-sections)
# The exe is shipped stripped; its symbols stay beside it in Project1.exe.debug, which the
# exe names (.gnu_debuglink), so that a crash address can still be read.
add_custom_command(TARGET Project1 POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:Project1> $<TARGET_FILE_NAME:Project1>.debug
  COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:Project1>.debug $<TARGET_FILE_NAME:Project1>
  WORKING_DIRECTORY $<TARGET_FILE_DIR:Project1>
  VERBATIM)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win32/CMakeLists.txt)
  add_subdirectory(tests/win32)
endif()
