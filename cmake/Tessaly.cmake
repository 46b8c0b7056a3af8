# Project-wide compiler settings and helpers shared by every folder.

include(GNUInstallDirs)

add_compile_options(-Wall -Wextra)
# Warnings stop the build only where we choose (the test run, CI): other compilers and other
# flags warn about other things, and someone who just builds should get a program.
if(TESSALY_WERROR)
  add_compile_options(-Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    # GCC 12 reports impossible overlaps inside std::string copies at -O2 (a known false
    # positive of its -Wrestrict); keep it a warning there.
    add_compile_options(-Wno-error=restrict)
  endif()
endif()

if(TESSALY_FUZZ)
  # Every object gets coverage instrumentation; only the fuzz executables link the fuzzer's main.
  # A fuzz run stops at the first report of undefined behaviour, as it does at a memory error.
  # The tests can be built alongside: they run with the same sanitizers.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(TESSALY_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Real OS/2 icon files made by other projects, kept in the repository as test data.
get_filename_component(TESSALY_OS2_ICONS_DIR "${CMAKE_SOURCE_DIR}/tests/data/os2-icons" ABSOLUTE)

# tessaly_add_test(NAME SOURCES src... LIBS lib... [PROGRAMS target...] [OWN_MAIN]
#                  [TIMEOUT seconds] [PROPERTIES prop value...])
# The one way a test program is declared: one GoogleTest executable per test folder; every test
# in it is registered with ctest. PROGRAMS: targets the tests run or load, built before them.
# OWN_MAIN: the sources bring main() (GoogleTest's is not linked). PROPERTIES: further ctest
# properties of every test in it.
function(tessaly_add_test name)
  cmake_parse_arguments(T "OWN_MAIN" "TIMEOUT" "SOURCES;LIBS;PROGRAMS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest)
  if(NOT T_OWN_MAIN)
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(T_PROGRAMS)
    add_dependencies(${name} ${T_PROGRAMS})
  endif()
  target_compile_definitions(${name} PRIVATE
    TESSALY_OS2_ICONS_DIR="${TESSALY_OS2_ICONS_DIR}"
    TESSALY_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    TESSALY_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # A test program's own code is built without optimisation in every build type: what it tests
  # (the libraries and programs) is built as configured, while optimising the tests' code took
  # half of a release build. The headers every test file reads are compiled once per program.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-O0>)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <algorithm> <filesystem> <fstream>
                            <sstream> <string> <vector>)
  # A test program is compiled as a few unity files whatever the build (most of a test file's
  # time is the headers it reads): test files keep their file-local names apart.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON)

  # The slowest test takes well under 20 seconds in the sanitizer build: a test that hangs is
  # stopped long before it holds up the whole run.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT} ${T_PROPERTIES})
endfunction()

# tessaly_add_fuzzer(NAME SOURCES src... LIBS lib...)
# Every fuzz target joins all_fuzzers and the list <build>/fuzz_targets.txt (one executable a
# line), from which the test run knows how many targets it must run.
function(tessaly_add_fuzzer name)
  cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(NOT TARGET all_fuzzers)
    add_custom_target(all_fuzzers)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tessaly_write_fuzzer_list)
  endif()
  add_dependencies(all_fuzzers ${name})
  set_property(GLOBAL APPEND PROPERTY TESSALY_FUZZERS ${name})
endfunction()

function(tessaly_write_fuzzer_list)
  get_property(fuzzers GLOBAL PROPERTY TESSALY_FUZZERS)
  set(listed "")
  foreach(fuzzer ${fuzzers})
    string(APPEND listed "$<TARGET_FILE:${fuzzer}>\n")
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz_targets.txt CONTENT "${listed}")
endfunction()

# Installed programs find the class library module, its help library and the shared platform
# library in one private folder below the library folder. TESSALY_MODULE_DIR_FROM_BIN is that
# folder as seen from the programs' folder: the programs' RPATH, and where qrxdesk looks for the
# module.
set(TESSALY_INSTALL_MODULE_DIR "${CMAKE_INSTALL_LIBDIR}/tessaly")
file(RELATIVE_PATH TESSALY_MODULE_DIR_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/tessaly")

# tessaly_install_program(TARGET [PRIVATE_LIBRARIES] [MAN page...])
# The install rules of one program: the program into the programs' folder, its man pages into
# section 1. PRIVATE_LIBRARIES: it links the shared platform library, which it finds through its
# RPATH in the private folder. (A program without it has no RPATH that could be changed: glyphbox
# is linked statically.)
function(tessaly_install_program target)
  cmake_parse_arguments(P "PRIVATE_LIBRARIES" "" "MAN" ${ARGN})
  if(P_PRIVATE_LIBRARIES)
    set_target_properties(${target} PROPERTIES
      INSTALL_RPATH "$ORIGIN/${TESSALY_MODULE_DIR_FROM_BIN}")
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Man pages are installed compressed, as Debian's policy asks and man reads them everywhere
  # (-n: no name or time in the header, so that a rebuild gives the same bytes).
  set(pages)
  foreach(page IN LISTS P_MAN)
    set(packed ${CMAKE_CURRENT_BINARY_DIR}/${page}.gz)
    add_custom_command(OUTPUT ${packed}
      COMMAND gzip -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${page} > ${packed}
      DEPENDS ${page} VERBATIM)
    list(APPEND pages ${packed})
  endforeach()
  if(pages)
    add_custom_target(${target}_man_pages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endfunction()
