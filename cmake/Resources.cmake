# Every embedded resource, in resource order: the order fixes each resource's
# index and so the factory preset ids. Add new files at their place in the list.
set(WENDROSIL_RESOURCE_DIR "${CMAKE_CURRENT_LIST_DIR}/../resources")

set(WENDROSIL_RESOURCES
  "${WENDROSIL_RESOURCE_DIR}/presets/Default1.xml")
