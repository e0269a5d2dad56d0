/*
 * Puts file lists on the clipboard through either of two Wayland protocols, using raw proxies and
 * request numbers so that one path serves both. escribirUrls prepares every representation in
 * datos_, offers their types on a new source and makes it the selection; no data is sent then.
 * When a program pastes, the source listener calls alPedirDatos, which writes the matching entry
 * to the pipe it is handed. fuente_ and datos_ change together: soltarFuente clears both when the
 * selection is replaced or cancelled. All of it depends on the connection being served, which
 * conectar starts.
 */
#include "backends/linux/wayland/comun/portapapeles_data_control.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

namespace tramola::linux_ {

namespace {

// The two protocols' requests, by the numbers they share.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE ==
              ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION ==
              ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);

// These numbers are sent to objects of both protocols; the assertions above stop the build if one
// ever differed.
constexpr std::uint32_t kCrearFuente = EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE;
constexpr std::uint32_t kDispositivo = EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE;
constexpr std::uint32_t kDestruirGestor = EXT_DATA_CONTROL_MANAGER_V1_DESTROY;
constexpr std::uint32_t kFijarSeleccion = EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION;
constexpr std::uint32_t kDestruirDispositivo = EXT_DATA_CONTROL_DEVICE_V1_DESTROY;
constexpr std::uint32_t kOfrecer = EXT_DATA_CONTROL_SOURCE_V1_OFFER;
constexpr std::uint32_t kDestruirFuente = EXT_DATA_CONTROL_SOURCE_V1_DESTROY;
constexpr std::uint32_t kDestruirOferta = EXT_DATA_CONTROL_OFFER_V1_DESTROY;

// How long one request for the data may hold the main thread. A pipe takes far more than a few
// files' URLs at once, so this is reached only by a reader that stopped reading.
constexpr auto kPlazoEscritura = std::chrono::milliseconds(50);
// A pipe may be grown to this without privileges (fs.pipe-max-size's default).
constexpr int kTuboMaximo = 1 << 20;

constexpr const char* kListaUris = "text/uri-list";
constexpr const char* kCopiados = "x-special/gnome-copied-files";
constexpr const char* kTexto = "text/plain;charset=utf-8";

void destruir(wl_proxy* p, std::uint32_t opcode) {
  // The flag frees the proxy in the same call that sends its destructor request, so the pointer
  // must not be used afterwards.
  wl_proxy_marshal_flags(p, opcode, nullptr, wl_proxy_get_version(p), WL_MARSHAL_FLAG_DESTROY);
}

// The listeners' layout, alike in both protocols.
struct OyenteDispositivo {
  // libwayland treats a listener as an array of function pointers indexed by event number. The
  // fields must therefore keep the protocol's event order, with nothing else among them.
  void (*dataOffer)(void*, wl_proxy*, wl_proxy*);
  void (*selection)(void*, wl_proxy*, wl_proxy*);
  void (*finished)(void*, wl_proxy*);
  void (*primarySelection)(void*, wl_proxy*, wl_proxy*);
};
struct OyenteFuente {
  void (*send)(void*, wl_proxy*, const char*, std::int32_t);
  void (*cancelled)(void*, wl_proxy*);
};

// Every selection, this object's own included, comes back as an offer; none is read here.
const OyenteDispositivo kOyenteDispositivo{
    [](void*, wl_proxy*, wl_proxy* oferta) { destruir(oferta, kDestruirOferta); },
    [](void*, wl_proxy*, wl_proxy*) {},
    [](void* yo, wl_proxy*) { static_cast<PortapapelesDataControl*>(yo)->alTerminarDispositivo(); },
    [](void*, wl_proxy*, wl_proxy*) {}};
const OyenteFuente kOyenteFuente{
    [](void* yo, wl_proxy* f, const char* tipo, std::int32_t fd) {
      static_cast<PortapapelesDataControl*>(yo)->alPedirDatos(f, tipo, fd);
    },
    [](void* yo, wl_proxy* f) { static_cast<PortapapelesDataControl*>(yo)->alCancelar(f); }};

// Untyped because the same two listener structs serve the ext and the wlr objects. `datos` comes
// back as the first argument of each handler.
void agregarOyente(wl_proxy* p, const void* oyente, void* datos) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast): libwayland takes it as mutable.
  wl_proxy_add_listener(p, reinterpret_cast<void (**)(void)>(const_cast<void*>(oyente)), datos);
}

