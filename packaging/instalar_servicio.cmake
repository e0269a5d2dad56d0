# Run by `cmake --install` (and so by CPack): writes the services of the lid helper and of the
# keyboard service with the paths of this install and installs them. TRAMOLA_PLANTILLAS (the
# templates' folder), TRAMOLA_SERVICIOS (where to write them) and the two folders are set just
# before, by packaging/CMakeLists.txt.
foreach(dir TRAMOLA_DIR_BIN TRAMOLA_DIR_LIBEXEC)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(RUTA_TRAMOLA "${TRAMOLA_DIR_BIN}/tramola")
set(RUTA_ZEVADIZI "${TRAMOLA_DIR_LIBEXEC}/tramola-zevadizi")
set(RUTA_ENTRADA "${TRAMOLA_DIR_LIBEXEC}/tramola-entrada")
foreach(servicio tramola-zevadizi tramola-entrada)
  configure_file("${TRAMOLA_PLANTILLAS}/${servicio}.service.in"
                 "${TRAMOLA_SERVICIOS}/${servicio}.service" @ONLY)
  file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
       FILES "${TRAMOLA_SERVICIOS}/${servicio}.service")
endforeach()
