
export default class ExtensionTramola extends Extension {
  enable() {
    this._servicio = new ServicioTramola(this.path);
    this._servicio.activar();
  }

  disable() {
    this._servicio.desactivar();
    this._servicio = null;
  }
}
