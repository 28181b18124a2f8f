# Preprocessor settings shared by every JUCE build of the project.
set(WENDROSIL_JUCE_DEFINITIONS
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_VST3_CAN_REPLACE_VST2=0
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  JUCE_MODAL_LOOPS_PERMITTED=1)

# JUCE's module targets compile their sources into whatever links them. A static
# library that links them privately holds the only compiled copy; this hands its
# include paths and definitions on to whoever links the library.
function(wendrosil_export_juce_usage target)
  set_target_properties(${target} PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${target} INTERFACE
    $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} INTERFACE
    $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

# juce_add_binary_data only reruns when the list of files changes; make the
# generated sources depend on the files' contents too.
function(wendrosil_binary_data_depends_on_contents target)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_${target}/JuceLibraryCode")
  add_custom_command(OUTPUT "${folder}/BinaryData.h" APPEND DEPENDS ${ARGN})
endfunction()
