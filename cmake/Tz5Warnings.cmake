# A warning in our own code stops the build, so none ever lands. Only our sources (the files of
# this tree a target lists) get -Werror: JUCE's modules, which our targets compile as interface
# sources, the VST3 SDK file the footprint host compiles, and sources generated into the build
# folder keep their warnings as warnings.

# Every target defined in `dir` and the folders below it.
function(tz5_targets_below dir result)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    get_property(subdirectories DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        tz5_targets_below("${subdirectory}" below)
        list(APPEND targets ${below})
    endforeach()
    set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Whether `path` (absolute) is a file of this tree outside the build folder.
function(tz5_is_own_source path result)
    string(FIND "${path}" "${PROJECT_SOURCE_DIR}/" inTree)
    string(FIND "${path}" "${PROJECT_BINARY_DIR}/" inBuild)
    if(inTree EQUAL 0 AND NOT inBuild EQUAL 0)
        set(${result} TRUE PARENT_SCOPE)
    else()
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()

# Call once, after every target is defined.
function(tz5_make_own_warnings_fatal)
    tz5_targets_below("${PROJECT_SOURCE_DIR}" targets)
    foreach(target IN LISTS targets)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
            continue()
        endif()
        get_target_property(sources ${target} SOURCES)
        get_target_property(sourceDir ${target} SOURCE_DIR)
        foreach(source IN LISTS sources)
            if(source MATCHES "^\\$<") # generator expressions name no file of ours
                continue()
            endif()
            cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${sourceDir}" NORMALIZE OUTPUT_VARIABLE path)
            tz5_is_own_source("${path}" own)
            if(NOT own OR NOT path MATCHES "\\.(cpp|c)$")
                continue()
            endif()
            get_property(options SOURCE "${path}" TARGET_DIRECTORY ${target} PROPERTY COMPILE_OPTIONS)
            if(NOT "-Werror" IN_LIST options)
                set_property(SOURCE "${path}" TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS -Werror)
            endif()
        endforeach()
    endforeach()
endfunction()
