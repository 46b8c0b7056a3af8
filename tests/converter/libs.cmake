set(TEST_LIBS tessaly_converter)
# The end-to-end tests run the real programs: os2icon, glyphbox to make libraries, and qrxdesk
# for the Icon Folder's editor. They start them through the desktop tests' program runner.
if(TARGET qrxdesk_programs AND TARGET tessaly_desktop)
  list(APPEND TEST_LIBS qrxdesk_programs tessaly_desktop)
  set(TEST_EXTRA_SOURCES ${CMAKE_SOURCE_DIR}/tests/desktop/host_runner.cpp)
endif()
add_compile_definitions(OS2ICON_PROGRAM="$<TARGET_FILE:os2icon>")
cmake_language(DEFER CALL add_dependencies converter_tests os2icon)
