# What went into the packages, for the .buildinfo that packaging/buildinfo.py
# writes beside SHA256SUMS: the file that stands for each tool and library,
# which that script turns into the Debian package that holds it and its
# version, or a Debian source package compiled here. Other versions give
# other bytes, so a user checking a release compares these first.
# Sets CPACK_PALCONV_BUILT_WITH to a list of ROLE=FILE or
# ROLE=source:PACKAGE=VERSION, and CPACK_PALCONV_ARCHITECTURE.

# palconv_toolchain_file(VARIABLE OPTION NAME): what the compiler gives for
# -print-OPTION=NAME, as a path searched on PATH where it gives a bare name.
function(palconv_toolchain_file variable option name)
  set(target)
  if(CMAKE_CXX_COMPILER_TARGET)
    set(target --target=${CMAKE_CXX_COMPILER_TARGET})
  endif()
  if(CMAKE_SYSROOT)
    list(APPEND target --sysroot=${CMAKE_SYSROOT})
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} ${target} -print-${option}=${name} OUTPUT_VARIABLE file
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  if(NOT failed AND NOT IS_ABSOLUTE "${file}")
    find_program(file_${name} ${file} NO_CACHE)
    set(file ${file_${name}})
  endif()
  set(${variable} ${file} PARENT_SCOPE)
endfunction()

# palconv_library_file(VARIABLE TARGET): the archive or shared library an
# imported TARGET links.
function(palconv_library_file variable target)
  get_target_property(location ${target} LOCATION)
  set(${variable} ${location} PARENT_SCOPE)
endfunction()

set(built_with compiler=${CMAKE_CXX_COMPILER})
if(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  set(CPACK_PALCONV_ARCHITECTURE wasm32)
  palconv_toolchain_file(linker prog-name wasm-ld)
  palconv_toolchain_file(libc file-name libc.a)
  palconv_toolchain_file(libcxx file-name libc++.a)
  list(APPEND built_with linker=${linker} libc=${libc} libc++=${libcxx})
else()
  if(WIN32)
    set(CPACK_PALCONV_ARCHITECTURE ${CPACK_SYSTEM_NAME})
    # The C library is Windows' own msvcrt.dll, linked through MinGW-w64's
    # import library and start-up code.
    set(libraries libmsvcrt.a libstdc++.a)
  else()
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE CPACK_PALCONV_ARCHITECTURE
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    set(libraries libc.so libstdc++.so)
    if("-static" IN_LIST PALCONV_LINK_OPTIONS)
      set(libraries libc.a libstdc++.a)
    endif()
  endif()
  list(GET libraries 0 libc_name)
  list(GET libraries 1 libstdcxx_name)
  palconv_toolchain_file(binutils prog-name ld)
  palconv_toolchain_file(libc file-name ${libc_name})
  palconv_toolchain_file(libstdcxx file-name ${libstdcxx_name})
  list(APPEND built_with binutils=${binutils} libc=${libc} libstdc++=${libstdcxx})
  if(TARGET palconv_zlib)
    list(APPEND built_with zlib=source:zlib=${PALCONV_ZLIB_VERSION})
  else()
    palconv_library_file(zlib ZLIB::ZLIB)
    list(APPEND built_with zlib=${zlib})
  endif()
endif()
list(APPEND built_with stb=${PALCONV_STB_INCLUDE_DIR}/stb_image_write.h)
set(CPACK_PALCONV_BUILT_WITH "${built_with}")
