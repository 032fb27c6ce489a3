# add_program(NAME DESCRIPTION): a program from src/NAME.cpp, linked with the conversion
# and the shared front end, with its version resource and manifest on
# Windows, its manual page doc/NAME.1.in elsewhere, and its install rule.
#
# add_program_variant(TARGET PROGRAM LIBRARY...): PROGRAM built again as
# TARGET, for the tests and the benchmark, linked with LIBRARY... instead;
# nothing of it is installed.
#
# add_library_variant(NAME LIBRARY DEFINITION): a copy of LIBRARY built
# with DEFINITION, such as one that forces a path the machine would not take.
if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/release_date.cmake)
endif()

function(add_program name description)
  set(resource)
  if(WIN32)
    enable_language(RC)
    set(PALCONV_PROGRAM ${name})
    set(PALCONV_PROGRAM_DESCRIPTION ${description})
    set(PALCONV_VERSION_QUAD ${PROJECT_VERSION}.0)
    string(REPLACE "." "," PALCONV_VERSION_COMMAS ${PALCONV_VERSION_QUAD})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/palconv.manifest ${name}.manifest @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/palconv.rc.in ${name}.rc @ONLY)
    set(resource ${PROJECT_BINARY_DIR}/${name}.rc)
  endif()
  add_program_variant(${name} ${name} palconv_io palette)
  if(resource)
    target_sources(${name} PRIVATE ${resource})
  endif()
  if(WIN32)
    install(TARGETS ${name} DESTINATION .)
    return()
  endif()
  install(TARGETS ${name})
  configure_file(${PROJECT_SOURCE_DIR}/doc/${name}.1.in ${name}.1 @ONLY)
  add_custom_command(OUTPUT ${name}.1.gz COMMAND gzip -9n -c ${name}.1 > ${name}.1.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/${name}.1)
  add_custom_target(${name}_manual ALL DEPENDS ${name}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

function(add_program_variant target program)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/${program}.cpp)
  target_link_libraries(${target} PRIVATE ${ARGN})
  target_compile_definitions(${target} PRIVATE PALCONV_VERSION="${PROJECT_VERSION}")
  # Set by the presets: the release build is static, so that it starts fast.
  target_link_options(${target} PRIVATE ${PALCONV_LINK_OPTIONS})
endfunction()

function(add_library_variant name library definition)
  get_target_property(sources ${library} SOURCES)
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE ${definition})
endfunction()
