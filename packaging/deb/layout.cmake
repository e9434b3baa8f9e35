# Run by CPack after the install step, before the packages are made: configuration is
# installed below the prefix (so a plain `cmake --install` stays inside it), but a Debian
# package keeps it in /etc. Moves <component>/usr/etc to <component>/etc in the staging tree.
file(GLOB staged_etc LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*${CPACK_PACKAGING_INSTALL_PREFIX}/etc")
foreach(etc IN LISTS staged_etc)
  string(LENGTH "${CPACK_PACKAGING_INSTALL_PREFIX}/etc" tail)
  string(LENGTH "${etc}" length)
  math(EXPR keep "${length} - ${tail}")
  string(SUBSTRING "${etc}" 0 ${keep} component_root)
  file(RENAME "${etc}" "${component_root}/etc")
endforeach()
