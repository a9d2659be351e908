# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads), whose
# programs run here under Wine:
#   cmake -S . -B build-windows -G Ninja \
#         -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DZAPRIX_WINDOWS_QT="$(scripts/build-qt-windows.sh)"
# (or -DZAPRIX_BUILD_GUI=OFF without a Qt for Windows). scripts/test-windows.sh does
# this, with GoogleTest built for the same target.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZAPRIX_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZAPRIX_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZAPRIX_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZAPRIX_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZAPRIX_MINGW_TRIPLET})
# The Qt for Windows (scripts/build-qt-windows.sh) is a root of its own: its packages
# find one another by paths inside its prefix, which are searched under the roots only.
if(ZAPRIX_WINDOWS_QT)
  list(APPEND CMAKE_FIND_ROOT_PATH "${ZAPRIX_WINDOWS_QT}")
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZAPRIX_WINDOWS_QT)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine has no mingw runtime DLLs (libstdc++, libgcc, winpthread) on its path: a
# dynamically linked program exits at once with code 53 and prints nothing.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# CTest and the test discovery run every program through Wine, in a prefix of this
# build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")

# Listing a test program's cases needs Wine too; do it when CTest runs, under the
# Wine server the test script has started, rather than at build time.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
