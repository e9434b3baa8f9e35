# Installation and Debian packages.
#
#   cmake --install BUILD [--prefix DIR]   the app and the share server under one prefix
#   cpack --config BUILD/CPackConfig.cmake two packages: lumesca and lumesca-share-server
#
# Install components: "app" (bin/lumesca, its network module under lib/lumesca, its
# desktop entry, AppStream metainfo and icon)
# and "server" (bin/lumesca-share-server, its systemd unit and its configuration). The
# packages install under /usr, with the configuration in /etc.
include(GNUInstallDirs)

set(LUMESCA_APP_ID app.lumesca.Lumesca)
set(LUMESCA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# ---- the app ---------------------------------------------------------------------------
install(TARGETS lumesca RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
install(TARGETS lumesca_network LIBRARY DESTINATION ${LUMESCA_NETWORK_MODULE_DIR} COMPONENT app)
install(FILES ${LUMESCA_PACKAGING_DIR}/${LUMESCA_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
install(FILES ${LUMESCA_PACKAGING_DIR}/${LUMESCA_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT app)
install(FILES ${LUMESCA_PACKAGING_DIR}/${LUMESCA_APP_ID}.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT app)

# ---- the share server ------------------------------------------------------------------
# The service keeps its spool and outbox in its state directory, so the installed
# configuration is the documented example with those directories and a header about the
# service.
set(LUMESCA_SERVER_STATE_DIR /var/lib/lumesca-share-server)

function(lumesca_service_config example output)
  file(READ ${example} text)
  foreach(key outbox spool)
    string(REGEX REPLACE "(^|\n)${key} = [^\n]*" "\\1${key} = ${LUMESCA_SERVER_STATE_DIR}/${key}" text "${text}")
    if(NOT text MATCHES "${key} = ${LUMESCA_SERVER_STATE_DIR}/${key}")
      # The service runs in its state directory, so a relative directory still lands there.
      message(WARNING "${example} has no \"${key} = ...\" line; the service config keeps it as is")
    endif()
  endforeach()
  file(WRITE ${output} [=[
# /etc/lumesca/share-server.conf: settings of the lumesca-share-server service.
#
# The service runs as an unprivileged user of its own and can write only to its state
# directory, /var/lib/lumesca-share-server. By default it hands the mails to this host's mail
# transport agent on 127.0.0.1:25, keeping each in /var/lib/lumesca-share-server/spool/ until
# it was taken (refused ones move to spool/failed/); with delivery = outbox they appear in
# /var/lib/lumesca-share-server/outbox/new/ instead. After a change:
#   systemctl restart lumesca-share-server
# For an SMTP password see smtp_password_file below and the comments at the top of
# lumesca-share-server.service.

]=] "${text}")
endfunction()

if(TARGET lumesca-share-server)
  set(example ${PROJECT_SOURCE_DIR}/server/share-server.conf.example)
  set(service_config ${CMAKE_CURRENT_BINARY_DIR}/packaging/share-server.conf)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${example})
  lumesca_service_config(${example} ${service_config})

  install(TARGETS lumesca-share-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  install(FILES ${service_config} DESTINATION ${CMAKE_INSTALL_SYSCONFDIR}/lumesca COMPONENT server)
  install(FILES ${LUMESCA_PACKAGING_DIR}/lumesca-share-server.service
    DESTINATION lib/systemd/system COMPONENT server)
  # The nginx site the README gives for running the server behind a proxy.
  install(FILES ${PROJECT_SOURCE_DIR}/server/nginx-share-proxy.conf.example
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/lumesca-share-server COMPONENT server)
endif()

# ---- packages --------------------------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumesca)
set(CPACK_PACKAGE_VENDOR "Lumesca")
set(CPACK_PACKAGE_CONTACT "Lumesca developers <packages@lumesca.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Configuration moves from /usr/etc to /etc in the staging tree.
set(CPACK_PRE_BUILD_SCRIPTS ${LUMESCA_PACKAGING_DIR}/deb/layout.cmake)

# Each component description starts with its one-line synopsis.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app)
if(TARGET lumesca-share-server)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://lumesca.app")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_APP_PACKAGE_NAME lumesca)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_APP_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_APP_PACKAGE_SUGGESTS "lumesca-share-server")
set(CPACK_DEBIAN_APP_DESCRIPTION [=[Make-up looks matched to your colouring
Lumesca recommends make-up that suits you. A short wizard asks for your skin
tone, eye colour and hair colour; each of three looks then opens a palette of
nine product recommendations chosen for your colouring, with product details,
a face chart preview, tips, and sharing of the palette by e-mail.]=])

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME lumesca-share-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION mail)
# The default delivery is SMTP to the mail system of this host.
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "default-mta | mail-transport-agent")
# In front of it and beside it when it serves more than one host.
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "nginx-light | nginx, redis-server")
set(CPACK_DEBIAN_SERVER_DESCRIPTION [=[Share server for the Lumesca make-up app
Receives the palettes that the Lumesca app shares and mails them to the address
given: each accepted share is kept in a spool until the local mail transport
agent (or a configured SMTP relay) took it, retried for two days; or, for
operators who collect the files, written into a local outbox (a maildir). Runs as a
hardened systemd service under an unprivileged user; configuration in
/etc/lumesca/share-server.conf, health check at /healthz.]=])
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${LUMESCA_PACKAGING_DIR}/deb/conffiles
  ${LUMESCA_PACKAGING_DIR}/deb/postinst
  ${LUMESCA_PACKAGING_DIR}/deb/prerm
  ${LUMESCA_PACKAGING_DIR}/deb/postrm)

include(CPack)
