# Cross-compiles the conversions to WebAssembly for the web page, with
# Debian's clang-16, lld-16, wasi-libc and LLVM's libc++ built for
# wasm32-wasi: no emscripten and no SDK of its own.
set(CMAKE_SYSTEM_NAME WASI)
# Platform/WASI.cmake beside this file says what CMake needs of it.
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})
set(CMAKE_SYSTEM_PROCESSOR wasm32)

set(CMAKE_CXX_COMPILER clang++-16)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)

# Only the wasm headers are searched, named one by one, so that none of the
# host's glibc headers under /usr/include can stand in for a missing one.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES /usr/lib/llvm-16/include/wasm32-wasi/c++/v1
                                           /usr/lib/llvm-16/lib/clang/16/include /usr/include/wasm32-wasi)
# The wasm libc++ is built without exceptions: code that could throw would
# not link (__cxa_throw is missing), so none is compiled that way. The
# linker is given the compile flags too, where -nostdinc means nothing.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -fno-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wno-unused-command-line-argument")

set(CMAKE_FIND_ROOT_PATH /usr/lib/wasm32-wasi /usr/include/wasm32-wasi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
