# The release being built: its version comes from project(); its date and notes from the newest
# entry of the changelog, which must be the entry of that version. Everything that shows a version
# or a release (the programs, the about page, the AppStream metainfo, the package, the manual
# pages, the notice in the program's faces) takes it from here.
#
# Sets YD_RELEASE_DATE (YYYY-MM-DD), YD_RELEASE_EPOCH (its midnight, UTC, in seconds since 1970,
# for tools that stamp what they make) and YD_APPSTREAM_RELEASES (the <release> elements of every
# entry, newest first).

set(YD_CHANGELOG "${PROJECT_SOURCE_DIR}/packaging/debian/changelog")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${YD_CHANGELOG}")

# Days since 1970-01-01 of a civil date (proleptic Gregorian).
function(yd_days_since_epoch year month day out)
    if(month LESS_EQUAL 2)
        math(EXPR year "${year} - 1")
        math(EXPR month "${month} + 9")
    else()
        math(EXPR month "${month} - 3")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
         "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    set(${out} ${days} PARENT_SCOPE)
endfunction()

function(yd_xml_escape text out)
    string(REPLACE "&" "&amp;" text "${text}")
    string(REPLACE "<" "&lt;" text "${text}")
    string(REPLACE ">" "&gt;" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The changelog in Debian's form: a heading line per entry, "  * " items continued by lines
# indented four spaces, and a trailer line with the maintainer and an RFC 5322 date.
function(yd_read_changelog)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    # Line by line as a CMake list: a semicolon in the notes is kept aside until the end.
    file(READ "${YD_CHANGELOG}" text)
    string(REPLACE ";" "@YD_SEMICOLON@" text "${text}")
    string(REPLACE "\n" ";" lines "${text}")
    set(releases "")
    set(version "")
    set(items "")
    set(item "")
    set(first_version "")
    set(first_date "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^${PROJECT_NAME} \\(([^)]+)\\) ")
            set(version "${CMAKE_MATCH_1}")
            set(items "")
            set(item "")
        elseif(line MATCHES "^  \\* (.+)$")
            if(NOT item STREQUAL "")
                list(APPEND items "${item}")
            endif()
            set(item "${CMAKE_MATCH_1}")
        elseif(line MATCHES "^    +(.+)$" AND NOT item STREQUAL "")
            string(APPEND item " ${CMAKE_MATCH_1}")
        elseif(line MATCHES "^ -- .+  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
            set(day "${CMAKE_MATCH_1}")
            set(year "${CMAKE_MATCH_3}")
            list(FIND months "${CMAKE_MATCH_2}" month)
            if(month LESS 0 OR version STREQUAL "")
                message(FATAL_ERROR "${YD_CHANGELOG}: cannot read the entry ending with: ${line}")
            endif()
            math(EXPR month "${month} + 1")
            string(LENGTH "${day}" day_digits)
            if(day_digits EQUAL 1)
                set(day "0${day}")
            endif()
            if(month LESS 10)
                set(date "${year}-0${month}-${day}")
            else()
                set(date "${year}-${month}-${day}")
            endif()
            if(NOT item STREQUAL "")
                list(APPEND items "${item}")
            endif()
            set(notes "")
            foreach(entry IN LISTS items)
                string(REPLACE "@YD_SEMICOLON@" ";" entry "${entry}")
                yd_xml_escape("${entry}" entry)
                string(APPEND notes "\n          <li>${entry}</li>")
            endforeach()
            string(APPEND releases
                   "\n    <release version=\"${version}\" date=\"${date}\">"
                   "\n      <description>\n        <ul>${notes}\n        </ul>"
                   "\n      </description>\n    </release>")
            if(first_version STREQUAL "")
                set(first_version "${version}")
                set(first_date "${date}")
                yd_days_since_epoch(${year} ${month} ${day} days)
                math(EXPR epoch "${days} * 86400")
            endif()
            set(version "")
            set(item "")
        endif()
    endforeach()
    if(NOT first_version STREQUAL PROJECT_VERSION)
        message(FATAL_ERROR "${YD_CHANGELOG}: its newest entry is '${first_version}', not "
                            "${PROJECT_VERSION}; add an entry for this version, with its notes")
    endif()
    set(YD_RELEASE_DATE "${first_date}" PARENT_SCOPE)
    set(YD_RELEASE_EPOCH "${epoch}" PARENT_SCOPE)
    set(YD_APPSTREAM_RELEASES "${releases}" PARENT_SCOPE)
endfunction()

yd_read_changelog()

# The version in the code: one generated source (declared in src/core/common/version.h), so that
# only it is rebuilt when the version changes.
set(YD_VERSION_SOURCE "${PROJECT_BINARY_DIR}/generated/version.cpp")
configure_file("${CMAKE_CURRENT_LIST_DIR}/version.cpp.in" "${YD_VERSION_SOURCE}" @ONLY)

# Manual pages are made on Unix, by help2man from each program's --help; on Linux the package's
# documentation (copyright file, changelog.gz, lintian overrides) is installed as Debian expects
# (packaging/).
find_program(YD_HELP2MAN help2man)
find_program(YD_GZIP gzip)
if(UNIX AND YD_HELP2MAN AND YD_GZIP)
    set(YD_MANUAL_PAGES ON)
else()
    set(YD_MANUAL_PAGES OFF)
    if(UNIX)
        message(STATUS "The manual pages are not made (needs help2man and gzip)")
    endif()
endif()
if(UNIX AND NOT APPLE AND YD_GZIP)
    set(YD_DEBIAN_DOCS ON)
else()
    set(YD_DEBIAN_DOCS OFF)
endif()