// Decodes the UTF-8 sequence at `i` into `c` and steps past it; false when it is not a valid one.
bool siguienteUtf8(std::string_view s, std::size_t& i, char32_t& c) {
  const auto b = static_cast<unsigned char>(s[i]);
  // n is how many continuation bytes the lead byte announces: 0xC3 gives 1, 0xE2 gives 2, 0xF0
  // gives 3. A stray continuation byte such as 0x80 gives -1.
  const int n = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (n < 0 || i + n >= s.size()) return false;
  // Keeps the payload bits of the lead byte: the mask is 0x1f, 0x0f or 0x07 for n of 1, 2 or 3.
  // For C3 B1, c starts at 3 and the loop makes it (3 << 6) | 0x31 = 0xF1.
  c = n == 0 ? b : b & (0x3fU >> n);
  for (int k = 1; k <= n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t >> 6) != 2) return false;
    c = (c << 6) | (t & 0x3fU);
  }
  static constexpr char32_t kMinimo[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms (C0 80 decodes to 0, below the 0x80 that two bytes must reach), values
  // past the end of Unicode, and surrogates.
  if (c < kMinimo[n] || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return false;
  i += n + 1;
  return true;
}

bool literalEnShell(char32_t c) {
  // The c < 0x80 test comes before the narrowing to char, and zero is excluded because strchr also
  // finds the string's own terminator.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         (c < 0x80 && std::strchr("@%+=:,./-_", static_cast<char>(c)) != nullptr && c != 0);
}

bool esControl(char32_t c) {
  // Covers C0, DEL and the C1 range, which in UTF-8 takes two bytes.
  return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// One path as a shell word: bare when nothing in it is special; in single quotes otherwise
// (letters beyond ASCII too: without the Unicode tables here, quoting is the safe side); in
// ANSI-C quotes, each control byte as an octal escape, when it holds control characters, which
// a terminal must never receive raw.
std::optional<std::string> palabraShell(std::string_view ruta) {
  // An empty path is not literal: it has to come out as '' or the word would vanish from the line.
  bool literal = !ruta.empty(), control = false;
  for (std::size_t i = 0; i < ruta.size();) {
    char32_t c = 0;
    // The whole path is validated in this pass, so the second pass further down can decode without
    // checking the result.
    if (!siguienteUtf8(ruta, i, c)) return std::nullopt;
    literal = literal && literalEnShell(c);
    control = control || esControl(c);
  }
  if (literal) return std::string(ruta);
  std::string r;
  if (!control) {
    r = "'";
    for (char c : ruta) {
      if (c == '\'') {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and the quoting reopened: it's becomes 'it'\''s'.
        r += R"('\'')";
      } else {
        r += c;
      }
    }
    return r + "'";
  }
  r = "$'";
  for (std::size_t i = 0; i < ruta.size();) {
    const std::size_t inicio = i;
    char32_t c = 0;
    siguienteUtf8(ruta, i, c);
    // Within $'...' the backslash and the single quote are the characters that would otherwise be
    // read as syntax.
    if (c == '\\' || c == '\'') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c == '\n') {
      r += R"(\n)";
    } else if (c == '\t') {
      r += R"(\t)";
    } else if (esControl(c)) {
      // Goes byte by byte, since one control character can take two: U+0085 is C2 85 and becomes
      // \302\205. Three fixed digits keep a following digit in the path from being read as part of
      // the escape.
      for (std::size_t k = inicio; k < i; ++k) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(ruta[k]));
        r += octal;
      }
    } else {
      r.append(ruta.substr(inicio, i - inicio));
    }
  }
  return r + "'";
}

}  // namespace

std::optional<std::string> PortapapelesDataControl::textoParaPegar(
    const std::vector<UrlArchivo>& urls) {
  std::string r;
  for (const auto& u : urls) {
    auto palabra = palabraShell(u.ruta);
    // One undecodable path drops the text for the whole list, so that a paste never silently omits
    // a file.
    if (!palabra) return std::nullopt;
    if (!r.empty()) r += ' ';
    r += *palabra;
  }
  return r;
}

std::map<std::string, std::string> PortapapelesDataControl::contenidos(
    const std::vector<UrlArchivo>& urls) {
  std::string lista, copiados = "copy";
  for (const auto& u : urls) {
    const std::string url = u.texto();
    lista.append(url).append("\r\n");
    // The newline goes before each URL, not after: two files give "copy", URL, URL with no
    // trailing newline, whereas the URI list ends every line with CR LF.
    copiados.append(1, '\n').append(url);
  }
  std::map<std::string, std::string> r{{kListaUris, lista}, {kCopiados, copiados}};
  // Without text the entry is absent rather than empty, and escribirUrls then offers no plain-text
  // type at all.
  if (auto texto = textoParaPegar(urls)) r.emplace(kTexto, *texto);
  return r;
}

