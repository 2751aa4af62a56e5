# The Windows installer, made by CPack with NSIS (`cpack -G NSIS`, see docs/windows.md): the two
# programs, Qt and every DLL they load, the MSVC runtime and the data-set template, installed per
# machine into Program Files with a Start-menu and a desktop shortcut. Uninstalling takes away
# what was installed and nothing else: the children's files live in each user's own
# %APPDATA%\yunduichendu\yunduichendu and stay.

# The data-set template (volume files, seed status files, roster, pictures, pages, narration and
# the program's own faces), as scripts/windows-template made it on Linux, where espeak-ng, lame
# and the free Chinese fonts are at hand. A template laid out by this build (YD_DATA_TEMPLATE)
# is installed as on Linux.
set(YD_TEMPLATE_ARCHIVE "" CACHE FILEPATH
    "yunduichendu-template-<version>.zip, made by scripts/windows-template on Linux")
if(YD_TEMPLATE_ARCHIVE)
    set(unpacked "${CMAKE_CURRENT_BINARY_DIR}/template-archive")
    set(template_dir "${unpacked}/yunduichendu-template-${PROJECT_VERSION}")
    # Unpacked again only when the archive changes.
    file(SHA256 "${YD_TEMPLATE_ARCHIVE}" archive_hash)
    if(NOT archive_hash STREQUAL YD_TEMPLATE_ARCHIVE_UNPACKED)
        file(REMOVE_RECURSE "${unpacked}")
        file(ARCHIVE_EXTRACT INPUT "${YD_TEMPLATE_ARCHIVE}" DESTINATION "${unpacked}")
        set(YD_TEMPLATE_ARCHIVE_UNPACKED "${archive_hash}" CACHE INTERNAL "")
    endif()
    include("${CMAKE_CURRENT_LIST_DIR}/template_parts.cmake")
    yd_check_template("${template_dir}" "${YD_TEMPLATE_ARCHIVE} (for version ${PROJECT_VERSION})")
    install(DIRECTORY "${template_dir}/" DESTINATION "${YD_TEMPLATE_INSTALL_DIR}")
elseif(NOT YD_DATA_TEMPLATE)
    message(WARNING "No data-set template (YD_TEMPLATE_ARCHIVE): an installed program would "
                    "start without volumes, narration or pictures")
endif()

# vcruntime140.dll, msvcp140.dll and the rest, beside the programs, so that a school PC without
# the Visual C++ redistributable starts them. Installed first, so that the search for the DLLs
# the programs load (below) finds them beside the programs.
set(CMAKE_INSTALL_SYSTEM_RUNTIME_DESTINATION "${CMAKE_INSTALL_BINDIR}")
include(InstallRequiredSystemLibraries)

# Qt's libraries and plugins, by Qt's own deployment (windeployqt), with a qt.conf that points
# the programs at the plugins.
set(deploy_options GENERATE_QT_CONF)
if(Qt6_VERSION VERSION_GREATER_EQUAL 6.5)
    # The MSVC runtime comes from InstallRequiredSystemLibraries, not as vc_redist.x64.exe.
    list(APPEND deploy_options NO_COMPILER_RUNTIME)
endif()
set(deploy_script "${CMAKE_CURRENT_BINARY_DIR}/deploy_qt.cmake")
file(GENERATE OUTPUT "${deploy_script}" CONTENT "include(\"${QT_DEPLOY_SUPPORT}\")
qt_deploy_runtime_dependencies(
    EXECUTABLE \"\${QT_DEPLOY_BIN_DIR}/$<TARGET_FILE_NAME:yunduichendu>\"
    ADDITIONAL_EXECUTABLES \"\${QT_DEPLOY_BIN_DIR}/$<TARGET_FILE_NAME:yd-data>\"
    ${deploy_options})
")
install(SCRIPT "${deploy_script}")

# Every other DLL, from vcpkg's folder of the triplet (or Qt's own, without vcpkg).
if(DEFINED VCPKG_INSTALLED_DIR AND DEFINED VCPKG_TARGET_TRIPLET)
    set(library_dirs "${VCPKG_INSTALLED_DIR}/${VCPKG_TARGET_TRIPLET}/bin")
else()
    set(library_dirs "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}")
endif()
set(YD_LIBRARY_DIRS "${library_dirs}" CACHE STRING "Where the DLLs the programs load are found")
install(CODE "set(YD_BIN_DIR \"${CMAKE_INSTALL_BINDIR}\")
set(YD_PLUGINS_DIR \"plugins\")
set(YD_LIBRARY_DIRS \"${YD_LIBRARY_DIRS}\")
include(\"${CMAKE_CURRENT_SOURCE_DIR}/windows/deploy_libraries.cmake\")")

include("${CMAKE_CURRENT_LIST_DIR}/installer.cmake")
