# Tests of the Windows cross build: GoogleTest built from Debian's sources
# (there is no MinGW package of it), and every test program run under Wine in
# a prefix of the build folder's own.

set(T310_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH
  "GoogleTest's sources, built with the cross compiler for the Windows tests")
if(NOT EXISTS ${T310_GOOGLETEST_SOURCE}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources at ${T310_GOOGLETEST_SOURCE} "
    "(Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
# Gives GTest::gtest, GTest::gmock and GTest::gtest_main, as find_package does.
add_subdirectory(${T310_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Each Wine process takes a second or more to start: a test program as one
# CTest entry ran the three suites in about 15 s here (2 cores), each test in
# a process of its own in about 140 s.
option(T310_WINE_TESTS_ONE_BY_ONE
  "Under Wine, run each test in a process of its own (listed when CTest starts)" OFF)

set(T310_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH
  "The Wine prefix the Windows tests run in; it belongs to this build")
set(T310_WINE_RUN ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh)
# Targets made from here on run under Wine whenever CMake or CTest runs them.
set(CMAKE_CROSSCOMPILING_EMULATOR ${T310_WINE_RUN} ${T310_WINEPREFIX})
# Wine shows the build machine's root as drive Z:, so paths compiled into the
# tests name the same files there.
set(T310_HOST_ROOT "Z:")

# Before any test: the prefix, and a small drive S: to fill (where the
# machine lets a tmpfs be mounted); after the last, the drive goes again.
set(t310_small_drive_args ${T310_WINE_RUN} ${T310_WINEPREFIX}
  ${CMAKE_BINARY_DIR}/wine-small-drive s)
add_test(NAME WinePrefixAndSmallDrive
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-small-drive.sh mount ${t310_small_drive_args})
add_test(NAME WineSmallDriveRemoved
  COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/wine-small-drive.sh unmount ${t310_small_drive_args})
set_tests_properties(WinePrefixAndSmallDrive PROPERTIES FIXTURES_SETUP WinePrefix)
set_tests_properties(WineSmallDriveRemoved PROPERTIES FIXTURES_CLEANUP WinePrefix)
# What every Windows test gets.
set(T310_WINE_TEST_PROPERTIES FIXTURES_REQUIRED WinePrefix ENVIRONMENT T310_SMALL_DRIVE=S:)
