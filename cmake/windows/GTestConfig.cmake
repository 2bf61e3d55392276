# GoogleTest for the Windows build, compiled from Debian's source package: its prebuilt
# libraries are for Linux alone.
if(NOT TARGET GTest::gtest)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
set(GTest_FOUND TRUE)
