# Project-wide compiler settings and helpers shared by every folder.

add_compile_options(-Wall -Wextra -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  # GCC 12 reports impossible overlaps inside std::string copies at -O2 (a known false
  # positive of its -Wrestrict); keep it a warning there.
  add_compile_options(-Wno-error=restrict)
endif()

if(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TESSALY_FUZZ)
  # Every object gets coverage instrumentation; only the fuzz executables link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Real OS/2 icon files made by other projects, kept in the repository as test data.
get_filename_component(TESSALY_OS2_ICONS_DIR "${CMAKE_SOURCE_DIR}/tests/data/os2-icons" ABSOLUTE)

# tessaly_add_test(NAME SOURCES src... LIBS lib...)
# One GoogleTest executable; every test in it is registered with ctest.
function(tessaly_add_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    TESSALY_OS2_ICONS_DIR="${TESSALY_OS2_ICONS_DIR}"
    TESSALY_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TESSALY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# tessaly_add_fuzzer(NAME SOURCES src... LIBS lib...)
function(tessaly_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT TARGET all_fuzzers)
    add_custom_target(all_fuzzers)
  endif()
  add_dependencies(all_fuzzers ${name})
endfunction()

# Each folder's sources are picked up by pattern, so that adding a file needs no edit here.
# tessaly_sources(VAR DIR [EXCLUDE regex]) lists DIR/*.cpp.
function(tessaly_sources var dir)
  cmake_parse_arguments(S "" "EXCLUDE" "" ${ARGN})
  file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(S_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${S_EXCLUDE}")
  endif()
  set(${var} ${found} PARENT_SCOPE)
endfunction()