std::unique_ptr<PortapapelesDataControl> PortapapelesDataControl::crear(RegistroSistema& registro,
                                                                        std::string& motivo) {
  auto conexion = ConexionWayland::abrir(motivo);
  if (!conexion) return nullptr;
  // Remembers which protocol answered, because the interfaces of the device and the sources must
  // come from the same family as the manager.
  bool ext = true;
  auto* gestor =
      static_cast<wl_proxy*>(conexion->enlazar(ext_data_control_manager_v1_interface, 1));
  if (!gestor) {
    ext = false;
    gestor = static_cast<wl_proxy*>(conexion->enlazar(zwlr_data_control_manager_v1_interface, 1));
  }
  if (!gestor) {
    motivo =
        "el compositor no ofrece ext-data-control-v1 ni wlr-data-control-unstable-v1, con los que "
        "Tramola pone archivos en el portapapeles";
    return nullptr;
  }
  // Version 1 is enough: the seat serves only as the argument that says whose clipboard this is.
  auto* asiento = static_cast<wl_proxy*>(conexion->enlazar(wl_seat_interface, 1));
  if (!asiento) {
    // The manager is released by hand because no object owns it yet; the connection is still open
    // at this point.
    destruir(gestor, kDestruirGestor);
    motivo = "el compositor no tiene asiento (wl_seat) al que darle el portapapeles";
    return nullptr;
  }
  return std::unique_ptr<PortapapelesDataControl>(
      new PortapapelesDataControl(registro, std::move(conexion), ext, gestor, asiento));
}

PortapapelesDataControl::PortapapelesDataControl(RegistroSistema& registro,
                                                 std::unique_ptr<ConexionWayland> conexion,
                                                 bool ext, wl_proxy* gestor, wl_proxy* asiento)
    : registro_(registro),
      conexion_(std::move(conexion)),
      ext_(ext),
      gestor_(gestor),
      asiento_(asiento) {
  const wl_interface& interfaz =
      ext_ ? ext_data_control_device_v1_interface : zwlr_data_control_device_v1_interface;
  // The null argument holds the place of the new object's id, which libwayland fills in. The
  // device inherits the manager's version.
  dispositivo_ = wl_proxy_marshal_flags(gestor_, kDispositivo, &interfaz,
                                        wl_proxy_get_version(gestor_), 0, nullptr, asiento_);
  // The listeners receive this raw pointer, so the object must stay at one address; copying is
  // deleted.
  agregarOyente(dispositivo_, &kOyenteDispositivo, this);
  conexion_->enviar();
}

PortapapelesDataControl::~PortapapelesDataControl() {
  // The proxies go before conexion_, a member destroyed after this body, disconnects the display
  // they belong to.
  soltarFuente();
  if (dispositivo_) destruir(dispositivo_, kDestruirDispositivo);
  destruir(gestor_, kDestruirGestor);
  // The seat is freed on this side only: at version 1 wl_seat has no release request to send.
  wl_proxy_destroy(asiento_);
  conexion_->enviar();
}

std::string_view PortapapelesDataControl::protocolo() const {
  return ext_ ? "ext-data-control-v1" : "wlr-data-control-unstable-v1";
}

void PortapapelesDataControl::conectar(VigiaDescriptores& vigia) {
  // Capturing this is sound because the connection holding the callback belongs to this object.
  conexion_->servir(vigia, [this] {
    registro_.escribir(
        "Tramola: se perdió la conexión con el compositor Wayland; el portapapeles deja de "
        "andar hasta que Tramola vuelva a abrirse.");
  });
}

void PortapapelesDataControl::soltarFuente() {
  // Destroying the source also ends its events, so a cancellation of the old selection is not
  // delivered after a replacement.
  if (fuente_) destruir(fuente_, kDestruirFuente);
  fuente_ = nullptr;
  datos_.clear();
}

