# 64-bit ARM Linux: see linux-cross.cmake.
set(PALCONV_PROCESSOR aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
