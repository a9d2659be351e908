# The Windows release: zaprix-<version>-windows-x64.zip (cpack, in the build tree),
# the programs with their own licence, a short text on use, and the statically
# linked toolkit's licences, notices and origin.

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt DESTINATION .)

if(ZAPRIX_BUILD_GUI)
  # What scripts/build-qt-windows.sh wrote of the toolkit it made; another Qt says
  # only its version.
  set(qt_record ${ZAPRIX_WINDOWS_QT}/zaprix-qt-build.txt)
  set(ZAPRIX_QT_VERSION ${Qt6_VERSION})
  if(ZAPRIX_WINDOWS_QT AND EXISTS ${qt_record})
    file(STRINGS ${qt_record} qt_lines)
    foreach(line IN LISTS qt_lines)
      if(line MATCHES "^([a-z_]+)=(.*)$")
        set(qt_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
      endif()
    endforeach()
    set(ZAPRIX_QT_SOURCE "the Debian source package ${qt_source_package}, version ${qt_source_version}")
    set(ZAPRIX_QT_COMPILER "${qt_compiler}")
    set(ZAPRIX_QT_OPTIONS "${qt_configure_options}")
    install(DIRECTORY ${ZAPRIX_WINDOWS_QT}/licenses/ DESTINATION licenses/qt)
  else()
    message(WARNING "The Qt in ${Qt6_DIR} was not made by scripts/build-qt-windows.sh: "
      "the package will not say its source, nor carry its licence texts.")
    set(ZAPRIX_QT_SOURCE "not recorded (a Qt not built by scripts/build-qt-windows.sh)")
    set(ZAPRIX_QT_COMPILER "an unrecorded compiler")
    set(ZAPRIX_QT_OPTIONS "unrecorded")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/TOOLKIT.txt.in ${PROJECT_BINARY_DIR}/windows/TOOLKIT.txt @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/windows/TOOLKIT.txt DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME zaprix)
set(CPACK_PACKAGE_VENDOR "The zaprix-config developers")
set(CPACK_PACKAGE_FILE_NAME zaprix-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
