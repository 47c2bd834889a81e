# inkband_install_for_prefix(SOURCE DESTINATION COMPONENT FROM TO): installs
# SOURCE into DESTINATION (relative to the install prefix) with FROM replaced
# by TO, in which @PREFIX@ stands for the prefix the install is made under.
# That prefix is known only when installing: cmake --install --prefix gives
# one, CPack its packaging prefix (/usr), whatever the tree was configured
# with. For files that must name installed paths in full (a systemd unit's
# program, a pkg-config file's prefix).
function(inkband_install_for_prefix source destination component from to)
  get_filename_component(name ${source} NAME)
  set(built ${CMAKE_CURRENT_BINARY_DIR}/for-prefix/${name})
  install(
    CODE "file(READ [[${source}]] text)
    string(REPLACE [[@PREFIX@]] \"\${CMAKE_INSTALL_PREFIX}\" to [[${to}]])
    string(REPLACE [[${from}]] \"\${to}\" text \"\${text}\")
    file(WRITE [[${built}]] \"\${text}\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${destination}\" TYPE FILE
         PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES [[${built}]])"
    COMPONENT ${component})
endfunction()
