# Makes a Windows installer of stand-in files with the installer's settings and reads the script
# CPack wrote for NSIS: it must install per machine into Program Files, make the Start-menu and
# desktop shortcuts and take them away again, and on uninstall remove nothing but its own files.
# Variables: SOURCE_DIR, WORK_DIR, VERSION, PRODUCT_NAME, VENDOR, ICON.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/tests/packaging/nsis" -B "${WORK_DIR}"
            "-DYD_SOURCE_DIR=${SOURCE_DIR}" "-DYD_VERSION=${VERSION}"
            "-DYD_PRODUCT_NAME=${PRODUCT_NAME}" "-DYD_VENDOR=${VENDOR}" "-DYD_WINDOWS_ICON=${ICON}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the stand-in failed:\n${output}")
endif()
execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" -G NSIS WORKING_DIRECTORY "${WORK_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB_RECURSE scripts "${WORK_DIR}/_CPack_Packages/*/project.nsi")
if(NOT result EQUAL 0 OR NOT scripts)
    file(GLOB_RECURSE logs "${WORK_DIR}/_CPack_Packages/*/NSISOutput.log")
    set(log "")
    if(logs)
        list(GET logs 0 first)
        file(READ "${first}" log)
    endif()
    message(FATAL_ERROR "makensis refused the installer:\n${output}\n${log}")
endif()
file(GLOB installers "${WORK_DIR}/yunduichendu-${VERSION}-windows-x64.exe")
if(NOT installers)
    message(FATAL_ERROR "no installer yunduichendu-${VERSION}-windows-x64.exe was made")
endif()
list(GET scripts 0 script)
file(READ "${script}" nsi)

set(problems "")
function(expect what text)
    string(FIND "${nsi}" "${text}" at)
    if(at LESS 0)
        set(problems "${problems}  ${what}: no '${text}'\n" PARENT_SCOPE)
    endif()
endfunction()
expect("a Unicode installer, for the Chinese names" "Unicode True")
expect("per machine" "RequestExecutionLevel admin")
expect("into Program Files" "InstallDir \"$PROGRAMFILES64\\${PRODUCT_NAME}\"")
expect("the Start-menu shortcut" "\\${PRODUCT_NAME}.lnk\" \"$INSTDIR\\bin\\yunduichendu.exe\"")
expect("the desktop shortcut"
       "CreateShortCut \"$DESKTOP\\${PRODUCT_NAME}.lnk\" \"$INSTDIR\\bin\\yunduichendu.exe\"")
expect("the desktop shortcut taken away" "Delete \"$DESKTOP\\${PRODUCT_NAME}.lnk\"")
expect("its own files taken away" "Delete \"$INSTDIR\\share\\yunduichendu\\选手名单.txt\"")
# The children's files are in %APPDATA%; an uninstaller that removes folders whole, or touches
# the users' folders at all, could take them.
foreach(forbidden "RMDir /r" "RMDir /R" "$APPDATA" "$LOCALAPPDATA" "$PROFILE")
    string(FIND "${nsi}" "${forbidden}" at)
    if(at GREATER_EQUAL 0)
        string(APPEND problems "  the uninstaller must not use '${forbidden}'\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "The installer script ${script} is not as expected:\n${problems}")
endif()
message(STATUS "installer ${installers}: as expected")
