# Read by CPack before each generator runs. CPack stamps every member of the
# .deb and the zip with SOURCE_DATE_EPOCH, so that the packages say when the
# sources last changed, not when they were built. A caller's own value wins;
# otherwise it is the last commit's date in a git clone, and the newest
# changelog entry's date in a tree without git (an unpacked source archive).
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(source ${CPACK_PALCONV_SOURCE_DIR})
  if(EXISTS ${source}/.git)
    # safe.directory: the clone's owner must not decide the date, and git
    # refuses a clone that another user owns.
    execute_process(COMMAND git -c safe.directory=${source} -C ${source} log -1 --format=%ct
                    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  else()
    include(${CMAKE_CURRENT_LIST_DIR}/release_date.cmake)
    palconv_changelog_date(${source}/packaging/changelog day epoch)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
