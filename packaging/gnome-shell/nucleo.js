// Tramola's window of the desktop on GNOME Shell: the window with the keyboard, its application,
// the window verbs, the monitors, the clipboard and the overview, on the session bus, to Tramola
// alone. Shared by both forms of the extension (GNOME 43-44's script, 45's module); the form's
// head binds Gio, GLib, GObject, Meta, Shell, St and Main before this text.

const NOMBRE_BUS = 'com.quorvane.Tramola.Escritorio';
const RUTA_OBJETO = '/com/quorvane/Tramola/Escritorio';
const INTERFAZ = 'com.quorvane.Tramola.Escritorio';
// Programs that may call, one absolute path a line, in a file beside this one. Only who can
// write the extension itself can write it. Without the file, the packaged program alone.
const ARCHIVO_LLAMADORES = 'llamadores';
const LLAMADOR_POR_OMISION = '/usr/bin/tramola';

// A window: application id, pid, title, number, dialog (or transient), modal.
const XML_INTERFAZ = `
<node>
  <interface name="${INTERFAZ}">
    <method name="Frente"><arg type="(sisubb)" name="frente" direction="out"/></method>
    <method name="Ventanas"><arg type="a(sisubb)" name="ventanas" direction="out"/></method>
    <method name="Marco">
      <arg type="u" name="numero" direction="in"/>
      <arg type="b" name="hay" direction="out"/>
      <arg type="(iiii)" name="marco" direction="out"/>
    </method>
    <method name="FijarMarco">
      <arg type="u" name="numero" direction="in"/>
      <arg type="(iiii)" name="marco" direction="in"/>
      <arg type="b" name="hecho" direction="out"/>
    </method>
    <method name="Minimizar">
      <arg type="u" name="numero" direction="in"/>
      <arg type="b" name="hecho" direction="out"/>
    </method>
    <method name="PantallaCompleta">
      <arg type="u" name="numero" direction="in"/>
      <arg type="b" name="si" direction="in"/>
      <arg type="b" name="hecho" direction="out"/>
    </method>
    <method name="Llenar">
      <arg type="u" name="numero" direction="in"/>
      <arg type="b" name="hecho" direction="out"/>
    </method>
    <method name="Restaurar">
      <arg type="u" name="numero" direction="in"/>
      <arg type="b" name="hecho" direction="out"/>
    </method>
    <method name="Pantallas">
      <arg type="a((iiii)(iiii))" name="pantallas" direction="out"/>
      <arg type="i" name="delFoco" direction="out"/>
    </method>
    <method name="CopiarArchivos"><arg type="as" name="uris" direction="in"/></method>
    <method name="CopiarTexto"><arg type="s" name="texto" direction="in"/></method>
    <method name="MostrarVistaGeneral"/>
    <method name="VistaGeneralVisible"><arg type="b" name="visible" direction="out"/></method>
    <signal name="FrenteCambiado"><arg type="(sisubb)" name="frente"/></signal>
  </interface>
</node>`;

const NINGUNA = ['', 0, '', 0, false, false];

function datosDe(w) {
  if (!w) return NINGUNA;
  // A dialog is its application's: the window it belongs to names it.
  let raiz = w;
  for (let i = 0; i < 16 && raiz.get_transient_for(); i++) raiz = raiz.get_transient_for();
  const app = Shell.WindowTracker.get_default().get_window_app(raiz);
  let appId = app ? app.get_id() || '' : '';
  if (appId.endsWith('.desktop')) appId = appId.slice(0, -'.desktop'.length);
  // Without a .desktop file the tracker makes up "window:N"; the client's own id says more.
  if (!appId || appId.startsWith('window:'))
    appId = raiz.get_gtk_application_id() || raiz.get_wm_class() || '';
  const tipo = w.get_window_type();
  const dialogo = tipo === Meta.WindowType.DIALOG || tipo === Meta.WindowType.MODAL_DIALOG ||
      w.get_transient_for() !== null;
  const modal = tipo === Meta.WindowType.MODAL_DIALOG;
  return [appId, w.get_pid() > 0 ? w.get_pid() : 0, w.get_title() || '', w.get_stable_sequence(),
    dialogo, modal];
}

