# Run by CPack between installing into its staging directory and packing it.
# Installing makes directories under the umask, whatever
# CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS says; the packages must not
# depend on it. Files keep the modes that install() gave them.
file(GLOB_RECURSE staged LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(path IN LISTS staged)
  if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
    file(CHMOD ${path} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
