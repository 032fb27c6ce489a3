# ZLIB::ZLIB: zlib, which inflates the image data of PNG pictures.
#
# zlib is the target's own where there is one: the build machine's
# zlib1g-dev, its static archive when the programs link -static, or
# MinGW's libz-mingw-w64-dev. Where the target has none (the other
# processors), it is compiled here from Debian's zlib source package with
# the target's compiler and flags: apt-get source fetches it into the build
# tree, checked against the archive's signed index; PALCONV_ZLIB_SOURCE
# names an unpacked copy to use instead.
# The version is fixed, so that the same commit always builds the same
# program; it moves, by hand, to what the Debian release serves.
set(PALCONV_ZLIB_VERSION "1:1.2.13.dfsg-1" CACHE STRING "The zlib source package to compile where the target has none")

if("-static" IN_LIST PALCONV_LINK_OPTIONS)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()
if(TARGET ZLIB::ZLIB)
  return()
endif()
find_package(ZLIB GLOBAL)
if(ZLIB_FOUND)
  return()
endif()

# palconv_debian_source(PACKAGE VERSION VARIABLE): sets VARIABLE to the
# unpacked source package PACKAGE at VERSION.
function(palconv_debian_source package version variable)
  string(REGEX REPLACE "[0-9.]+$" "" name ${package})
  string(TOUPPER ${name} name)
  if(PALCONV_${name}_SOURCE)
    set(${variable} ${PALCONV_${name}_SOURCE} PARENT_SCOPE)
    return()
  endif()
  set(directory ${PROJECT_BINARY_DIR}/debian-sources/${package})
  if(NOT EXISTS ${directory}/${version}.fetched)
    file(REMOVE_RECURSE ${directory})
    file(MAKE_DIRECTORY ${directory})
    message(STATUS "Fetching Debian's ${package} ${version} source package")
    execute_process(COMMAND apt-get source --only-source -q ${package}=${version} WORKING_DIRECTORY ${directory}
                    RESULT_VARIABLE failed OUTPUT_QUIET ERROR_VARIABLE errors)
    if(failed)
      message(FATAL_ERROR "apt-get source ${package}=${version} failed; it needs a deb-src entry for the "
                          "archive (see .ci/run):\n${errors}")
    endif()
    file(TOUCH ${directory}/${version}.fetched)
  endif()
  file(GLOB unpacked LIST_DIRECTORIES true ${directory}/${package}-*)
  set(${variable} ${unpacked} PARENT_SCOPE)
endfunction()

enable_language(C)
palconv_debian_source(zlib ${PALCONV_ZLIB_VERSION} zlib)
add_library(palconv_zlib STATIC)
foreach(file adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
  target_sources(palconv_zlib PRIVATE ${zlib}/${file}.c)
endforeach()
target_include_directories(palconv_zlib SYSTEM PUBLIC ${zlib})
add_library(ZLIB::ZLIB ALIAS palconv_zlib)
