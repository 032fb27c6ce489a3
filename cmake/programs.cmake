# add_program(NAME DESCRIPTION): a program from src/programs/NAME.cpp, linked with the
# run both programs share, with its version resource and manifest on
# Windows, its manual page doc/NAME.1.in elsewhere, and its install rule.
#
# add_program_variant(TARGET PROGRAM LIBRARY...): PROGRAM built again as
# TARGET, for the tests and the benchmark, linked with LIBRARY... first;
# nothing of it is installed.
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
    configure_file(${PROJECT_SOURCE_DIR}/packaging/palconv.manifest ${PROJECT_BINARY_DIR}/${name}.manifest @ONLY)
    configure_file(${PROJECT_SOURCE_DIR}/packaging/palconv.rc.in ${PROJECT_BINARY_DIR}/${name}.rc @ONLY)
    set(resource ${PROJECT_BINARY_DIR}/${name}.rc)
  endif()
  add_program_variant(${name} ${name} front_end)
  if(resource)
    target_sources(${name} PRIVATE ${resource})
  endif()
  if(WIN32)
    install(TARGETS ${name} DESTINATION .)
    return()
  endif()
  install(TARGETS ${name})
  configure_file(${PROJECT_SOURCE_DIR}/doc/${name}.1.in ${PROJECT_BINARY_DIR}/${name}.1 @ONLY)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${name}.1.gz COMMAND gzip -9n -c ${name}.1 > ${name}.1.gz
                     DEPENDS ${PROJECT_BINARY_DIR}/${name}.1 WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  add_custom_target(${name}_manual ALL DEPENDS ${PROJECT_BINARY_DIR}/${name}.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/${name}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

function(add_program_variant target program)
  add_executable(${target} ${PROJECT_SOURCE_DIR}/src/programs/${program}.cpp)
  target_link_libraries(${target} PRIVATE ${ARGN} png_decoder palconv_warnings)
  # Where the README and the scripts look for them, whatever folder made them.
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
  target_compile_definitions(${target} PRIVATE PALCONV_VERSION="${PROJECT_VERSION}")
  # Set by the presets: the release build is static, so that it starts fast.
  target_link_options(${target} PRIVATE ${PALCONV_LINK_OPTIONS})
endfunction()
