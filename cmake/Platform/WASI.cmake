# CMake 3.25 knows no WASI: what it needs of the system for the web page's
# module, found through wasm32-wasi.cmake. The module is an executable,
# named as WebAssembly is.
set(CMAKE_EXECUTABLE_SUFFIX .wasm)
set(CMAKE_STATIC_LIBRARY_PREFIX lib)
set(CMAKE_STATIC_LIBRARY_SUFFIX .a)
set(CMAKE_CXX_OUTPUT_EXTENSION .o)