// The managed windows, dialogs included (a transient dialog skips the taskbar, and may still be
// the one with the keyboard).
function ventanasNormales() {
  return global.get_window_actors().map(a => a.get_meta_window())
      .filter(w => w && !w.is_override_redirect());
}

function ventanaNumero(numero) {
  return ventanasNormales().find(w => w.get_stable_sequence() === numero) || null;
}

function rect(r) {
  return [r.x, r.y, r.width, r.height];
}

function salirDeEstados(w) {
  if (w.is_fullscreen()) w.unmake_fullscreen();
  if (w.get_maximized()) w.unmaximize(Meta.MaximizeFlags.BOTH);
}

// The clipboard with several types at once: St.Clipboard offers one type per owner. A source of
// our own needs a GJS that lets JavaScript implement a virtual function taking a callback (GNOME
// 43's does not); without it the files go as text/uri-list alone, which file managers paste too.
// Registered once per process: GObject keeps a type name for good.
let fuenteRegistrada;
function claseFuente() {
  if (fuenteRegistrada !== undefined) return fuenteRegistrada;
  fuenteRegistrada = null;
  try {
    fuenteRegistrada = GObject.registerClass(
    class FuenteTramola extends Meta.SelectionSource {
      _init(contenidos) {
        super._init();
        this._contenidos = contenidos;  // Map: type -> GLib.Bytes
        this._flujos = new Map();       // task -> the stream its read hands over
      }

      vfunc_get_mimetypes() {
        return [...this._contenidos.keys()];
      }

      vfunc_read_async(tipo, cancelable, listo) {
        const tarea = Gio.Task.new(this, cancelable, listo);
        const datos = this._contenidos.get(tipo);
        if (!datos) {
          tarea.return_error(new GLib.Error(Gio.IOErrorEnum, Gio.IOErrorEnum.NOT_FOUND,
              `sin datos de tipo ${tipo}`));
          return;
        }
        this._flujos.set(tarea, Gio.MemoryInputStream.new_from_bytes(datos));
        tarea.return_boolean(true);
      }

      vfunc_read_finish(resultado) {
        const flujo = this._flujos.get(resultado);
        this._flujos.delete(resultado);
        resultado.propagate_boolean();
        return flujo;
      }
    });
  } catch (e) {
    // The form without it, below.
  }
  return fuenteRegistrada;
}

class ServicioTramola {
  constructor(carpeta) {
    this._carpeta = carpeta;
  }

  activar() {
    this._uid = new Gio.Credentials().get_unix_user();
    this._Fuente = claseFuente();
    this._llamadores = this._leerLlamadores();
    // Unique bus name -> Promise<bool>, while asked and once let in; a refusal is not kept.
    this._veredictos = new Map();
    this._oyentes = new Set();  // unique names of callers let in: they get FrenteCambiado
    this._vigias = new Map();   // unique name let in -> its watch, which forgets it when it leaves
    this._conexion = Gio.DBus.session;
    this._objeto = Gio.DBusExportedObject.wrapJSObject(XML_INTERFAZ, this);
    this._objeto.export(this._conexion, RUTA_OBJETO);
    this._idFoco = global.display.connect('notify::focus-window', () => this._avisarFrente());
    this._idTitulo = null;
    this._seguirTitulo(global.display.focus_window);
    this._idNombre = Gio.bus_own_name_on_connection(this._conexion, NOMBRE_BUS,
        Gio.BusNameOwnerFlags.NONE, null, null);
  }

  desactivar() {
    Gio.bus_unown_name(this._idNombre);
    global.display.disconnect(this._idFoco);
    this._seguirTitulo(null);
    for (const vigia of this._vigias.values()) Gio.bus_unwatch_name(vigia);
    this._vigias.clear();
    this._objeto.unexport();
    this._objeto = null;
    this._oyentes.clear();
    this._veredictos.clear();
  }

