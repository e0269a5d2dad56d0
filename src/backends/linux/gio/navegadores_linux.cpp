/*
 * Holds a fixed table of browsers and answers whether a desktop-file id belongs to one of them.
 * Each row pairs a display name with a span over one of the id arrays above it, so recognising
 * another id means adding it to its array, and another browser means a new array and a new row.
 */
#include "backends/linux/gio/navegadores_linux.h"

#include <array>

namespace tramola::linux_ {
namespace {

using namespace std::string_view_literals;

// The sv suffix makes the array's element type string_view, which the span in NavegadorLinux
// needs. The spans own nothing: these arrays must last as long as the table, as they do at
// namespace scope.
constexpr std::array kChrome = {"google-chrome"sv, "com.google.Chrome"sv};
constexpr std::array kChromeBeta = {"google-chrome-beta"sv, "com.google.ChromeDev"sv};
constexpr std::array kChromeUnstable = {"google-chrome-unstable"sv};
constexpr std::array kBrave = {"brave-browser"sv, "com.brave.Browser"sv};
constexpr std::array kEdge = {"microsoft-edge"sv, "microsoft-edge-beta"sv, "microsoft-edge-dev"sv,
                              "com.microsoft.Edge"sv};
constexpr std::array kFirefox = {"firefox"sv, "firefox-esr"sv, "org.mozilla.firefox"sv,
                                 "firefox_firefox"sv};
constexpr std::array kOpera = {"opera"sv, "com.opera.Opera"sv};
constexpr std::array kVivaldi = {"vivaldi-stable"sv, "com.vivaldi.Vivaldi"sv};
constexpr std::array kChromium = {"chromium"sv, "chromium-browser"sv, "org.chromium.Chromium"sv,
                                  "chromium_chromium"sv};
constexpr std::array kEpiphany = {"org.gnome.Epiphany"sv, "epiphany"sv};

constexpr std::array kNavegadores = {
    NavegadorLinux{"Google Chrome", kChrome},
    NavegadorLinux{"Google Chrome Beta", kChromeBeta},
    NavegadorLinux{"Google Chrome Unstable", kChromeUnstable},
    NavegadorLinux{"Brave", kBrave},
    NavegadorLinux{"Microsoft Edge", kEdge},
    NavegadorLinux{"Firefox", kFirefox},
    NavegadorLinux{"Opera", kOpera},
    NavegadorLinux{"Vivaldi", kVivaldi},
    NavegadorLinux{"Chromium", kChromium},
    NavegadorLinux{"Epiphany", kEpiphany},
};

}  // namespace

std::span<const NavegadorLinux> navegadoresLinux() {
  return kNavegadores;
}

bool esNavegadorLinux(std::string_view id) {
  if (id.empty()) return false;
  for (const auto& n : kNavegadores) {
    for (auto i : n.idsEscritorio) {
      // The match is exact and case-sensitive: "firefox-esr" is found, "Firefox" and
      // "firefox.desktop" are not.
      if (i == id) return true;
    }
  }
  return false;
}

}  // namespace tramola::linux_
