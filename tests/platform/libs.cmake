set(TEST_LIBS tessaly_platform tessaly_shell_testing tessaly_library)

# platform-system: the tiny modules that the module, resource and dialog tests load
# (TestMod.dll and RefuseMod.dll in one directory, which the tests get as TESSALY_TEST_MODULE_DIR).
set(platform_test_module_dir ${CMAKE_CURRENT_BINARY_DIR}/modules)
foreach(platform_test_module TestMod RefuseMod)
  add_library(${platform_test_module} MODULE ${CMAKE_CURRENT_SOURCE_DIR}/modules/test_module.cpp)
  set_target_properties(${platform_test_module} PROPERTIES
    PREFIX "" SUFFIX ".dll" LIBRARY_OUTPUT_DIRECTORY ${platform_test_module_dir}
    CXX_VISIBILITY_PRESET hidden)
  target_link_libraries(${platform_test_module} PRIVATE tessaly_platform)
  target_compile_definitions(${platform_test_module} PRIVATE
    TEST_ICON_FILE="${TESSALY_OS2_ICONS_DIR}/sysload/cpu.ico")
endforeach()
target_compile_definitions(RefuseMod PRIVATE TEST_MODULE_REFUSES)
add_library(platform_test_modules INTERFACE)
add_dependencies(platform_test_modules TestMod RefuseMod)
target_compile_definitions(platform_test_modules INTERFACE
  TESSALY_TEST_MODULE_DIR="${platform_test_module_dir}")
list(APPEND TEST_LIBS platform_test_modules)
