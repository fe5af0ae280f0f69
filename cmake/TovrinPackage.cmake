# The Debian package, built by `cpack -G DEB` (scripts/package).
#
# One package holds the programs, the data and the three dialog libraries:
# the libraries link Tovrin's code in statically and need only Qt, nothing in
# Debian depends on them, and a split would add a package to install for no
# program that needs less than the whole.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tovrin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${TOVRIN_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "programmer for one-time-programmable microcontrollers")
set(CPACK_PACKAGE_DESCRIPTION "Tovrin is the desktop side of a USB HID device programmer for
one-time-programmable microcontrollers: it reads chip definitions, loads
Intel HEX or QVB project files, sets the chip's option words and rolling
code, and downloads the programming image to the burner.

The package holds the desktop program tovrin, tovrin-cli for scripts and
production lines, the simulated burner tovrin-burnersim, the dialog
libraries libRyl, libMard and libPickwell, and the udev rule that gives
the burner to the user at the seat and to the plugdev group.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TOVRIN_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Lets dpkg-shlibdeps find the dialog libraries inside the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
# The Chinese texts of the window and of the chip definitions need a CJK face;
# signing a job runs ssh-keygen (checking one needs only libcrypto, found by
# shlibdeps). The line view and `history` read factory times by the zone
# files; without them they fall back to UTC.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei, openssh-client, tzdata")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/postrm
  ${PROJECT_SOURCE_DIR}/packaging/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
set(CPACK_STRIP_FILES ON)

include(CPack)
