# Compiles the programs' Windows resource scripts as the Windows build does, reads back what the
# compiled resources hold (version, names, icon) and checks the icon file's directory.
# Variables: WINDRES, RESOURCES (list), ICON, WORK_DIR.
cmake_minimum_required(VERSION 3.22)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(problems "")
foreach(rc IN LISTS RESOURCES)
    get_filename_component(name "${rc}" NAME_WE)
    # The host's C preprocessor: the scripts include no system header.
    execute_process(COMMAND "${WINDRES}" --preprocessor=cpp -O coff -i "${rc}"
                            -o "${WORK_DIR}/${name}.res"
                    RESULT_VARIABLE result ERROR_VARIABLE error)
    if(NOT result EQUAL 0)
        string(APPEND problems "  ${rc} does not compile: ${error}\n")
        continue()
    endif()
    # What the program file will carry, as the resource compiler reads it back.
    execute_process(COMMAND "${WINDRES}" -J coff -i "${WORK_DIR}/${name}.res" -O rc
                    OUTPUT_VARIABLE compiled RESULT_VARIABLE result)
    # Version resource 1 in Chinese (Simplified); 韵对晨读 as the compiler writes its UTF-16.
    foreach(text "LANGUAGE 4, 2" "\n1 VERSIONINFO" "\"ProductName\", L\"\\x97f5\\x5bf9\\x6668\\x8bfb\""
                 "\"OriginalFilename\", \"${name}.exe\"" "\"FileVersion\", \"${VERSION}\"")
        string(FIND "${compiled}" "${text}" at)
        if(at LESS 0)
            string(APPEND problems "  ${name}: its compiled resources hold no '${text}'\n")
        endif()
    endforeach()
    if(name STREQUAL "yunduichendu" AND NOT compiled MATCHES "\"IDI_ICON1\" 14 /\\* RT_GROUP_ICON")
        string(APPEND problems "  yunduichendu: no icon IDI_ICON1, which Qt gives its windows\n")
    endif()
endforeach()

# An icon directory: reserved 0, type 1, then the count; each 16-byte entry begins with its
# width, where 0 stands for 256.
file(READ "${ICON}" header LIMIT 6 HEX)
if(NOT header MATCHES "^00000100")
    string(APPEND problems "  ${ICON} is no icon file (${header})\n")
else()
    string(SUBSTRING "${header}" 8 2 count_hex)
    math(EXPR count "0x${count_hex}")
    math(EXPR directory "6 + 16 * ${count}")
    file(READ "${ICON}" entries LIMIT ${directory} HEX)
    set(widths "")
    foreach(i RANGE 1 ${count})
        math(EXPR at "(6 + 16 * (${i} - 1)) * 2")
        string(SUBSTRING "${entries}" ${at} 2 width)
        list(APPEND widths "${width}")
    endforeach()
    foreach(wanted 10 20 30 00) # 16, 32, 48 and 256 pixels: title bar, taskbar, Explorer, desktop
        if(NOT wanted IN_LIST widths)
            string(APPEND problems "  ${ICON} lacks a size (entry widths ${widths})\n")
        endif()
    endforeach()
endif()
if(problems)
    message(FATAL_ERROR "The Windows resources are not as expected:\n${problems}")
endif()
message(STATUS "Windows resources: as expected")
