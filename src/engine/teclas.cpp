#include "engine/teclas.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <utility>

namespace tramola {
namespace {

using namespace tecla;

// The keys on which the platform sets the fn flag by itself, a flag per code from F17 to ↑.
constexpr std::int64_t kPrimera = kF17;
constexpr std::int64_t kUltima = kFlechaArriba;
constexpr std::int64_t kTeclasF[] = {kF1,  kF2,  kF3,  kF4,  kF5,  kF6,  kF7,  kF8,  kF9,  kF10,
                                     kF11, kF12, kF13, kF14, kF15, kF16, kF17, kF18, kF19, kF20};
constexpr std::int64_t kNavegacion[] = {kAyuda, kInicio, kRePag, kSuprimir, kFin, kAvPag};
constexpr std::int64_t kFlechas[] = {kFlechaIzquierda, kFlechaDerecha, kFlechaAbajo, kFlechaArriba};

constexpr auto kTablaFuncion = [] {
  std::array<bool, kUltima - kPrimera + 1> tabla{};
  using Grupo = std::span<const std::int64_t>;
  for (Grupo grupo : {Grupo(kTeclasF), Grupo(kNavegacion), Grupo(kFlechas)}) {
    for (std::int64_t c : grupo) tabla[c - kPrimera] = true;
  }
  return tabla;
}();

struct NombreFijo {
  std::int64_t codigo;
  std::string_view nombre;
};
constexpr std::array<NombreFijo, 27> kNombresTeclas{{
    {49, "Espacio"}, {36, "↩"},      {76, "⌤"},      {48, "⇥"},   {51, "⌫"},   {117, "⌦"},
    {53, "Esc"},     {123, "←"},     {124, "→"},     {125, "↓"},  {126, "↑"},  {115, "Inicio"},
    {119, "Fin"},    {116, "RePág"}, {121, "AvPág"}, {122, "F1"}, {120, "F2"}, {99, "F3"},
    {118, "F4"},     {96, "F5"},     {97, "F6"},     {98, "F7"},  {100, "F8"}, {101, "F9"},
    {109, "F10"},    {103, "F11"},   {111, "F12"},
}};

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

// The letters and digits that a bare key code names on the usual layout.
std::string caracterDeTecla(std::int64_t codigo) {
  using namespace tecla;
  static constexpr std::pair<std::int64_t, char> kCaracteres[] = {
      {kA, 'A'},     {kS, 'S'},    {kD, 'D'},      {kF, 'F'},    {kH, 'H'},     {kG, 'G'},
      {kZ, 'Z'},     {kX, 'X'},    {kC, 'C'},      {kV, 'V'},    {kB, 'B'},     {kQ, 'Q'},
      {kW, 'W'},     {kE, 'E'},    {kR, 'R'},      {kY, 'Y'},    {kT, 'T'},     {kUno, '1'},
      {kDos, '2'},   {kTres, '3'}, {kCuatro, '4'}, {kSeis, '6'}, {kCinco, '5'}, {kNueve, '9'},
      {kSiete, '7'}, {kOcho, '8'}, {kCero, '0'},   {kO, 'O'},    {kU, 'U'},     {kI, 'I'},
      {kP, 'P'},     {kL, 'L'},    {kJ, 'J'},      {kK, 'K'},    {kN, 'N'},     {kM, 'M'},
  };
  for (const auto& [c, letra] : kCaracteres) {
    if (c == codigo) return std::string(1, letra);
  }
  return {};
}

}  // namespace

bool esTeclaFuncion(std::int64_t codigo) {
  return codigo >= kPrimera && codigo <= kUltima && kTablaFuncion[codigo - kPrimera];
}

std::string nombreTecla(std::int64_t codigo, std::string_view caracteres) {
  for (const auto& [c, nombre] : kNombresTeclas) {
    if (c == codigo) return std::string(nombre);
  }
  auto a = std::find_if_not(caracteres.begin(), caracteres.end(),
                            [](char c) { return esBlancoOControl(static_cast<unsigned char>(c)); });
  auto b = std::find_if_not(caracteres.rbegin(), caracteres.rend(), [](char c) {
             return esBlancoOControl(static_cast<unsigned char>(c));
           }).base();
  if (a < b) return mayusculas(std::string(a, b));
  if (auto letra = caracterDeTecla(codigo); !letra.empty()) return letra;
  return "Tecla " + std::to_string(codigo);
}

std::string etiquetaCombinacion(std::uint64_t banderas, std::string_view nombre) {
  std::string r;
  for (const auto& s : kSimbolosModificadores) {
    if (banderas & s.bandera) r += s.texto;
  }
  r += nombre;
  return r;
}

}  // namespace tramola
