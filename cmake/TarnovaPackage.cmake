# Installs Tarnova where Linux packages put things, and packs that tree as a Debian package and a
# .tar.gz (`make package`). `cmake --install build --prefix DIR` gives the same tree under DIR.
#
# Every command-line program is installed with one call, next to its target:
#   tarnova_install_tool (tarnova-render "apply Tarnova's equaliser to audio files")

include_guard (GLOBAL)

set (TARNOVA_PACKAGE_MAINTAINER "Vornik <packages@vornik.com>" CACHE STRING "Maintainer named in the Debian package")

find_program (HELP2MAN help2man)
find_program (RSVG_CONVERT rsvg-convert)
find_program (GZIP gzip REQUIRED)

set (tarnovaPackagingSource "${PROJECT_SOURCE_DIR}/packaging")
set (tarnovaPackagingBuild "${PROJECT_BINARY_DIR}/packaging")
file (MAKE_DIRECTORY "${tarnovaPackagingBuild}")

# Man pages are gzipped without a time stamp, so a rebuild gives the same package.
function (tarnova_gzip_for_install source destination)
    get_filename_component (name "${source}" NAME)
    set (packed "${tarnovaPackagingBuild}/${name}.gz")
    add_custom_command (OUTPUT "${packed}"
                        COMMAND "${GZIP}" -9nc "${source}" > "${packed}"
                        DEPENDS "${source}"
                        VERBATIM)
    add_custom_target ("package-${name}" ALL DEPENDS "${packed}")
    install (FILES "${packed}" DESTINATION "${destination}")
endfunction()

# A command-line program in bin/, with a man page that help2man makes from its own --help.
function (tarnova_install_tool target description)
    install (TARGETS ${target} RUNTIME DESTINATION bin)

    if (NOT HELP2MAN)
        message (WARNING "Tarnova: help2man missing; ${target} is installed without a man page")
        return()
    endif()

    set (page "${tarnovaPackagingBuild}/${target}.1")
    add_custom_command (OUTPUT "${page}"
                        COMMAND "${HELP2MAN}" --no-info --no-discard-stderr "--version-string=${PROJECT_VERSION}"
                                --name "${description}" --section 1 --output "${page}" "$<TARGET_FILE:${target}>"
                        DEPENDS ${target}
                        VERBATIM)
    tarnova_gzip_for_install ("${page}" share/man/man1)
endfunction()

# The plug-in bundles, the standalone app as `tarnova` with its desktop entry, icons and man page,
# and the package's copyright and changelog.
function (tarnova_install_plugin)
    set (bundlePermissions
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
         DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

    get_target_property (lv2Bundle Tarnova_LV2 JUCE_PLUGIN_ARTEFACT_FILE)
    install (DIRECTORY "${lv2Bundle}/" DESTINATION lib/lv2/Tarnova.lv2 ${bundlePermissions})

    get_target_property (vst3Bundle Tarnova_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
    install (DIRECTORY "${vst3Bundle}/" DESTINATION lib/vst3/Tarnova.vst3 ${bundlePermissions})

    install (PROGRAMS "$<TARGET_FILE:Tarnova_Standalone>" DESTINATION bin RENAME tarnova)

    # `--strip` (which the package uses) strips what install (TARGETS) puts in place; the bundles'
    # libraries and the renamed app are copied as files, so they are stripped here.
    install (CODE "
        if (CMAKE_INSTALL_DO_STRIP)
            set (root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
            file (GLOB_RECURSE binaries \"\${root}/lib/lv2/Tarnova.lv2/*.so\" \"\${root}/lib/vst3/Tarnova.vst3/*.so\")
            execute_process (COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${binaries} \"\${root}/bin/tarnova\" COMMAND_ERROR_IS_FATAL ANY)
        endif()")
    install (FILES "${tarnovaPackagingSource}/tarnova.desktop" DESTINATION share/applications)
    tarnova_gzip_for_install ("${tarnovaPackagingSource}/tarnova.1" share/man/man1)

    set (icon "${tarnovaPackagingSource}/tarnova.svg")
    install (FILES "${icon}" DESTINATION share/icons/hicolor/scalable/apps)

    if (RSVG_CONVERT)
        foreach (size 16 32 48 64 128 256)
            set (png "${tarnovaPackagingBuild}/icons/${size}x${size}/tarnova.png")
            add_custom_command (OUTPUT "${png}"
                                COMMAND "${CMAKE_COMMAND}" -E make_directory "${tarnovaPackagingBuild}/icons/${size}x${size}"
                                COMMAND "${RSVG_CONVERT}" --width ${size} --height ${size} --output "${png}" "${icon}"
                                DEPENDS "${icon}"
                                VERBATIM)
            add_custom_target ("package-icon-${size}" ALL DEPENDS "${png}")
            install (FILES "${png}" DESTINATION "share/icons/hicolor/${size}x${size}/apps")
        endforeach()
    else()
        message (WARNING "Tarnova: rsvg-convert missing; only the scalable icon is installed")
    endif()

    install (FILES "${tarnovaPackagingSource}/copyright" DESTINATION share/doc/tarnova)
    configure_file ("${tarnovaPackagingSource}/changelog.in" "${tarnovaPackagingBuild}/changelog" @ONLY)
    tarnova_gzip_for_install ("${tarnovaPackagingBuild}/changelog" share/doc/tarnova)
endfunction()

execute_process (COMMAND dpkg --print-architecture
                 OUTPUT_VARIABLE tarnovaArchitecture
                 OUTPUT_STRIP_TRAILING_WHITESPACE
                 ERROR_QUIET)

if (NOT tarnovaArchitecture)
    set (tarnovaArchitecture "${CMAKE_SYSTEM_PROCESSOR}")
endif()

set (CPACK_GENERATOR DEB TGZ)
set (CPACK_PACKAGE_NAME tarnova)
set (CPACK_PACKAGE_VENDOR Vornik)
set (CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set (CPACK_PACKAGE_CONTACT "${TARNOVA_PACKAGE_MAINTAINER}")
set (CPACK_PACKAGE_FILE_NAME "tarnova_${PROJECT_VERSION}_${tarnovaArchitecture}")
set (CPACK_PACKAGE_DESCRIPTION_SUMMARY "five-band parametric equaliser plug-in, app and tools")
set (CPACK_PACKAGE_DESCRIPTION
     "Tarnova is a five-band parametric equaliser: each band is a high pass, low
shelf, peak, high shelf or low pass filter with its own frequency, Q, gain and
on/off switch.
.
This package holds the LV2 and VST3 plug-ins, the standalone app (tarnova, on
JACK or ALSA) and the command-line tool tarnova-render, which applies the
equaliser to WAV, AIFF and FLAC files.")
set (CPACK_PACKAGING_INSTALL_PREFIX /usr)
set (CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set (CPACK_STRIP_FILES ON)
set (CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set (CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${tarnovaArchitecture}")
set (CPACK_DEBIAN_PACKAGE_SECTION sound)
set (CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set (CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set (CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd2 | pipewire-jack")
set (CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include (CPack)