void PortapapelesDataControl::escribirUrls(const std::vector<UrlArchivo>& urls) {
  if (conexion_->perdida() || !dispositivo_) {
    registro_.escribir(
        "Tramola: no se pudo poner los archivos en el portapapeles: el compositor Wayland ya no "
        "lo ofrece; cerrá y volvé a abrir Tramola.");
    return;
  }
  soltarFuente();
  if (urls.empty()) {
    // A null source clears the selection: an empty list empties the clipboard instead of leaving
    // the previous files there.
    wl_proxy_marshal_flags(dispositivo_, kFijarSeleccion, nullptr,
                           wl_proxy_get_version(dispositivo_), 0, nullptr);
    conexion_->enviar();
    return;
  }
  const wl_interface& interfaz =
      ext_ ? ext_data_control_source_v1_interface : zwlr_data_control_source_v1_interface;
  fuente_ = wl_proxy_marshal_flags(gestor_, kCrearFuente, &interfaz, wl_proxy_get_version(gestor_),
                                   0, nullptr);
  agregarOyente(fuente_, &kOyenteFuente, this);
  // Filled before control returns to the run loop, so a request for the data cannot find it half
  // made.
  datos_ = contenidos(urls);
  for (const auto& [tipo, _] : datos_) {
    wl_proxy_marshal_flags(fuente_, kOfrecer, nullptr, wl_proxy_get_version(fuente_), 0,
                           tipo.c_str());
  }
  // Where a program reads plain text only.
  if (datos_.contains(kTexto)) {
    // These aliases have no entry in datos_: alPedirDatos maps the same four names back to kTexto,
    // so both lists must change together.
    for (const char* otro : {"text/plain", "UTF8_STRING", "TEXT", "STRING"}) {
      wl_proxy_marshal_flags(fuente_, kOfrecer, nullptr, wl_proxy_get_version(fuente_), 0, otro);
    }
  }
  // Comes after the offers, because the protocol does not allow adding types to a source once it
  // is the selection.
  wl_proxy_marshal_flags(dispositivo_, kFijarSeleccion, nullptr, wl_proxy_get_version(dispositivo_),
                         0, fuente_);
  conexion_->enviar();
}

void PortapapelesDataControl::alPedirDatos(wl_proxy* fuente, const char* tipo, int fd) {
  std::string_view pedido = tipo ? tipo : "";
  // The aliases offered in escribirUrls all share the one UTF-8 text.
  if (pedido == "text/plain" || pedido == "UTF8_STRING" || pedido == "TEXT" || pedido == "STRING") {
    pedido = kTexto;
  }
  auto it = datos_.find(std::string(pedido));
  // The descriptor belongs to this method from the moment it is called, so it is closed here as
  // well as after writing. The reader then sees the end of the data with no bytes.
  if (fuente != fuente_ || it == datos_.end()) {
    ::close(fd);
    return;
  }
  const std::string& datos = it->second;
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  // A Linux pipe normally holds 65536 bytes. A larger one lets more go in without waiting for the
  // reader; if the kernel refuses, the loop below still sends the data in pieces.
  if (datos.size() > 65536) {
    ::fcntl(fd, F_SETPIPE_SZ, static_cast<int>(std::min<std::size_t>(datos.size(), kTuboMaximo)));
  }
  // A reader that went away must not end the process: SIGPIPE is held while writing and the one
  // it raised, if any, taken back.
  sigset_t tuberia, antes;
  sigemptyset(&tuberia);
  sigaddset(&tuberia, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &tuberia, &antes);
  // One deadline covers the entire transfer: a slow reader does not get a fresh 50 ms with each
  // piece.
  const auto limite = std::chrono::steady_clock::now() + kPlazoEscritura;
  std::size_t hecho = 0;
  bool cerrado = false;
  while (hecho < datos.size()) {
    const ssize_t n = ::write(fd, datos.data() + hecho, datos.size() - hecho);
    if (n > 0) {
      hecho += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) {
      // A reader that closed its end chose to stop, so EPIPE ends the transfer without a log line.
      cerrado = errno == EPIPE;
      break;
    }
    const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
                           limite - std::chrono::steady_clock::now())
                           .count();
    // Whole milliseconds are counted, so a remainder of 0.4 ms is already 0 and ends the wait.
    if (falta <= 0) break;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(falta));
  }
  timespec nada{0, 0};
  // The zero timeout makes this a check, not a wait. It must come before the mask is restored, or
  // a pending SIGPIPE would be delivered at that moment.
  if (sigtimedwait(&tuberia, nullptr, &nada) < 0) {
    // None was raised.
  }
  pthread_sigmask(SIG_SETMASK, &antes, nullptr);
  ::close(fd);
  if (hecho < datos.size() && !cerrado) {
    registro_.escribir("Tramola: un programa pidió el portapapeles (" + it->first +
                       ") y no lo leyó a tiempo; recibió " + std::to_string(hecho) + " de " +
                       std::to_string(datos.size()) + " bytes. Volvé a pegar.");
  }
}

void PortapapelesDataControl::alCancelar(wl_proxy* fuente) {
  // An earlier source was destroyed when it was replaced: only the current one is told.
  if (fuente == fuente_) soltarFuente();
}

void PortapapelesDataControl::alTerminarDispositivo() {
  destruir(dispositivo_, kDestruirDispositivo);
  // The null makes later calls to escribirUrls log and return, and keeps the destructor from
  // destroying the device again.
  dispositivo_ = nullptr;
  registro_.escribir(
      "Tramola: el compositor Wayland retiró el portapapeles (el asiento se fue); cerrá y volvé "
      "a abrir Tramola.");
}

}  // namespace tramola::linux_
