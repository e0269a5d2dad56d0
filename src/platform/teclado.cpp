#include "platform/teclado.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

namespace tramola {
namespace {

struct NombreFijo {
  std::int32_t tecla;
  std::string_view nombre;
};
constexpr NombreFijo kNombresTeclas[] = {
    {KEY_SPACE, "Espacio"}, {KEY_ENTER, "↩"},      {KEY_KPENTER, "⌤"},      {KEY_TAB, "⇥"},
    {KEY_BACKSPACE, "⌫"},   {KEY_DELETE, "⌦"},     {KEY_ESC, "Esc"},        {KEY_LEFT, "←"},
    {KEY_RIGHT, "→"},       {KEY_DOWN, "↓"},       {KEY_UP, "↑"},           {KEY_HOME, "Inicio"},
    {KEY_END, "Fin"},       {KEY_PAGEUP, "RePág"}, {KEY_PAGEDOWN, "AvPág"}, {KEY_F1, "F1"},
    {KEY_F2, "F2"},         {KEY_F3, "F3"},        {KEY_F4, "F4"},          {KEY_F5, "F5"},
    {KEY_F6, "F6"},         {KEY_F7, "F7"},        {KEY_F8, "F8"},          {KEY_F9, "F9"},
    {KEY_F10, "F10"},       {KEY_F11, "F11"},      {KEY_F12, "F12"},
};

// The Mac's key symbols that Linux desktops write in words.
constexpr std::pair<std::string_view, std::string_view> kNombresLinux[] = {
    {"↩", "Intro"}, {"⌤", "Intro"}, {"⇥", "Tab"}, {"⌫", "Retroceso"}, {"⌦", "Supr"}};

struct PalabraModificador {
  Modificadores modificador;
  std::string_view palabra;
};
constexpr PalabraModificador kPalabrasModificadores[] = {
    {kCtrl, "Ctrl"}, {kAlt, "Alt"}, {kMayus, "Shift"}, {kSuper, "Super"}, {kFn, "Fn"}};

constexpr std::int32_t kTeclasMultimedia[] = {
    KEY_VOLUMEUP,     KEY_VOLUMEDOWN,   KEY_MUTE,           KEY_BRIGHTNESSUP, KEY_BRIGHTNESSDOWN,
    KEY_KBDILLUMUP,   KEY_KBDILLUMDOWN, KEY_KBDILLUMTOGGLE, KEY_PLAYPAUSE,    KEY_NEXTSONG,
    KEY_PREVIOUSSONG, KEY_FASTFORWARD,  KEY_REWIND,         KEY_EJECTCD,
};

bool esBlancoOControl(unsigned char c) {
  return c <= 0x20 || c == 0x7F;
}

// Upper case for ASCII letters and the accented letters of Spanish, which is what a key prints.
std::string mayusculas(std::string s) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kAcentos{
      {{"á", "Á"}, {"é", "É"}, {"í", "Í"}, {"ó", "Ó"}, {"ú", "Ú"}, {"ñ", "Ñ"}, {"ü", "Ü"}}};
  for (auto& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (const auto& [min, may] : kAcentos) {
    for (auto p = s.find(min); p != std::string::npos; p = s.find(min, p + may.size())) {
      s.replace(p, min.size(), may);
    }
  }
  return s;
}

// The letters and digits that a bare key names on the usual layout.
char caracterDeTecla(std::int32_t tecla) {
  static constexpr std::pair<std::int32_t, char> kCaracteres[] = {
      {KEY_A, 'A'}, {KEY_B, 'B'}, {KEY_C, 'C'}, {KEY_D, 'D'}, {KEY_E, 'E'}, {KEY_F, 'F'},
      {KEY_G, 'G'}, {KEY_H, 'H'}, {KEY_I, 'I'}, {KEY_J, 'J'}, {KEY_K, 'K'}, {KEY_L, 'L'},
      {KEY_M, 'M'}, {KEY_N, 'N'}, {KEY_O, 'O'}, {KEY_P, 'P'}, {KEY_Q, 'Q'}, {KEY_R, 'R'},
      {KEY_S, 'S'}, {KEY_T, 'T'}, {KEY_U, 'U'}, {KEY_V, 'V'}, {KEY_W, 'W'}, {KEY_X, 'X'},
      {KEY_Y, 'Y'}, {KEY_Z, 'Z'}, {KEY_1, '1'}, {KEY_2, '2'}, {KEY_3, '3'}, {KEY_4, '4'},
      {KEY_5, '5'}, {KEY_6, '6'}, {KEY_7, '7'}, {KEY_8, '8'}, {KEY_9, '9'}, {KEY_0, '0'},
  };
  for (const auto& [t, c] : kCaracteres) {
    if (t == tecla) return c;
  }
  return 0;
}

std::string_view enPalabras(std::string_view nombre, EstiloTeclas estilo) {
  if (estilo != EstiloTeclas::escritorioLinux) return nombre;
  for (const auto& [simbolo, palabra] : kNombresLinux) {
    if (nombre == simbolo) return palabra;
  }
  return nombre;
}

}  // namespace

bool esTeclaMultimedia(std::int32_t tecla) {
  return std::find(std::begin(kTeclasMultimedia), std::end(kTeclasMultimedia), tecla) !=
         std::end(kTeclasMultimedia);
}

std::optional<std::string> nombreConocido(std::int32_t tecla, std::string_view caracteres,
                                          EstiloTeclas estilo) {
  for (const auto& [t, nombre] : kNombresTeclas) {
    if (t == tecla) return std::string(enPalabras(nombre, estilo));
  }
  auto a = std::find_if_not(caracteres.begin(), caracteres.end(),
                            [](char c) { return esBlancoOControl(static_cast<unsigned char>(c)); });
  auto b = std::find_if_not(caracteres.rbegin(), caracteres.rend(), [](char c) {
             return esBlancoOControl(static_cast<unsigned char>(c));
           }).base();
  if (a < b) return mayusculas(std::string(a, b));
  if (char c = caracterDeTecla(tecla)) return std::string(1, c);
  return std::nullopt;
}

std::string nombreTecla(std::int32_t tecla, std::string_view caracteres, EstiloTeclas estilo) {
  if (auto n = nombreConocido(tecla, caracteres, estilo)) return std::move(*n);
  return "Tecla " + std::to_string(tecla);
}

std::string escribirCombinacion(Modificadores modificadores, std::string_view nombre,
                                EstiloTeclas estilo) {
  std::string r;
  if (estilo == EstiloTeclas::escritorioLinux) {
    for (const auto& m : kPalabrasModificadores) {
      if (modificadores & m.modificador) r.append(m.palabra).append("+");
    }
  } else {
    for (const auto& s : kSimbolosModificadores) {
      if (modificadores & s.modificador) r += s.texto;
    }
  }
  r += enPalabras(nombre, estilo);
  return r;
}

std::string escribirCombinacion(Modificadores modificadores, std::int32_t tecla,
                                std::string_view caracteres, EstiloTeclas estilo) {
  return escribirCombinacion(modificadores, nombreTecla(tecla, caracteres, estilo), estilo);
}

}  // namespace tramola
