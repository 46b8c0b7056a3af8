# QRX is a class library: it reaches the system only through the platform's programming
# interfaces, as it would on the real system. Fails, naming file and line, when a source under
# MODULE_DIR includes a POSIX or C header (<...h>, <sys/...>), <filesystem>, or a platform header
# that only a host may use.
#
#   cmake -DMODULE_DIR=<wps folder> -P module_includes.cmake
if(NOT IS_DIRECTORY "${MODULE_DIR}")
  message(FATAL_ERROR "no module folder: '${MODULE_DIR}'")
endif()

# The platform headers a class library is written against.
set(module_headers
  os2def.h dos_calls.h win_calls.h prf_calls.h pm_resource.h som.h drg.h
  wpobject.h wpfilesys.h wpfolder.h wptransient.h wpshadow.h wpprogram.h)

file(GLOB_RECURSE sources "${MODULE_DIR}/*.cpp" "${MODULE_DIR}/*.h")
if(NOT sources)
  message(FATAL_ERROR "no sources under ${MODULE_DIR}")
endif()

set(faults "")
set(checked 0)
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines)
  file(RELATIVE_PATH name "${MODULE_DIR}/.." "${source}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]+)[>\"]")
      continue()
    endif()
    math(EXPR checked "${checked} + 1")
    set(kind "${CMAKE_MATCH_1}")
    set(header "${CMAKE_MATCH_2}")
    set(why "")
    if(kind STREQUAL "<")
      if(header MATCHES "\\.h$" OR header MATCHES "/")
        set(why "a POSIX or C header")
      elseif(header STREQUAL "filesystem")
        set(why "the host's file system")
      endif()
    elseif(header MATCHES "^platform/(.*)$")
      list(FIND module_headers "${CMAKE_MATCH_1}" known)
      if(known EQUAL -1)
        set(why "a host-only platform header")
      endif()
    endif()
    if(why)
      string(APPEND faults "  ${name}:${number}: ${header} (${why})\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "QRX goes around the platform's interfaces:\n${faults}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no includes found under ${MODULE_DIR}")
endif()
message(STATUS "${checked} includes checked")
