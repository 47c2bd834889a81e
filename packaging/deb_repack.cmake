# What the post-packing scripts share: they unpack a .deb that CPack made
# with dpkg-deb, change its control files and pack it again the same way
# (timestamps from SOURCE_DATE_EPOCH, as CPack's own).
find_program(dpkg_deb dpkg-deb REQUIRED)

# Runs a command; a failure stops packing with its error output.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${err}")
  endif()
endfunction()

# Packs the unpacked tree (its DEBIAN folder and files) into deb, replacing
# it, and removes the tree.
function(repack_deb tree deb)
  run(${dpkg_deb} --root-owner-group -Zgzip --build ${tree} ${deb})
  file(REMOVE_RECURSE ${tree})
endfunction()
