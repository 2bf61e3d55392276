# The icon set, compiled in as Qt resources under their asset paths ("icons/<name>.svg").
# Artwork: the pinned lucide-static package that scripts/setup.sh installs under third_party/icons.
set(KELTO_ICON_NAMES
  arrow-down arrow-up case-sensitive check chevron-down chevron-right cloud-download command copy
  external-link eye-off eye file-code file-diff file-plus file-text folder-git-2 folder-open
  folder-plus folder folders git-branch-plus git-branch minus pencil plus refresh-cw rotate-ccw
  search settings sparkles terminal trash upload x)

set(icon_dir "${PROJECT_SOURCE_DIR}/third_party/icons/node_modules/lucide-static/icons")
set(icon_files "")
foreach(name IN LISTS KELTO_ICON_NAMES)
  set(file "${icon_dir}/${name}.svg")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Icon ${name}.svg is missing: run scripts/setup.sh to install third_party/icons")
  endif()
  set_source_files_properties("${file}" PROPERTIES QT_RESOURCE_ALIAS "icons/${name}.svg")
  list(APPEND icon_files "${file}")
endforeach()

qt_add_resources(kelto-kit kelto_icons PREFIX "/" FILES ${icon_files})
