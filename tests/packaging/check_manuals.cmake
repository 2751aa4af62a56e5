# Reads both manual pages as man shows them and checks what a reader looks for in them.
# Variables: MAN (the man program), VERSION, PROGRAM_PAGE and TOOL_PAGE (the .gz files).
cmake_minimum_required(VERSION 3.22)

set(problems "")
macro(problem text)
    string(APPEND problems "  ${text}\n")
endmacro()

# The page as text, 80 columns wide; man's and groff's warnings are problems too.
function(render page out)
    if(NOT EXISTS "${page}")
        set(${out} "" PARENT_SCOPE)
        return()
    endif()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env MANWIDTH=80 LC_ALL=C.UTF-8 MANPAGER=cat PAGER=cat
                "${MAN}" --warnings -E UTF-8 -l "${page}"
        RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
    if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
        set(text "")
        set(warnings "man ended with ${result}: ${warnings}")
    endif()
    set(${out} "${text}" PARENT_SCOPE)
    set(${out}_warnings "${warnings}" PARENT_SCOPE)
endfunction()

# The page names the version being built and keeps its Chinese (help2man writes '?' for any
# character its locale cannot encode).
function(check_common name page text chinese)
    if(NOT EXISTS "${page}")
        problem("${page}: missing")
        set(problems "${problems}" PARENT_SCOPE)
        return()
    endif()
    if(NOT text MATCHES "\n${name} ${VERSION} ")
        problem("${name}: the page is not that of version ${VERSION}")
    endif()
    string(FIND "${text}" "${chinese}" at)
    if(at LESS 0)
        problem("${name}: '${chinese}' is not in the page")
    endif()
    set(problems "${problems}" PARENT_SCOPE)
endfunction()

render("${PROGRAM_PAGE}" program)
if(program_warnings)
    problem("yunduichendu: ${program_warnings}")
endif()
check_common(yunduichendu "${PROGRAM_PAGE}" "${program}" "韵对晨读")
foreach(expected "--help" "--version" "Exit status:" "yd-data(1)")
    string(FIND "${program}" "${expected}" at)
    if(program AND at LESS 0)
        problem("yunduichendu: the page does not name ${expected}")
    endif()
endforeach()

render("${TOOL_PAGE}" tool)
if(tool_warnings)
    problem("yd-data: ${tool_warnings}")
endif()
check_common(yd-data "${TOOL_PAGE}" "${tool}" "1号选手")
if(tool)
    # Every command the data tool takes, each as an entry of its own.
    foreach(command layout validate import backup restore pinyin "narration import"
                    "narration reset" report)
        if(NOT tool MATCHES "\n       ${command} ")
            problem("yd-data: the page has no entry for the command '${command}'")
        endif()
    endforeach()
    # Every exit code, each with what it means.
    string(FIND "${tool}" "Exit status:" at)
    if(at LESS 0)
        problem("yd-data: the page has no exit status")
    else()
        string(SUBSTRING "${tool}" ${at} -1 status)
        foreach(code 0 1 2 3)
            if(NOT status MATCHES "\n       ${code} +[a-z]")
                problem("yd-data: the exit status ${code} is not explained")
            endif()
        endforeach()
    endif()
endif()

if(problems)
    message(FATAL_ERROR "The manual pages are not as expected:\n${problems}")
endif()
message(STATUS "manual pages of version ${VERSION}: as expected")
