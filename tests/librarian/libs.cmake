set(TEST_LIBS tessaly_librarian)

# glyphbox end-to-end tests run the built programs: their paths, and a build order that makes
# them exist before the tests do (the test target is created after this file is read).
add_compile_definitions(
  GLYPHBOX_PATH="$<TARGET_FILE:glyphbox>"
  SAMPLE_ICON_BUILDER_PATH="$<TARGET_FILE:sample_icon_builder>")
cmake_language(DEFER CALL add_dependencies librarian_tests glyphbox sample_icon_builder)
