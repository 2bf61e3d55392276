# Cross build for Windows x86-64 with Debian's MinGW-w64 compilers (POSIX thread model, for
# std::thread) and Wine to run what is built. Only the Qt-free libraries and their tests build:
# Qt for Windows cannot be had here.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The libraries of this build come from a folder of their own (laid by scripts/setup.sh), never
# from the Linux headers and libraries under /usr.
set(KELTO_WINDOWS_DEPS ${CMAKE_CURRENT_LIST_DIR}/../build/windows-deps)
set(CMAKE_FIND_ROOT_PATH ${KELTO_WINDOWS_DEPS} /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${KELTO_WINDOWS_DEPS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# Packages without a usable Windows build of their own: fmt header-only, GoogleTest from source.
set(fmt_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/windows)

# Static runtime libraries, so that the programs start under Wine without copied DLLs. In C++23
# GCC 12 emits std::type_info::operator== inline while its static libstdc++ also defines it; the
# two are the same code.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--allow-multiple-definition")

set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
