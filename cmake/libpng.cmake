# PNG::PNG: libpng, which reads PNG pictures, with the zlib under it.
#
# A Linux build for the build machine takes Debian's libpng-dev and
# zlib1g-dev, their static archives when the programs link -static. With
# PALCONV_BUILD_LIBPNG, on by default when cross-compiling (Windows, where
# Debian has no libpng, and the other processors), libpng is compiled here
# from Debian's libpng1.6 source package with the target's compiler and
# flags. zlib is the target's own where there is one (the build machine's,
# or MinGW's libz-mingw-w64-dev) and otherwise compiled from Debian's zlib
# source package. apt-get source fetches each into the build tree, checked
# against the archive's signed index; PALCONV_LIBPNG_SOURCE and
# PALCONV_ZLIB_SOURCE name an unpacked copy to use instead.
option(PALCONV_BUILD_LIBPNG "Compile libpng from Debian's source package" ${CMAKE_CROSSCOMPILING})
# The versions are fixed, so that the same commit always builds the same
# program; each moves, by hand, to what the Debian release serves, whose
# libpng-dev the Linux build links.
set(PALCONV_LIBPNG_VERSION "1.6.39-2+deb12u5" CACHE STRING "The libpng1.6 source package to compile")
set(PALCONV_ZLIB_VERSION "1:1.2.13.dfsg-1" CACHE STRING "The zlib source package to compile where the target has none")

if("-static" IN_LIST PALCONV_LINK_OPTIONS)
  set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
endif()
if(NOT PALCONV_BUILD_LIBPNG)
  find_package(PNG REQUIRED GLOBAL)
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
find_package(ZLIB GLOBAL)
if(NOT ZLIB_FOUND)
  palconv_debian_source(zlib ${PALCONV_ZLIB_VERSION} zlib)
  add_library(palconv_zlib STATIC)
  foreach(file adler32 compress crc32 deflate infback inffast inflate inftrees trees uncompr zutil)
    target_sources(palconv_zlib PRIVATE ${zlib}/${file}.c)
  endforeach()
  target_include_directories(palconv_zlib SYSTEM PUBLIC ${zlib})
  add_library(ZLIB::ZLIB ALIAS palconv_zlib)
endif()

palconv_debian_source(libpng1.6 ${PALCONV_LIBPNG_VERSION} libpng)
add_library(palconv_libpng STATIC)
foreach(file png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite
             pngwtran pngwutil)
  target_sources(palconv_libpng PRIVATE ${libpng}/${file}.c)
endforeach()
# libpng takes NEON where the processor has it, as Debian's arm64 build does.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "aarch64")
  foreach(file arm_init filter_neon_intrinsics palette_neon_intrinsics)
    target_sources(palconv_libpng PRIVATE ${libpng}/arm/${file}.c)
  endforeach()
endif()
# libpng's default configuration, which Debian builds too.
configure_file(${libpng}/scripts/pnglibconf.h.prebuilt ${CMAKE_CURRENT_BINARY_DIR}/libpng/pnglibconf.h COPYONLY)
target_include_directories(palconv_libpng SYSTEM PUBLIC ${libpng} ${CMAKE_CURRENT_BINARY_DIR}/libpng)
target_link_libraries(palconv_libpng PUBLIC ZLIB::ZLIB $<$<NOT:$<BOOL:${WIN32}>>:m>)
add_library(PNG::PNG ALIAS palconv_libpng)
