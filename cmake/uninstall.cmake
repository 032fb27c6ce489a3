# Removes what the last `cmake --install` from a build directory put in place,
# whatever its prefix, spaces and all:
#
#   cmake -D BUILD_DIR=build/release -P cmake/uninstall.cmake
#
# Every file listed in BUILD_DIR/install_manifest.txt is removed, then every
# directory that this left empty, up to but never including the prefix: the
# deepest directory that holds every listed file. Nothing else is touched: a
# directory that still holds anything, of anyone's, stays.
if(NOT DEFINED BUILD_DIR)
  message(FATAL_ERROR "Name the build directory: cmake -D BUILD_DIR=build/release -P ${CMAKE_CURRENT_LIST_FILE}")
endif()
get_filename_component(manifest "${BUILD_DIR}/install_manifest.txt" ABSOLUTE)
if(NOT EXISTS "${manifest}")
  message(FATAL_ERROR "${manifest} is missing: nothing was installed from ${BUILD_DIR}")
endif()
file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
  # CMake writes a path holding ";" as two lines, the second not absolute.
  if(NOT IS_ABSOLUTE "${file}")
    message(FATAL_ERROR "${manifest} lists \"${file}\", which is not an absolute path; nothing was removed")
  endif()
endforeach()

# Sets `result` to whether `path` lies strictly inside `directory`, by plain
# string comparison, since a prefix may hold any character a pattern takes.
function(lies_inside path directory result)
  if(directory STREQUAL "/")
    set(start "/")
  else()
    set(start "${directory}/")
  endif()
  string(LENGTH "${start}" length)
  string(SUBSTRING "${path}" 0 ${length} head)
  if(head STREQUAL start AND NOT path STREQUAL directory)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

# The deepest directory that holds every file.
unset(prefix)
foreach(file IN LISTS files)
  if(NOT DEFINED prefix)
    get_filename_component(prefix "${file}" DIRECTORY)
  endif()
  lies_inside("${file}" "${prefix}" inside)
  while(NOT inside)
    get_filename_component(prefix "${prefix}" DIRECTORY)
    lies_inside("${file}" "${prefix}" inside)
  endwhile()
endforeach()

foreach(file IN LISTS files)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()

# rmdir removes a directory only if it is empty at that moment, and takes its
# name as it is, where a listing would read it as a pattern.
foreach(file IN LISTS files)
  get_filename_component(directory "${file}" DIRECTORY)
  lies_inside("${directory}" "${prefix}" inside)
  while(inside AND IS_DIRECTORY "${directory}" AND NOT IS_SYMLINK "${directory}")
    execute_process(COMMAND rmdir -- "${directory}" RESULT_VARIABLE kept OUTPUT_QUIET ERROR_QUIET)
    if(kept)
      break()
    endif()
    message(STATUS "Removed: ${directory}/")
    get_filename_component(directory "${directory}" DIRECTORY)
    lies_inside("${directory}" "${prefix}" inside)
  endwhile()
endforeach()
