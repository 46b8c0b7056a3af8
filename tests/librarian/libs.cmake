set(TEST_LIBS tessaly_librarian)

# glyphbox end-to-end tests run the built programs: their paths, and a build order that makes
# them exist before the tests do (the test target is created after this file is read).
add_compile_definitions(
  GLYPHBOX_PATH="$<TARGET_FILE:glyphbox>"
  ICON_DRAWING_TOOL_PATH="$<TARGET_FILE:icon_drawing_tool>")
cmake_language(DEFER CALL add_dependencies librarian_tests glyphbox icon_drawing_tool)
