# The plug-in, and the one static library that holds JUCE's modules together with the framework
# and product code. The plug-in formats, the unit tests, the renderer and the benchmarks all link
# this library, so JUCE is compiled once per build folder.

# The LV2 is our own (cmake/Tz5Lv2.cmake); JUCE builds the other formats.
set(TZ5_FORMATS VST3 Standalone)
if(TZ5_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${TZ5_AAX_SDK_PATH}")
    list(APPEND TZ5_FORMATS AAX)
endif()

set(TZ5_LV2_URI "https://vantrel.audio/plugins/tz5-reverb")
set(TZ5_PLUGIN_NAME "Vantrel TZ5 Reverb")
set(TZ5_COMPANY_NAME "Vantrel Audio")
set(TZ5_COMPANY_WEBSITE "https://vantrel.audio")

juce_add_plugin(TZ5Reverb
    PRODUCT_NAME "${TZ5_PLUGIN_NAME}"
    PLUGIN_NAME "${TZ5_PLUGIN_NAME}"
    DESCRIPTION "${TZ5_PLUGIN_NAME}"
    COMPANY_NAME "${TZ5_COMPANY_NAME}"
    COMPANY_WEBSITE "${TZ5_COMPANY_WEBSITE}"
    BUNDLE_ID "com.VantrelAudio.VantrelTZ5Reverb"
    AAX_IDENTIFIER "com.VantrelAudio.VantrelTZ5Reverb"
    PLUGIN_MANUFACTURER_CODE Vtrl
    PLUGIN_CODE Vtz5
    VERSION ${PROJECT_VERSION}
    FORMATS ${TZ5_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    VST3_CATEGORIES Fx Reverb
    AAX_CATEGORY ePlugInCategory_Reverb ePlugInCategory_Effect
    COPY_PLUGIN_AFTER_BUILD FALSE)

file(GLOB_RECURSE TZ5_SOURCES CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/framework/*.cpp"
    "${PROJECT_SOURCE_DIR}/product/*.cpp")
# The LV2 entry points go into the LV2 library alone, the Standalone's application into the
# Standalone alone (in place of JUCE's).
list(FILTER TZ5_SOURCES EXCLUDE REGEX "/product/(Lv2|Standalone)Entry\\.cpp$")
target_sources(TZ5Reverb PRIVATE ${TZ5_SOURCES})
target_sources(TZ5Reverb_Standalone PRIVATE "${PROJECT_SOURCE_DIR}/product/StandaloneEntry.cpp")
target_compile_definitions(TZ5Reverb_Standalone PRIVATE JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_include_directories(TZ5Reverb PUBLIC "${PROJECT_SOURCE_DIR}")

# Stops at configure time when a set of committed files that the product is built with is
# missing (the glob `pattern` found none of them).
function(tz5_require_files pattern)
    if(NOT ARGN)
        message(FATAL_ERROR "no ${pattern}: the product is built with these committed files (git checkout -- assets)")
    endif()
endfunction()

# Files compiled into the library as binary data: target and namespace `name`, header <name>.h.
function(tz5_compile_in name)
    juce_add_binary_data(${name} NAMESPACE ${name} HEADER_NAME ${name}.h SOURCES ${ARGN})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
    # Byte arrays: nothing to optimise or instrument, and slow to compile otherwise.
    target_compile_options(${name} PRIVATE -O0)
    if(TZ5_SANITIZE)
        target_compile_options(${name} PRIVATE -fno-sanitize=all)
    endif()
    target_link_libraries(TZ5Reverb PUBLIC ${name})
endfunction()

# Images compiled in as binary data (made by tools/make-assets, committed as PNGs), and the
# panel's typeface (assets/fonts), which the editor draws its own text with.
file(GLOB TZ5_ASSET_PNGS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/*.png")
file(GLOB TZ5_ASSET_FONTS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/fonts/*.ttf")
tz5_require_files("assets/*.png" ${TZ5_ASSET_PNGS})
tz5_require_files("assets/fonts/*.ttf" ${TZ5_ASSET_FONTS})
tz5_compile_in(TZ5Assets ${TZ5_ASSET_PNGS} ${TZ5_ASSET_FONTS})
# JUCE regenerates the data only when its list of files is rewritten, which happens at configure
# time: a changed image makes the build configure again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TZ5_ASSET_PNGS} ${TZ5_ASSET_FONTS})

# Factory presets: ordinary preset files in assets/presets/<Bank>/<Name>.tz5, compiled in and
# written into the user's library on first start. The installer takes each file's bank from its
# `bank` attribute, so the attribute must name the folder the file lies in.
file(GLOB TZ5_FACTORY_PRESETS CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/assets/presets/*/*.tz5")
tz5_require_files("assets/presets/*/*.tz5" ${TZ5_FACTORY_PRESETS})
foreach(preset IN LISTS TZ5_FACTORY_PRESETS)
    get_filename_component(bankFolder "${preset}" DIRECTORY)
    get_filename_component(bankFolder "${bankFolder}" NAME)
    file(READ "${preset}" presetText)
    if(NOT presetText MATCHES " bank=\"${bankFolder}\"")
        message(FATAL_ERROR "${preset}: its bank attribute must be \"${bankFolder}\", the folder it lies in")
    endif()
endforeach()
tz5_compile_in(TZ5PresetData ${TZ5_FACTORY_PRESETS})

# JUCE configuration shared by the library and everything that links it. Debian's JUCE is
# de-bundled (no FLAC/Vorbis sources), and parameters keep their index IDs in VST3/AAX while
# LV2 identifies them by parameter ID. Programs that compile JUCE's modules themselves (the
# host-level test) use the same list.
set(TZ5_JUCE_CONFIG
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_FORCE_USE_LEGACY_PARAM_IDS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    "JucePlugin_LV2URI=\"${TZ5_LV2_URI}\"")
target_compile_definitions(TZ5Reverb PUBLIC ${TZ5_JUCE_CONFIG})

# The Standalone offers JACK beside ALSA; its JACK client and ports carry the product's name.
# JUCE loads libjack at run time, so building needs only its headers (libjack-jackd2-dev). Only
# the audio-device module reads JUCE_JACK, so it is set on that one source: every other JUCE
# object stays as it was.
pkg_check_modules(TZ5_JACK QUIET IMPORTED_TARGET jack) # PkgConfig::TZ5_JACK, also for tests/outside
if(NOT TZ5_JACK_FOUND)
    tz5_missing("JACK's headers" libjack-jackd2-dev)
endif()
get_filename_component(TZ5_JUCE_MODULES "${JUCE_MODULES_DIR}" ABSOLUTE)
set_source_files_properties("${TZ5_JUCE_MODULES}/juce_audio_devices/juce_audio_devices.cpp"
    TARGET_DIRECTORY TZ5Reverb PROPERTIES COMPILE_DEFINITIONS JUCE_JACK=1)

target_link_libraries(TZ5Reverb
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_gui_basics)
if(NOT TZ5_SANITIZE) # instrumented builds keep -O1 (set at the top)
    target_link_libraries(TZ5Reverb PUBLIC juce::juce_recommended_config_flags)
endif()
target_link_libraries(TZ5Reverb PUBLIC juce::juce_recommended_warning_flags)

# Links a program (tests, renderer, benchmarks) against the library, with exactly the same JUCE
# configuration the library was compiled with.
function(tz5_link_core target)
    target_link_libraries(${target} PRIVATE TZ5Reverb)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:TZ5Reverb,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<FILTER:$<TARGET_PROPERTY:TZ5Reverb,COMPILE_DEFINITIONS>,EXCLUDE,^JUCE_SHARED_CODE>)
endfunction()

include(cmake/Tz5Lv2.cmake)

# Bundle paths of the built formats (only valid inside generator expressions).
set(TZ5_VST3_BUNDLE "$<TARGET_GENEX_EVAL:TZ5Reverb_VST3,$<TARGET_PROPERTY:TZ5Reverb_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(TZ5_LV2_BUNDLE "$<TARGET_PROPERTY:TZ5Reverb_LV2,JUCE_PLUGIN_ARTEFACT_FILE>")

# cmake --build build/release --target tz5-install   puts the VST3 into ~/.vst3 and the LV2 into
# ~/.lv2, where hosts (and lv2ls) look for them.
add_custom_target(tz5-install
    COMMAND "${CMAKE_COMMAND}" "-DVST3_BUNDLE=${TZ5_VST3_BUNDLE}" "-DLV2_BUNDLE=${TZ5_LV2_BUNDLE}"
            -P "${PROJECT_SOURCE_DIR}/cmake/Tz5InstallUser.cmake"
    DEPENDS TZ5Reverb_VST3 TZ5Reverb_LV2
    VERBATIM)
