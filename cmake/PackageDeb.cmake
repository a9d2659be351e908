# The Debian package, made by CPack from the install rules: `cpack -G DEB` in the build
# folder (scripts/test-package.sh builds and checks it). Linux only.

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(ZAPRIX_PACKAGE_MAINTAINER "The zaprix-config developers <zaprix-config@users.noreply.example>")

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME zaprix-config)
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGE_VENDOR "The zaprix-config developers")
  set(CPACK_PACKAGE_CONTACT "${ZAPRIX_PACKAGE_MAINTAINER}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration utility for the ZAPRIX USB input board")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The extended description; CPack indents it and marks the empty line for the control
  # file, and takes the synopsis from the summary above.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The ZAPRIX board wires buttons, switches and rotary encoders to a computer and
shows up as a USB game controller with 32 inputs and up to 128 buttons.
zaprix-config reads the settings stored in the board and writes each change
back at once, shows the 128 buttons live and runs the board's self-diagnostic.

The package holds the application, its command line, a demo on simulated
boards, and the udev rule that gives the user at the seat access to the board.")
  # Libraries come from the binaries; Qt's platform plugins are loaded at run time, so
  # no binary names them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/linux/postinst
    ${PROJECT_SOURCE_DIR}/packaging/linux/postrm)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
