# The Debian package: `make deb` runs CPack's DEB generator on the release build, which installs
# the project's install rules (packaging/CMakeLists.txt) under /usr in a staging folder and packs
# them with the maintainer scripts of packaging/debian/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tramola)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Equipo de Tramola <tramola@quorvane.com>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

# Installed under DESTDIR with the real prefix, so that what is written at install time (the
# helper's service) names /usr and not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# The libraries come from dpkg-shlibdeps. Besides them: Qt's SVG plugins, which draw the tray
# icons and are loaded at run time, not linked; and systemd-sysusers, which makes the group, from
# whichever package provides it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, systemd | systemd-standalone-sysusers | systemd-sysusers")
# Loaded at run time too, so dpkg-shlibdeps does not see them; each missing one gets a log line
# that says so: Qt's Wayland platform (without it Tramola cannot run in a Wayland session) and
# Qt's Spanish translations (its own dialogs' buttons, in English without them). An X11-only
# machine needs neither.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")

set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
    ${PROJECT_SOURCE_DIR}/packaging/debian/prerm
    ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "trackpad gestures, keyboard shortcuts and a closed-lid helper")
set(CPACK_PACKAGE_DESCRIPTION [[
Tramola makes a laptop nicer to use on a Linux desktop: gestures read from
the touchpad's raw finger contacts (a three-finger tap is a middle click,
four fingers up or down change the volume and sideways the song, three
fingers at the right edge change the brightness), keyboard shortcuts, Caps
Lock without delay, and a helper that keeps the machine awake with the lid
closed for a chosen time. It lives in the system tray; its windows speak
Spanish.

The lid helper and the keyboard service (which holds the keyboards and the
virtual keyboard on every session, Wayland included) run as root and are
started by systemd on their sockets; only members of the group tramola may
talk to them, and the keyboard service only to the active session's user. Reading the touchpads takes
membership of the group input.]])

include(CPack)
