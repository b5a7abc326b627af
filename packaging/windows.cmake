# The Windows layout and packages: the window t310correx.exe and t310fix.exe in
# bin\ (the folder the NSIS installer puts on the PATH), the Windows user's
# README (windows/README.txt, not the developers' README.md) and the licence
# beside bin\ as text files with CR LF line ends, made into a portable zip and
# an x64 NSIS installer (cpack, or the "package" target).

install(TARGETS t310fix RUNTIME DESTINATION bin)
if(TARGET t310correx)
  install(TARGETS t310correx RUNTIME DESTINATION bin)
endif()

# Notepad before Windows 10 shows LF-only text as one line.
set(t310_windows_docs ${CMAKE_CURRENT_BINARY_DIR}/windows)
# @PROJECT_VERSION@ in it names the packages.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/windows/README.txt ${t310_windows_docs}/README.txt
  @ONLY NEWLINE_STYLE CRLF)
# The licence, then the notice of CMake's template that the installer is
# built from (packaging/windows/NSIS.template.in), which its licence asks to
# travel with the installer.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE t310_licence)
file(READ ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer-notice.txt t310_installer_notice)
file(CONFIGURE OUTPUT ${t310_windows_docs}/LICENSE.txt
  CONTENT "${t310_licence}${t310_installer_notice}" @ONLY NEWLINE_STYLE CRLF)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/windows/installer-notice.txt)
install(FILES ${t310_windows_docs}/README.txt ${t310_windows_docs}/LICENSE.txt DESTINATION .)

set(CPACK_GENERATOR ZIP NSIS)
# The NSIS texts below hold $ and \ that must reach makensis unchanged.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME t310correx)
set(CPACK_PACKAGE_VENDOR "T310 Correx developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "repair the peak-power summaries of T310 data files")
# t310correx-<version>-win64.zip; the installer adds -setup (windows-cpack.cmake)
# so that it is not mistaken for the program.
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_SOURCE_DIR}/windows-cpack.cmake)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "T310 Correx")
# Without the version, so that a newer installer finds and removes an older one.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "T310 Correx")
set(CPACK_RESOURCE_FILE_LICENSE ${t310_windows_docs}/LICENSE.txt)
set(CPACK_STRIP_FILES ON)

# A 64-bit installer (makensis builds 32-bit ones by default, which would need
# a 32-bit Wine to test) that installs into the 64-bit Program Files. The
# branding line here, as CPack's own adds a /TRIM option that makensis
# refuses off Windows.
set(CPACK_NSIS_DEFINES "
  Target amd64-unicode
  BrandingText \"T310 Correx ${PROJECT_VERSION}\"
  !include FileFunc.nsh
  !define T310_PATH_ENTRY_EXE \"${CMAKE_BINARY_DIR}/t310pathentry.exe\"")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "T310 Correx")
set(CPACK_NSIS_DISPLAY_NAME "T310 Correx")
# The entry under Installed apps / Apps & features: the publisher
# (CPACK_PACKAGE_VENDOR), the version, the icon (below), and as help and
# support links the README installed beside bin\; no contact, as the project
# has no address to give. Its folder and size are added after the files are
# in place (t310_install_commands).
set(CPACK_NSIS_HELP_LINK [[$INSTDIR\README.txt]])
set(CPACK_NSIS_URL_INFO_ABOUT [[$INSTDIR\README.txt]])
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MENU_LINKS README.txt "T310 Correx README")
# The installer and uninstaller show the program's icon too.
set(CPACK_NSIS_MUI_ICON ${t310_windows_icon})
set(CPACK_NSIS_MUI_UNIICON ${t310_windows_icon})
# The size Windows shows is that of every installed file, in KiB rounded up.
set(t310_install_commands [[
  WriteRegStr SHCTX "${T310_UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${T310_UNINSTALL_KEY}" "Readme" "$INSTDIR\README.txt"
  ${GetSize} "$INSTDIR" "/S=0B" $0 $1 $2
  IntOp $0 $0 + 1023
  IntOp $0 $0 / 1024
  WriteRegDWORD SHCTX "${T310_UNINSTALL_KEY}" "EstimatedSize" $0]])
# CPack's uninstaller removes the product's key but leaves the vendor's, empty.
set(t310_uninstall_commands [[
  DeleteRegKey SHCTX "Software\T310 Correx developers\T310 Correx"
  DeleteRegKey /ifempty SHCTX "Software\T310 Correx developers"]])
if(TARGET t310correx)
  # The window on the Start menu ("T310 Correx", removed by the uninstaller),
  # and as the icon of the entry under Apps & features.
  set(CPACK_PACKAGE_EXECUTABLES t310correx "T310 Correx")
  set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\t310correx.exe)
  # The window on the "Open with" list of .csv files, for all users or the
  # current one as the install is (SHCTX). The default program of .csv files,
  # a spreadsheet as a rule, stays what it is: neither the installer nor the
  # uninstaller touches the .csv key's own value. The uninstaller removes
  # exactly these keys, and .csv\OpenWithList and .csv only when they are left
  # with nothing in them, as when the installer made them. Explorer is told
  # that associations changed (SHCNE_ASSOCCHANGED).
  string(APPEND t310_install_commands [[

  WriteRegStr SHCTX "Software\Classes\Applications\t310correx.exe" "FriendlyAppName" "T310 Correx"
  WriteRegStr SHCTX "Software\Classes\Applications\t310correx.exe\SupportedTypes" ".csv" ""
  WriteRegStr SHCTX "Software\Classes\Applications\t310correx.exe\shell\open\command" "" '"$INSTDIR\bin\t310correx.exe" "%1"'
  WriteRegStr SHCTX "Software\Classes\.csv\OpenWithList\t310correx.exe" "" ""
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)']])
  string(APPEND t310_uninstall_commands [[

  DeleteRegKey SHCTX "Software\Classes\Applications\t310correx.exe"
  DeleteRegKey SHCTX "Software\Classes\.csv\OpenWithList\t310correx.exe"
  DeleteRegKey /ifnosubkeys /ifnovalues SHCTX "Software\Classes\.csv\OpenWithList"
  DeleteRegKey /ifnosubkeys /ifnovalues SHCTX "Software\Classes\.csv"
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)']])
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME bin\\t310fix.exe)
endif()
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS ${t310_install_commands})
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS ${t310_uninstall_commands})
# The installer's options page offers to add bin\ to the PATH, for the current
# user or for all; by default it does not. A silent install (/S) shows no page,
# and takes the choice from its command line instead:
# /ADD_TO_PATH_CURRENT_USER or /ADD_TO_PATH_ALL_USERS. packaging/windows/ holds
# the page and the installer script, whose PATH edit is t310pathentry.exe
# (src/installer): the folder is added to and removed from a PATH of any
# length, and nothing else of it changes.
set(CPACK_NSIS_MODIFY_PATH ON)
set(CPACK_MODULE_PATH ${CMAKE_CURRENT_SOURCE_DIR}/windows)
set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [[
  IfSilent 0 t310_path_chosen
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/ADD_TO_PATH_CURRENT_USER" $R1
  IfErrors t310_not_current_user
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 2" "State" "0"
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 4" "State" "1"
  t310_not_current_user:
  ClearErrors
  ${GetOptions} $R0 "/ADD_TO_PATH_ALL_USERS" $R1
  IfErrors t310_path_chosen
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 2" "State" "0"
    !insertmacro MUI_INSTALLOPTIONS_WRITE "NSIS.InstallOptions.ini" "Field 3" "State" "1"
  t310_path_chosen:]])
include(CPack)
