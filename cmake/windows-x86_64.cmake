# Cross build for Windows x86-64 with Debian's MinGW-w64 compilers (POSIX thread model, for
# std::thread) and Wine to run what is built.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The libraries of this build come from a folder of their own (laid by scripts/windows_deps.sh),
# never from the Linux headers and libraries under /usr.
set(KELTO_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps)
get_filename_component(KELTO_WINDOWS_DEPS ${KELTO_WINDOWS_DEPS} REALPATH)
set(CMAKE_FIND_ROOT_PATH ${KELTO_WINDOWS_DEPS} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${KELTO_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# That Qt was built with Debian's Linux Qt of the same version as its tools (moc, rcc, uic).
set(QT_HOST_PATH /usr)
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)

# Packages without a usable Windows build of their own: fmt and spdlog header-only, GoogleTest
# from source.
set(fmt_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
set(spdlog_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)

# Qt's libraries use MinGW's C++ and thread runtimes as DLLs, so the programs do too: one copy of
# each runtime in a process. The DLLs sit in the folder's bin/ beside Qt's; the test runs find
# them through WINEPATH and the program has them copied beside it.
set(KELTO_WINDOWS_DLL_DIR ${KELTO_WINDOWS_DEPS}/bin)

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
