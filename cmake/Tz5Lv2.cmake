# The LV2 plug-in, our own entry (framework/lv2) rather than JUCE's wrapper: one shared library
# holding the plug-in and its editor, in the bundle JUCE's wrapper used (same name, same URI),
# with Turtle files generated from the parameter table and the factory presets
# (tools/lv2-bundle) each time the library is linked.

set(TZ5_LV2_BUNDLE_DIR "${CMAKE_CURRENT_BINARY_DIR}/TZ5Reverb_artefacts/${CMAKE_BUILD_TYPE}/LV2/${TZ5_PLUGIN_NAME}.lv2")

add_library(TZ5Reverb_LV2 MODULE "${PROJECT_SOURCE_DIR}/product/Lv2Entry.cpp")
tz5_link_core(TZ5Reverb_LV2)
set_target_properties(TZ5Reverb_LV2 PROPERTIES
    PREFIX ""
    OUTPUT_NAME "tz5_reverb"
    LIBRARY_OUTPUT_DIRECTORY "${TZ5_LV2_BUNDLE_DIR}"
    JUCE_PLUGIN_ARTEFACT_FILE "${TZ5_LV2_BUNDLE_DIR}")
# Only the two entry points leave the library: a host that loads other JUCE-built plug-ins
# beside this one must never mix their JUCE with ours. Every symbol must resolve at link time.
target_link_options(TZ5Reverb_LV2 PRIVATE
    "-Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/Tz5Lv2Exports.map" "-Wl,--no-undefined")
set_property(TARGET TZ5Reverb_LV2 APPEND PROPERTY LINK_DEPENDS "${PROJECT_SOURCE_DIR}/cmake/Tz5Lv2Exports.map")

add_dependencies(TZ5Reverb_LV2 tz5-lv2-bundle)
add_custom_command(TARGET TZ5Reverb_LV2 POST_BUILD
    COMMAND tz5-lv2-bundle "${TZ5_LV2_BUNDLE_DIR}" "$<TARGET_FILE_NAME:TZ5Reverb_LV2>"
    VERBATIM)
