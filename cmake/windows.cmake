# Windows build (MinGW-w64): the program, static and Unicode, and its tests under Wine.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
# Nothing asks a type at run time (no dynamic_cast, no typeid); the type information of every
# polymorphic class would cost the 32-bit exe about 5 KB. Exceptions still carry their types.
add_compile_options(-fno-rtti)
# No time stamp in the PE header: the same sources give the same exe.
add_link_options(-static -municode -Wl,--nxcompat,--dynamicbase -Wl,--no-insert-timestamp)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()

file(GLOB TOOLKIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/toolkit/*.cpp)
file(GLOB FORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forms/*.cpp)
add_library(toolkit STATIC ${TOOLKIT_SOURCES} desktop/win32_desktop.cpp)
# The application joins a COM apartment for the shell; the running copy reads integrity levels.
target_link_libraries(toolkit PUBLIC ole32 advapi32)

configure_file(res/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
configure_file(res/Project1.manifest.in ${CMAKE_BINARY_DIR}/generated/Project1.manifest @ONLY)
# For scripts/package, which names the release after it.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/version.txt CONTENT "@PROJECT_VERSION@\n" @ONLY)
add_executable(Project1 WIN32 app/Project1.cpp app/terminate.cpp ${FORM_SOURCES} res/Project1.rc)
target_include_directories(Project1 PRIVATE ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/res)
# CMake follows the .rc's #include lines but not the files its resources name.
set_source_files_properties(res/Project1.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_BINARY_DIR}/generated/Project1.manifest;${CMAKE_SOURCE_DIR}/res/MAINICON.ico;${CMAKE_SOURCE_DIR}/res/about.bmp")
target_link_libraries(Project1 PRIVATE toolkit inventory comctl32 shell32 gdi32 ntdll)

foreach(target inventory toolkit Project1)
  # Windows 7 SP1 and later: the headers hide every newer function, so that none is called
  # directly (toolkit/newer_functions.h looks them up). Debug information goes to a file of
  # its own below, without the build folder's path, so that it too is the same in any folder;
  # code size counts more than speed in a program that mostly waits.
  target_compile_definitions(${target} PRIVATE _WIN32_WINNT=0x0601 WINVER=0x0601)
  target_compile_options(${target} PRIVATE -g -Os -ffunction-sections -fdata-sections
    -ffile-prefix-map=${CMAKE_SOURCE_DIR}=. -ffile-prefix-map=${CMAKE_BINARY_DIR}=.)
endforeach()
target_link_options(Project1 PRIVATE -Wl,--gc-sections)
# The exe is shipped stripped; its symbols stay beside it in Project1.exe.debug, which the
# exe names (.gnu_debuglink), so that a crash address can still be read. objcopy stamps the
# PE header with the current time unless SOURCE_DATE_EPOCH says otherwise: 0, like the linker.
set(objcopy ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 ${CMAKE_OBJCOPY})
add_custom_command(TARGET Project1 POST_BUILD
  COMMAND ${objcopy} --only-keep-debug $<TARGET_FILE_NAME:Project1> $<TARGET_FILE_NAME:Project1>.debug
  COMMAND ${objcopy} --strip-all --add-gnu-debuglink=$<TARGET_FILE_NAME:Project1>.debug $<TARGET_FILE_NAME:Project1>
  WORKING_DIRECTORY $<TARGET_FILE_DIR:Project1>
  VERBATIM)

if(EXISTS ${CMAKE_SOURCE_DIR}/tests/win32/CMakeLists.txt)
  add_subdirectory(tests/win32)
endif()
