# 64-bit IBM Z (big-endian) Linux: see linux-cross.cmake.
set(PALCONV_PROCESSOR s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
