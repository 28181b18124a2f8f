# Makes a patched copy of Debian's JUCE modules the JUCE of every target: the
# plug-in's shared code, the bundle, the host build, the tools, the tests and
# the benchmarks, in plain and sanitizer builds alike.
#
# At configure time the modules are copied into <build>/juce/modules and each
# patch under cmake/patches/ is applied there with `patch` (no fuzz); the
# configuration stops if one no longer applies. JUCE's own package file is then
# loaded with the copy in place of the installed modules. The copy is remade
# whenever a patch or the installed modules' folder changes.

set(WENDROSIL_JUCE_VERSION 7.0.5)
set(WENDROSIL_JUCE_PATCHES
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-input-mapping-by-reference.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-parameters-refuse-non-finite-values.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-popup-menu-prepared-bounds.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-popup-menu-scrolls-from-the-first-tick.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-long-blocks-in-pieces.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-state-trailer-size-checked.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-child-process-closes-once.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-x11-plugin-errors-stay-in-the-plugin.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-restart-after-the-hosts-call.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-host-calls-checked.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-open-document-reaps-its-child.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-plugin-message-thread-waits-for-events.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-x11-plugin-needs-its-hosts-display.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-views-share-the-hosts-run-loop.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-notices-never-wait-in-the-host.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-state-read-whole-within-a-cap.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-vst3-host-calls-checked-further.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-x11-dark-mode-query-reaps-its-child.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-timer-thread-sleeps-until-its-next-timer.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-x11-window-hears-when-it-is-covered.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-x11-idle-window-rests-its-frame-timer.patch"
  "${CMAKE_CURRENT_LIST_DIR}/patches/juce-x11-no-window-no-top-level-watch.patch")

find_file(WENDROSIL_SYSTEM_JUCE_CONFIG JUCEConfig.cmake
  PATHS ${CMAKE_SYSTEM_PREFIX_PATH}
  PATH_SUFFIXES
    "lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-${WENDROSIL_JUCE_VERSION}"
    "lib/cmake/JUCE-${WENDROSIL_JUCE_VERSION}"
  NO_DEFAULT_PATH
  DOC "The package file of the installed JUCE ${WENDROSIL_JUCE_VERSION}")
if(NOT WENDROSIL_SYSTEM_JUCE_CONFIG)
  message(FATAL_ERROR "JUCE ${WENDROSIL_JUCE_VERSION} is not installed (scripts/setup.sh installs it)")
endif()
get_filename_component(_wendrosil_juce_package_dir "${WENDROSIL_SYSTEM_JUCE_CONFIG}" DIRECTORY)

file(READ "${WENDROSIL_SYSTEM_JUCE_CONFIG}" _wendrosil_juce_config)
if(NOT _wendrosil_juce_config MATCHES "set\\(JUCE_MODULES_DIR \"([^\"]+)\"")
  message(FATAL_ERROR "${WENDROSIL_SYSTEM_JUCE_CONFIG} no longer names its modules folder as expected")
endif()
set(_wendrosil_juce_source "${CMAKE_MATCH_1}")

set(_wendrosil_juce_root "${CMAKE_BINARY_DIR}/juce")
set(_wendrosil_juce_modules "${_wendrosil_juce_root}/modules")
set(_wendrosil_juce_stamp "${_wendrosil_juce_root}/patched.stamp")

# What the copy was made from: the installed folder and each patch's content.
set(_wendrosil_juce_origin "${_wendrosil_juce_source}")
foreach(_patch IN LISTS WENDROSIL_JUCE_PATCHES)
  file(SHA256 "${_patch}" _hash)
  string(APPEND _wendrosil_juce_origin "\n${_hash}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_patch}")
endforeach()

set(_wendrosil_juce_previous_origin "")
if(EXISTS "${_wendrosil_juce_stamp}" AND IS_DIRECTORY "${_wendrosil_juce_modules}")
  file(READ "${_wendrosil_juce_stamp}" _wendrosil_juce_previous_origin)
endif()

if(NOT _wendrosil_juce_previous_origin STREQUAL _wendrosil_juce_origin)
  find_program(WENDROSIL_PATCH_PROGRAM patch REQUIRED)
  set(_staging "${_wendrosil_juce_root}/modules.staging")
  file(REMOVE_RECURSE "${_staging}" "${_wendrosil_juce_modules}" "${_wendrosil_juce_stamp}")
  file(COPY "${_wendrosil_juce_source}/" DESTINATION "${_staging}")

  foreach(_patch IN LISTS WENDROSIL_JUCE_PATCHES)
    foreach(_pass --dry-run "")
      execute_process(
        COMMAND "${WENDROSIL_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch
                ${_pass} -i "${_patch}"
        WORKING_DIRECTORY "${_staging}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _output
        ERROR_VARIABLE _output)
      if(NOT _result EQUAL 0)
        message(FATAL_ERROR
          "The JUCE patch ${_patch} no longer applies to ${_wendrosil_juce_source}:\n${_output}"
          "Update or drop the patch for this JUCE.")
      endif()
    endforeach()
    message(STATUS "Patched the JUCE modules with ${_patch}")
  endforeach()

  file(RENAME "${_staging}" "${_wendrosil_juce_modules}")
  file(WRITE "${_wendrosil_juce_stamp}" "${_wendrosil_juce_origin}")
endif()

# JUCE's package file with the copy for the installed modules; everything else
# it refers to stays where it is installed.
string(REPLACE "${_wendrosil_juce_source}" "${_wendrosil_juce_modules}" _wendrosil_juce_config
  "${_wendrosil_juce_config}")
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${_wendrosil_juce_package_dir}" _wendrosil_juce_config
  "${_wendrosil_juce_config}")
if(NOT _wendrosil_juce_config MATCHES "juce_add_module\\(\"${_wendrosil_juce_modules}/")
  message(FATAL_ERROR "${WENDROSIL_SYSTEM_JUCE_CONFIG} no longer adds its modules as expected")
endif()
set(_wendrosil_juce_package "${_wendrosil_juce_root}/package")
file(WRITE "${_wendrosil_juce_package}/JUCEConfig.cmake" "${_wendrosil_juce_config}")
configure_file("${_wendrosil_juce_package_dir}/JUCEConfigVersion.cmake"
  "${_wendrosil_juce_package}/JUCEConfigVersion.cmake" COPYONLY)

set(JUCE_DIR "${_wendrosil_juce_package}" CACHE PATH "The patched JUCE package of this build" FORCE)
find_package(JUCE ${WENDROSIL_JUCE_VERSION} EXACT CONFIG REQUIRED PATHS "${_wendrosil_juce_package}" NO_DEFAULT_PATH)
