# spdlog for the Windows build, header-only over the header-only fmt: Debian builds its spdlog
# library for Linux alone.
find_path(KELTO_SPDLOG_INCLUDE_DIR spdlog/spdlog.h REQUIRED)
if(NOT TARGET fmt::fmt)
  find_package(fmt REQUIRED)
endif()
add_library(spdlog::spdlog INTERFACE IMPORTED)
set_target_properties(spdlog::spdlog PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${KELTO_SPDLOG_INCLUDE_DIR}
  INTERFACE_COMPILE_DEFINITIONS SPDLOG_HEADER_ONLY=1
  INTERFACE_LINK_LIBRARIES fmt::fmt)
set(spdlog_FOUND TRUE)
