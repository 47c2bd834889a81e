# Read by CPack before it packs (CPACK_PROJECT_CONFIG_FILE): the packages'
# timestamps, and for a cross build where dpkg-shlibdeps finds the
# architecture's libraries.
include(${CMAKE_CURRENT_LIST_DIR}/debian_source_date.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/debian_cross.cmake)
