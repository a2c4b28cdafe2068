# Run by CPack after the Debian package is built (CPACK_POST_BUILD_SCRIPTS). CPack gives a
# package whose shared objects lie below /usr/lib a postinst and a postrm that call ldconfig,
# and knows no setting against it. The kit's libraries are private (lib/kv-winsnmp, found
# through the programs' RUNPATH), so the dynamic linker's cache has nothing to learn of them,
# and Debian runs ldconfig through a trigger where it is needed: the package is built again
# without those two scripts, everything else as CPack made it.
find_program(KV_DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${KV_DPKG_DEB} --raw-extract "${package}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  foreach(script postinst postrm)
    set(path "${tree}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(READ "${path}" text)
      # Only scripts that do nothing but ldconfig go; one with more to do would be kept.
      string(REGEX REPLACE "#![^\n]*\n|set -e\n|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then\n|[ \t]*ldconfig\n|fi\n|[ \t\n]" "" rest "${text}")
      if(NOT rest STREQUAL "")
        message(FATAL_ERROR "${script} of ${package} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE "${path}")
    endif()
  endforeach()
  execute_process(COMMAND ${KV_DPKG_DEB} --root-owner-group -Zgzip --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
