# Installs the product where Linux audio software lives, and packs that same tree as a Debian
# package:
#   cmake --install build/release [--prefix P]       P/lib/lv2, P/lib/vst3, P/bin, P/share
#   cmake --build build/release --target tz5-package    build/release/tz5-reverb_<version>_amd64.deb
# Installed binaries are always stripped (see Tz5StripInstalled.cmake).

include(GNUInstallDirs)

# The package, the Standalone program, its desktop entry and its icon share this name.
set(TZ5_PACKAGE_NAME tz5-reverb)
set(TZ5_MAINTAINER "Vantrel Audio <support@vantrel.audio>")
set(TZ5_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/${TZ5_PACKAGE_NAME}")
set(TZ5_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

# Plug-in bundles in the folders hosts search (lib, not the multiarch lib/<triplet>: hosts and
# lilv look in /usr/lib/lv2 and /usr/lib/vst3). Bundle files are data to the system: 0644.
foreach(pair "TZ5_LV2_BUNDLE;lv2" "TZ5_VST3_BUNDLE;vst3")
    list(GET pair 0 variable)
    list(GET pair 1 folder)
    install(DIRECTORY "${${variable}}" DESTINATION "lib/${folder}"
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()

install(PROGRAMS "$<TARGET_FILE:TZ5Reverb_Standalone>" DESTINATION "${CMAKE_INSTALL_BINDIR}"
    RENAME "${TZ5_PACKAGE_NAME}")
install(PROGRAMS "$<TARGET_FILE:tz5-render>" DESTINATION "${CMAKE_INSTALL_BINDIR}")

# The desktop entry starts the Standalone program; the icon is drawn by tools/make-assets.
configure_file("${TZ5_PACKAGING_DIR}/tz5-reverb.desktop.in" "${PROJECT_BINARY_DIR}/${TZ5_PACKAGE_NAME}.desktop" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/${TZ5_PACKAGE_NAME}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${PROJECT_SOURCE_DIR}/assets/desktop/tz5-reverb.png"
    DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps" RENAME "${TZ5_PACKAGE_NAME}.png")

# Factory preset files, banks as subfolders.
install(DIRECTORY "${PROJECT_SOURCE_DIR}/assets/presets/" DESTINATION "${CMAKE_INSTALL_DATADIR}/${TZ5_PACKAGE_NAME}/presets"
    FILES_MATCHING PATTERN "*.tz5")

# Documentation for musicians, the licence, and the changelog in Debian's format (gzip -9n, as
# Debian policy wants it; regenerated when the template or the version changes).
string(TIMESTAMP TZ5_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
configure_file("${TZ5_PACKAGING_DIR}/changelog.in" "${PROJECT_BINARY_DIR}/packaging/changelog" @ONLY)
execute_process(COMMAND gzip -9nf "${PROJECT_BINARY_DIR}/packaging/changelog" RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress the changelog")
endif()
install(FILES
        "${PROJECT_SOURCE_DIR}/docs/user-guide.md"
        "${PROJECT_SOURCE_DIR}/docs/editor.png"
        "${TZ5_PACKAGING_DIR}/copyright"
        "${PROJECT_BINARY_DIR}/packaging/changelog.gz"
    DESTINATION "${TZ5_DOC_DIR}")

# Last: every binary installed above, stripped in the installed copy.
install(CODE "set(TZ5_STRIP \"${CMAKE_STRIP}\")")
install(SCRIPT "${PROJECT_SOURCE_DIR}/cmake/Tz5StripInstalled.cmake")

# The Debian package: the tree above under /usr, its Depends computed by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${TZ5_PACKAGE_NAME}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "${TZ5_COMPANY_NAME}")
set(CPACK_PACKAGE_CONTACT "${TZ5_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "algorithmic stereo plate reverb (LV2, VST3, standalone)")
# Lines under 80 columns: CPack puts each under the synopsis as it stands.
set(CPACK_PACKAGE_DESCRIPTION "\
${TZ5_PLUGIN_NAME} is an algorithmic stereo plate reverb for audio
workstations: four plate networks (an early-reflection path of two plates
in series, a main plate and a longer plate) mixed with the dry signal by a
dry/wet and stereo-width law. Ten automatable controls set pre-delay, size,
early reflections, bandwidth, damping, width, dry/wet and modulation.

The package holds the LV2 and VST3 plug-ins, a standalone program with a
desktop entry, and tz5-render, which renders audio files through the reverb
from the command line.")
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE TZ5_DEB_ARCHITECTURE
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TZ5_DEB_ARCHITECTURE)
    set(TZ5_DEB_ARCHITECTURE amd64)
endif()
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${TZ5_DEB_ARCHITECTURE}")
set(CPACK_DEBIAN_FILE_NAME "${TZ5_PACKAGE_NAME}_${PROJECT_VERSION}_${TZ5_DEB_ARCHITECTURE}.deb")
set(TZ5_DEB_FILE "${PROJECT_BINARY_DIR}/${CPACK_DEBIAN_FILE_NAME}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vantrel.audio")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# Builds what the package holds, then the package (CPack's own `package` target would build
# every test and benchmark first).
add_custom_target(tz5-package
    COMMAND "${CMAKE_CPACK_COMMAND}" --config "${PROJECT_BINARY_DIR}/CPackConfig.cmake"
    WORKING_DIRECTORY "${PROJECT_BINARY_DIR}"
    USES_TERMINAL
    VERBATIM)
add_dependencies(tz5-package TZ5Reverb_LV2 TZ5Reverb_VST3 TZ5Reverb_Standalone tz5-render)
