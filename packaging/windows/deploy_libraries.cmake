# Install-time step of the Windows installer, after Qt's own deployment (windeployqt copies Qt's
# libraries and plugins only): every other DLL that the programs, Qt's libraries or its plugins
# load is copied beside the programs from where vcpkg put it. Windows' own libraries stay out.
# Variables: YD_BIN_DIR (relative to the install prefix), YD_PLUGINS_DIR (likewise),
# YD_LIBRARY_DIRS (where to look).
set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB executables "${prefix}/${YD_BIN_DIR}/*.exe")
file(GLOB libraries "${prefix}/${YD_BIN_DIR}/*.dll")
file(GLOB_RECURSE plugins "${prefix}/${YD_PLUGINS_DIR}/*.dll")
file(GET_RUNTIME_DEPENDENCIES
    EXECUTABLES ${executables}
    LIBRARIES ${libraries}
    MODULES ${plugins}
    DIRECTORIES "${prefix}/${YD_BIN_DIR}" ${YD_LIBRARY_DIRS}
    RESOLVED_DEPENDENCIES_VAR resolved
    UNRESOLVED_DEPENDENCIES_VAR unresolved
    CONFLICTING_DEPENDENCIES_PREFIX conflicting
    # The API sets are names, not files; the rest of Windows is found where Windows keeps it.
    PRE_EXCLUDE_REGEXES "^[Aa][Pp][Ii]-[Mm][Ss]-" "^[Ee][Xx][Tt]-[Mm][Ss]-"
    POST_EXCLUDE_REGEXES "^[A-Za-z]:[/\\\\][Ww][Ii][Nn][Dd][Oo][Ww][Ss][/\\\\]")
# A DLL that the programs' folder holds already (Qt's, copied by windeployqt) is also found where
# vcpkg keeps it; the copy beside the programs is the one Windows loads.
foreach(name IN LISTS conflicting_FILENAMES)
    list(GET conflicting_${name} 0 first)
    list(APPEND resolved "${first}")
endforeach()
set(copied "")
foreach(library IN LISTS resolved)
    get_filename_component(folder "${library}" DIRECTORY)
    if(NOT folder STREQUAL "${prefix}/${YD_BIN_DIR}")
        list(APPEND copied "${library}")
    endif()
endforeach()
if(copied)
    file(INSTALL ${copied} DESTINATION "${prefix}/${YD_BIN_DIR}")
endif()
# A DLL found nowhere would stop the program at its start on a school PC.
list(FILTER unresolved EXCLUDE REGEX "^[Aa][Pp][Ii]-[Mm][Ss]-|^[Ee][Xx][Tt]-[Mm][Ss]-")
if(unresolved)
    message(FATAL_ERROR "DLLs the programs load that were not found in ${YD_LIBRARY_DIRS}: "
                        "${unresolved}")
endif()
