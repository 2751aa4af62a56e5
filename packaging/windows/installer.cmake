# The Windows installer's settings for CPack's NSIS generator. Included by windows.cmake, and by
# the Linux-side check (tests/packaging/nsis), which makes an installer of stand-in files with
# makensis to prove that NSIS takes these settings. Needs YD_PRODUCT_NAME, YD_VENDOR,
# YD_WINDOWS_ICON and PROJECT_VERSION.
set(CPACK_GENERATOR "NSIS")
set(CPACK_PACKAGE_NAME "yunduichendu")
set(CPACK_PACKAGE_VENDOR "${YD_VENDOR}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${YD_PRODUCT_NAME}: recitation trainer for young children")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${YD_PRODUCT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "yunduichendu")
set(CPACK_PACKAGE_FILE_NAME "yunduichendu-${PROJECT_VERSION}-windows-x64")
set(CPACK_NSIS_PACKAGE_NAME "${YD_PRODUCT_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${YD_PRODUCT_NAME}")
# Chinese names in the installer, the Start menu and the shortcuts need a Unicode installer.
set(CPACK_NSIS_DEFINES "Unicode True")
# Per machine: Program Files, the shortcuts of all users, the uninstall entry in HKLM.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_MUI_ICON "${YD_WINDOWS_ICON}")
set(CPACK_NSIS_MUI_UNIICON "${YD_WINDOWS_ICON}")
set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\yunduichendu.exe")
set(CPACK_PACKAGE_EXECUTABLES "yunduichendu" "${YD_PRODUCT_NAME}")
# The desktop shortcut is made for every machine install; CPack's own asks on a page that it shows
# only together with the PATH choice, which this installer leaves out.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "CreateShortCut \\\"$DESKTOP\\\\${YD_PRODUCT_NAME}.lnk\\\" \\\"$INSTDIR\\\\bin\\\\yunduichendu.exe\\\"")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "Delete \\\"$DESKTOP\\\\${YD_PRODUCT_NAME}.lnk\\\"")
include(CPack)
