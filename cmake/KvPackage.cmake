# The Debian package of the kit: cpack -G DEB in the build folder. Its dependencies come from
# the installed binaries through dpkg-shlibdeps; the kit's own libraries travel inside it.
set(CPACK_PACKAGE_NAME kv-winsnmp)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "windowed SNMPv1, SNMPv2c and SNMPv3 management programs")
# One paragraph in lines short enough for a terminal; CPack puts the summary line above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"The KV WinSNMP kit: small windowed programs to get, set and poll the
variables of SNMP agents, walk their MIB, and receive, log and send traps,
with a transport helper, a status checker and an editor of the local
database of agents, communities and MIB variables.")
set(CPACK_PACKAGE_CONTACT "KV WinSNMP kit maintainers <kv-winsnmp@kovrane.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside what the binaries need: the dialogs are laid out in Arial's metrics, which Liberation
# Sans matches; with another font their labels clip.
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation2)
# dpkg-shlibdeps finds the kit's own libraries here instead of asking for a package of them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_GENERATOR DEB)
# The libraries are private: no ldconfig in the maintainer scripts.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/KvDebWithoutLdconfig.cmake)
include(CPack)