  _leerLlamadores() {
    try {
      const [, datos] = GLib.file_get_contents(GLib.build_filenamev([this._carpeta,
        ARCHIVO_LLAMADORES]));
      return new TextDecoder().decode(datos).split('\n').map(l => l.trim())
          .filter(l => l.startsWith('/'));
    } catch (e) {
      return [LLAMADOR_POR_OMISION];
    }
  }

  // A title that changes is a new front for whoever joins the window to its accessibility tree.
  _seguirTitulo(w) {
    if (this._ventanaTitulo && this._idTitulo) this._ventanaTitulo.disconnect(this._idTitulo);
    this._ventanaTitulo = w;
    this._idTitulo = w ? w.connect('notify::title', () => this._avisarFrente()) : null;
  }

  _avisarFrente() {
    const w = global.display.focus_window;
    if (w !== this._ventanaTitulo) this._seguirTitulo(w);
    const datos = new GLib.Variant('((sisubb))', [datosDe(w)]);
    for (const oyente of this._oyentes) {
      try {
        this._conexion.emit_signal(oyente, RUTA_OBJETO, INTERFAZ, 'FrenteCambiado', datos);
      } catch (e) {
        this._oyentes.delete(oyente);
      }
    }
  }

  // Whether the caller is Tramola: the same user, and its process runs a program of the list.
  _verificar(remitente) {
    let v = this._veredictos.get(remitente);
    if (!v) {
      v = new Promise(resolver => {
        this._conexion.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetConnectionCredentials', new GLib.Variant('(s)', [remitente]),
            new GLib.VariantType('(a{sv})'), Gio.DBusCallFlags.NONE, 2000, null, (c, r) => {
              try {
                const [cred] = c.call_finish(r).deepUnpack();
                const uid = cred.UnixUserID ? cred.UnixUserID.deepUnpack() : -1;
                const pid = cred.ProcessID ? cred.ProcessID.deepUnpack() : 0;
                let exe = pid > 0 ? GLib.file_read_link(`/proc/${pid}/exe`) : '';
                if (exe.endsWith(' (deleted)')) exe = exe.slice(0, -' (deleted)'.length);
                resolver(uid === this._uid && this._llamadores.includes(exe));
              } catch (e) {
                resolver(false);
              }
            });
      });
      this._veredictos.set(remitente, v);
      v.then(permitido => {
        if (!this._objeto) return;
        if (!permitido) {
          this._veredictos.delete(remitente);
          return;
        }
        this._vigias.set(remitente, Gio.bus_watch_name_on_connection(this._conexion, remitente,
            Gio.BusNameWatcherFlags.NONE, null, () => this._olvidar(remitente)));
      });
    }
    return v;
  }

  _olvidar(remitente) {
    const vigia = this._vigias.get(remitente);
    if (vigia) Gio.bus_unwatch_name(vigia);
    this._vigias.delete(remitente);
    this._veredictos.delete(remitente);
    this._oyentes.delete(remitente);
  }

  _atender(nombre, invocacion, hacer) {
    const remitente = invocacion.get_sender();
    this._verificar(remitente).then(permitido => {
      if (!this._objeto) {
        invocacion.return_dbus_error('org.freedesktop.DBus.Error.UnknownObject',
            `${nombre}: la extensión se desactivó`);
        return;
      }
      if (!permitido) {
        invocacion.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
            `${nombre}: sólo Tramola puede usar esta interfaz`);
        return;
      }
      this._oyentes.add(remitente);
      let respuesta;
      try {
        respuesta = hacer();
      } catch (e) {
        invocacion.return_dbus_error('org.freedesktop.DBus.Error.Failed', `${nombre}: ${e}`);
        return;
      }
      invocacion.return_value(respuesta === undefined ? null : respuesta);
    });
  }

  _conVentana(numero, accion) {
    const w = ventanaNumero(numero);
    if (w) accion(w);
    return new GLib.Variant('(b)', [w !== null]);
  }

  FrenteAsync(_p, inv) {
    this._atender('Frente', inv,
        () => new GLib.Variant('((sisubb))', [datosDe(global.display.focus_window)]));
  }

  VentanasAsync(_p, inv) {
    this._atender('Ventanas', inv,
        () => new GLib.Variant('(a(sisubb))', [ventanasNormales().map(datosDe)]));
  }

  MarcoAsync([numero], inv) {
    this._atender('Marco', inv, () => {
      const w = ventanaNumero(numero);
      return new GLib.Variant('(b(iiii))', [w !== null, w ? rect(w.get_frame_rect()) : [0, 0, 0, 0]]);
    });
  }

  FijarMarcoAsync([numero, [x, y, ancho, alto]], inv) {
    this._atender('FijarMarco', inv, () => this._conVentana(numero, w => {
      salirDeEstados(w);
      w.move_resize_frame(true, x, y, ancho, alto);
    }));
  }

  MinimizarAsync([numero], inv) {
    this._atender('Minimizar', inv, () => this._conVentana(numero, w => w.minimize()));
  }

  PantallaCompletaAsync([numero, si], inv) {
    this._atender('PantallaCompleta', inv, () => this._conVentana(numero, w => {
      if (si) w.make_fullscreen();
      else w.unmake_fullscreen();
    }));
  }

  LlenarAsync([numero], inv) {
    this._atender('Llenar', inv, () => this._conVentana(numero, w => {
      if (w.is_fullscreen()) w.unmake_fullscreen();
      w.maximize(Meta.MaximizeFlags.BOTH);
    }));
  }

  RestaurarAsync([numero], inv) {
    this._atender('Restaurar', inv, () => this._conVentana(numero, w => {
      if (w.minimized) w.unminimize();
      salirDeEstados(w);
    }));
  }

  PantallasAsync(_p, inv) {
    this._atender('Pantallas', inv, () => {
      const lm = Main.layoutManager;
      const espacio = global.workspace_manager.get_active_workspace();
      // The primary first, as the adapter's callers expect.
      const orden = lm.monitors.map(m => m.index)
          .sort((a, b) => (b === lm.primaryIndex) - (a === lm.primaryIndex));
      const lista = orden.map(i => [rect(lm.monitors[i]), rect(espacio.get_work_area_for_monitor(i))]);
      const w = global.display.focus_window;
      const foco = w ? w.get_monitor() : global.display.get_current_monitor();
      return new GLib.Variant('(a((iiii)(iiii))i)', [lista, orden.indexOf(foco)]);
    });
  }

  CopiarArchivosAsync([uris], inv) {
    this._atender('CopiarArchivos', inv, () => {
      const codificar = t => new GLib.Bytes(new TextEncoder().encode(t));
      const contenidos = new Map([
        ['text/uri-list', codificar(uris.map(u => `${u}\r\n`).join(''))],
        ['x-special/gnome-copied-files', codificar(['copy', ...uris].join('\n'))],
        ['text/plain;charset=utf-8', codificar(uris.join('\n'))],
      ]);
      if (this._Fuente) {
        global.display.get_selection().set_owner(Meta.SelectionType.SELECTION_CLIPBOARD,
            new this._Fuente(contenidos));
      } else {
        St.Clipboard.get_default().set_content(St.ClipboardType.CLIPBOARD, 'text/uri-list',
            contenidos.get('text/uri-list'));
      }
    });
  }

  CopiarTextoAsync([texto], inv) {
    this._atender('CopiarTexto', inv,
        () => St.Clipboard.get_default().set_text(St.ClipboardType.CLIPBOARD, texto));
  }

  MostrarVistaGeneralAsync(_p, inv) {
    this._atender('MostrarVistaGeneral', inv, () => Main.overview.show());
  }

  VistaGeneralVisibleAsync(_p, inv) {
    this._atender('VistaGeneralVisible', inv,
        () => new GLib.Variant('(b)', [Main.overview.visible]));
  }
}
