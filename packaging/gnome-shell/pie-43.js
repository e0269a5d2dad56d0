
class Extension {
  enable() {
    this._servicio = new ServicioTramola(ExtensionUtils.getCurrentExtension().path);
    this._servicio.activar();
  }

  disable() {
    this._servicio.desactivar();
    this._servicio = null;
  }
}

function init() {
  return new Extension();
}
