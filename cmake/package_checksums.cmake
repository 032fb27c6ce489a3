# Run by CPack after each generator has made its packages and before it copies
# them out of its staging area: takes what CPack leaves to the build machine
# out of them (see packaging/normalise_packages.py), then lists their SHA-256
# sums, by bare file name, in SHA256SUMS beside where the packages go, so
# that `sha256sum -c SHA256SUMS` checks them there. Each cpack run begins the
# list afresh, so that it never names an older run's packages. Beside each
# package goes its .buildinfo (packaging/buildinfo.py): the versions it was
# built with, which SHA256SUMS does not list, since it differs wherever they
# do, and tells why the packages differ.
if(NOT DEFINED ENV{PALCONV_SHA256SUMS_BEGUN})
  file(REMOVE ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS)
  set(ENV{PALCONV_SHA256SUMS_BEGUN} 1)
endif()
if(NOT CPACK_PALCONV_PYTHON)
  message(FATAL_ERROR "Packaging needs Python 3, which was not found when configuring")
endif()
execute_process(COMMAND ${CPACK_PALCONV_PYTHON} ${CPACK_PALCONV_SOURCE_DIR}/packaging/normalise_packages.py
                        ${CPACK_PACKAGE_FILES} COMMAND_ERROR_IS_FATAL ANY)
set(sums "")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  file(SHA256 ${package} sum)
  cmake_path(GET package FILENAME name)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(APPEND ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS "${sums}")
set(built_with)
foreach(each IN LISTS CPACK_PALCONV_BUILT_WITH)
  list(APPEND built_with --built-with=${each})
endforeach()
execute_process(COMMAND ${CPACK_PALCONV_PYTHON} ${CPACK_PALCONV_SOURCE_DIR}/packaging/buildinfo.py
                        --version=${CPACK_PACKAGE_VERSION} --architecture=${CPACK_PALCONV_ARCHITECTURE}
                        --directory=${CPACK_PACKAGE_DIRECTORY} ${built_with} ${CPACK_PACKAGE_FILES}
                COMMAND_ERROR_IS_FATAL ANY)
