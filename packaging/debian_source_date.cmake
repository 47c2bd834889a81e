# CPack reads this before packing (CPACK_PROJECT_CONFIG_FILE). Every
# timestamp in the packages (archive members, file mtimes) becomes
# SOURCE_DATE_EPOCH, so that two builds of one release give byte-identical
# packages. Unless the environment sets it already, it is the date of the
# release's changelog entry, as Debian's own package builds take it; a
# release's new entry moves it on, so an upgraded package's files are newer
# than the old ones (Debian's cups package refreshes a driver's queues when
# its ppd-updater file's date changes).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  # The newest entry is the first; its trailer line ends with the date.
  file(STRINGS ${CPACK_INKBAND_SOURCE_DIR}/packaging/changelog.in trailers REGEX "^ -- ")
  list(GET trailers 0 trailer)
  string(REGEX REPLACE "^ -- .*  " "" date "${trailer}")
  execute_process(COMMAND date --utc --date=${date} +%s OUTPUT_VARIABLE epoch RESULT_VARIABLE rc
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "packaging/changelog.in: no date in '${trailer}'")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()
