# The Debian package on Linux and a zip on Windows, made by CPack.
set(CPACK_PACKAGE_NAME palconv)
set(CPACK_PACKAGE_VENDOR "the palconv authors")
set(CPACK_PACKAGE_CONTACT "the palconv authors <palconv@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert 16-bit colour words to palette files and back")
set(CPACK_PACKAGE_DESCRIPTION "palconv reads a headerless file of 16-bit colour words, as found in old
binary files, and writes a palette that image and palette editors load: raw
8-bit RGB triples, or a GIMP, JASC, Adobe, RIFF, hex, Paint.NET or PNG
palette. unpalconv turns such a palette, once edited, back into colour
words, so that the new colours can go back into the file they came from.
palfind tells where in a file its colour words lie.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})

# The same commit gives the same packages, byte for byte, wherever, whenever
# and by whomever it is built, with SHA256SUMS beside them.
find_package(Python3 COMPONENTS Interpreter)
set(CPACK_PALCONV_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_PALCONV_PYTHON ${Python3_EXECUTABLE})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/source_date_epoch.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_staging.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_checksums.cmake)

if(CMAKE_SYSTEM_NAME STREQUAL "WASI")
  # The page, in a folder of its own: unzipped, its index.html opens as it is.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME palconv-web-${PROJECT_VERSION})
  set(CPACK_STRIP_FILES OFF)
elseif(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/buildinfo.cmake)
include(CPack)
