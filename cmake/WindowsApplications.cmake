# The Windows programs as they are handed out: each a single static executable with
# the program's icon and version information, the window's programs without a
# console, and the toolkit's platform plugins linked in.

# The icon is the window's own (src/ui/icons), in Windows' format. ImageMagick reads
# the XPM images as the toolkit does, "None" as transparent. (On Windows itself,
# convert.exe is the system's file-system tool: only ImageMagick 7's magick will do.)
if(CMAKE_HOST_WIN32)
  find_program(ZAPRIX_MAGICK NAMES magick)
else()
  find_program(ZAPRIX_MAGICK NAMES magick convert)
endif()
set(zaprix_icon_sources
  ${PROJECT_SOURCE_DIR}/src/ui/icons/zaprix16.xpm
  ${PROJECT_SOURCE_DIR}/src/ui/icons/zaprix32.xpm)
set(ZAPRIX_ICON_FILE ${PROJECT_BINARY_DIR}/windows/zaprix.ico)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/windows)
if(ZAPRIX_MAGICK)
  add_custom_command(OUTPUT ${ZAPRIX_ICON_FILE}
    COMMAND ${ZAPRIX_MAGICK} ${zaprix_icon_sources} ${ZAPRIX_ICON_FILE}
    DEPENDS ${zaprix_icon_sources}
    COMMENT "Making the program's icon")
  add_custom_target(zaprix_icon DEPENDS ${ZAPRIX_ICON_FILE})
else()
  message(WARNING "No ImageMagick: the Windows programs get no icon of their own.")
endif()

# zaprix_windows_program(TARGET DESCRIPTION [GUI] [PLATFORMS plugin...])
function(zaprix_windows_program target description)
  cmake_parse_arguments(PARSE_ARGV 2 arg "GUI" "" "PLATFORMS")
  if(NOT TARGET ${target})
    return()
  endif()
  set(ZAPRIX_RC_NAME ${target})
  set(ZAPRIX_RC_DESCRIPTION "${description}")
  set(ZAPRIX_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},0,0")
  set(rc ${PROJECT_BINARY_DIR}/windows/${target}.rc)
  set(ZAPRIX_RC_ICON "")
  if(TARGET zaprix_icon)
    set(ZAPRIX_RC_ICON "IDI_ICON1 ICON \"${ZAPRIX_ICON_FILE}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/app.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  if(TARGET zaprix_icon)
    set_source_files_properties(${rc} TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS ${ZAPRIX_ICON_FILE})
    add_dependencies(${target} zaprix_icon)
  endif()
  if(arg_GUI)
    set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
  endif()
  if(arg_PLATFORMS)
    # Only the named platforms, so that the program cannot start on another by chance.
    qt_import_plugins(${target} INCLUDE_BY_TYPE platforms ${arg_PLATFORMS})
  endif()
endfunction()

if(ZAPRIX_BUILD_GUI)
  # The plugins are named here, so their targets must be known here too.
  find_package(Qt6 REQUIRED COMPONENTS Gui)
endif()

zaprix_windows_program(zaprix-config "ZAPRIX board configuration" GUI PLATFORMS Qt6::QWindowsIntegrationPlugin)
zaprix_windows_program(zaprix-demo "ZAPRIX board configuration, with simulated boards" GUI
  PLATFORMS Qt6::QWindowsIntegrationPlugin)
zaprix_windows_program(zaprix "ZAPRIX board command line")

# The window's test programs run on the offscreen platform, which a static toolkit
# does not link unless asked.
foreach(suite zaprix_window_tests zaprix_demo_tests zaprix_reliability_tests zaprix_windows_window_tests)
  if(ZAPRIX_BUILD_GUI AND TARGET ${suite})
    qt_import_plugins(${suite} INCLUDE Qt6::QOffscreenIntegrationPlugin)
  endif()
endforeach()
