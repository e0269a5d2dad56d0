# Run by `cmake --install` (and so by CPack): writes the helper's service with the paths of this
# install and installs it. TRAMOLA_PLANTILLA_SERVICIO, TRAMOLA_SERVICIO and the two folders are set
# just before, by packaging/CMakeLists.txt.
foreach(dir TRAMOLA_DIR_BIN TRAMOLA_DIR_LIBEXEC)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(RUTA_TRAMOLA "${TRAMOLA_DIR_BIN}/tramola")
set(RUTA_ZEVADIZI "${TRAMOLA_DIR_LIBEXEC}/tramola-zevadizi")
configure_file("${TRAMOLA_PLANTILLA_SERVICIO}" "${TRAMOLA_SERVICIO}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system" TYPE FILE
     PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ FILES "${TRAMOLA_SERVICIO}")
