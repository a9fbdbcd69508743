# Run by cpack once the packages are built (CPACK_POST_BUILD_SCRIPTS).
# cpack gives a Debian package with a shared object below /usr/lib a
# postinst and a postrm that run ldconfig. armplot's only shared objects
# are its modules in /usr/lib/armplot, which the programs load by path
# with dlopen, never through the linker's cache, so such a script has
# nothing to do: each package is unpacked, the two scripts are taken out
# where they hold nothing but that ldconfig call, and it is packed again.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_DEB dpkg-deb)
if(NOT DPKG_DEB)
  message(WARNING "dpkg-deb fehlt: die Pakete behalten den Aufruf von ldconfig")
  return()
endif()
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(root ${deb}.root)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${DPKG_DEB} -R ${deb} ${root} COMMAND_ERROR_IS_FATAL ANY)
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path ${root}/DEBIAN/${script})
    if(EXISTS ${path})
      file(READ ${path} text)
      # What cpack writes: the shell line, set -e and one if with ldconfig.
      string(REGEX REPLACE "#![^\n]*\n|set -e\n|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then\n\tldconfig\nfi\n|\n" "" rest "${text}")
      if(rest STREQUAL "")
        file(REMOVE ${path})
        set(changed TRUE)
      endif()
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip -b ${root} ${deb}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${root})
endforeach()
