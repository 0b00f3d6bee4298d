# Windows resources of the host program, all made from the one version text (TAVELO_VERSION_TEXT
# in the top-level CMakeLists.txt, "version+build"):
#   tavelo.rc            version resource, icon group 101 and the manifest, compiled into tavelo.exe
#   tavelo.exe.manifest  no elevation, per-monitor DPI awareness v2, Windows 10 and 11
#   tavelo_version.iss   the installer script's names and version (project builds only)
#
# In a project:  include(WindowsResources.cmake)
#                tavelo_write_windows_resources(<output dir> <version text> [<exe target> <library target>])
# As a script:   cmake -DOUTPUT_DIR=<dir> -DVERSION_TEXT=<text> [-DICON_FILE=<ico>] -P WindowsResources.cmake
#                (scripts/check_win32.sh)

set(TAVELO_WINDOWS_PACKAGING_DIR "${CMAKE_CURRENT_LIST_DIR}")

# Names shown by Windows and by the installer.
set(TAVELO_PRODUCT_NAME "Tavelo")
set(TAVELO_COMPANY_NAME "mirendal")
set(TAVELO_INTERNAL_NAME "tavelo")
set(TAVELO_ORIGINAL_FILENAME "tavelo.exe")

# Splits "MAJOR.MINOR.PATCH+BUILD" into <prefix>_MAJOR, _MINOR, _PATCH and _BUILD; each must fit the
# 16 bits a Windows version resource gives it.
function(tavelo_split_version_text version_text prefix)
    if(NOT version_text MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\+([0-9]+)$")
        message(FATAL_ERROR "The version text must read MAJOR.MINOR.PATCH+BUILD, not '${version_text}'")
    endif()
    set(parts ${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4})
    foreach(part IN LISTS parts)
        if(part GREATER 65535)
            message(FATAL_ERROR "Each number of the version text '${version_text}' must be at most 65535")
        endif()
    endforeach()
    set(${prefix}_MAJOR ${CMAKE_MATCH_1} PARENT_SCOPE)
    set(${prefix}_MINOR ${CMAKE_MATCH_2} PARENT_SCOPE)
    set(${prefix}_PATCH ${CMAKE_MATCH_3} PARENT_SCOPE)
    set(${prefix}_BUILD ${CMAKE_MATCH_4} PARENT_SCOPE)
endfunction()

function(tavelo_write_windows_resources output_dir version_text)
    if(NOT DEFINED TAVELO_ICON_FILE)
        set(TAVELO_ICON_FILE "${TAVELO_WINDOWS_PACKAGING_DIR}/tavelo.ico")
    endif()
    if(NOT EXISTS "${TAVELO_ICON_FILE}")
        message(FATAL_ERROR "The executable's icon is missing: ${TAVELO_ICON_FILE}")
    endif()
    tavelo_split_version_text("${version_text}" version)
    set(TAVELO_VERSION_TEXT "${version_text}")
    set(TAVELO_VERSION_DOTTED "${version_MAJOR}.${version_MINOR}.${version_PATCH}.${version_BUILD}")
    set(TAVELO_VERSION_COMMAS "${version_MAJOR},${version_MINOR},${version_PATCH},${version_BUILD}")

    file(MAKE_DIRECTORY "${output_dir}")
    configure_file("${TAVELO_WINDOWS_PACKAGING_DIR}/tavelo.exe.manifest.in" "${output_dir}/tavelo.exe.manifest" @ONLY)
    # The resource compiler reads these files when the executable is built: a missing one fails the build.
    set(TAVELO_RC_ICON "${TAVELO_ICON_FILE}")
    set(TAVELO_RC_MANIFEST "${output_dir}/tavelo.exe.manifest")
    configure_file("${TAVELO_WINDOWS_PACKAGING_DIR}/tavelo.rc.in" "${output_dir}/tavelo.rc" @ONLY)

    if(ARGC GREATER 3)
        set(TAVELO_EXECUTABLE_TARGET "${ARGV2}")
        set(TAVELO_LIBRARY_TARGET "${ARGV3}")
        # The installer names the files as this build names them.
        configure_file("${TAVELO_WINDOWS_PACKAGING_DIR}/tavelo_version.iss.in" "${output_dir}/tavelo_version.iss.genex" @ONLY)
        file(GENERATE OUTPUT "${output_dir}/tavelo_version.iss" INPUT "${output_dir}/tavelo_version.iss.genex")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    if(NOT OUTPUT_DIR)
        message(FATAL_ERROR "Give the output folder: -DOUTPUT_DIR=<dir>")
    endif()
    if(NOT VERSION_TEXT)
        message(FATAL_ERROR "Give the version text: -DVERSION_TEXT=<version+build>")
    endif()
    if(ICON_FILE)
        set(TAVELO_ICON_FILE "${ICON_FILE}")
    endif()
    tavelo_write_windows_resources("${OUTPUT_DIR}" "${VERSION_TEXT}")
endif()
