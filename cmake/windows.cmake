# Windows build (MinGW-w64): the program, static and Unicode, and its tests under Wine.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
add_link_options(-static -municode -Wl,--nxcompat,--dynamicbase)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  add_link_options(-Wl,--high-entropy-va)
endif()

file(GLOB TOOLKIT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/toolkit/*.cpp)
file(GLOB FORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/forms/*.cpp)
add_library(toolkit STATIC ${TOOLKIT_SOURCES} desktop/win32_desktop.cpp)

configure_file(res/version.h.in ${CMAKE_BINARY_DIR}/generated/version.h @ONLY)
add_executable(Project1 WIN32 app/Project1.cpp ${FORM_SOURCES} res/Project1.rc)
target_include_directories(Project1 PRIVATE ${CMAKE_BINARY_DIR}/generated ${CMAKE_SOURCE_DIR}/res)
# CMake follows the .rc's #include lines but not the files its resources name.
set_source_files_properties(res/Project1.rc PROPERTIES OBJECT_DEPENDS
  "${CMAKE_SOURCE_DIR}/res/Project1.manifest;${CMAKE_SOURCE_DIR}/res/MAINICON.ico;${CMAKE_SOURCE_DIR}/res/about.bmp")
target_link_libraries(Project1 PRIVATE toolkit inventory comctl32 shell32 gdi32)

if(CMAKE_SIZEOF_VOID_P EQUAL 8 AND EXISTS ${CMAKE_SOURCE_DIR}/tests/win32/CMakeLists.txt)
  add_subdirectory(tests/win32)
endif()
