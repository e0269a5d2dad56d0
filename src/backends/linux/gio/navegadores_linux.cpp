#include "backends/linux/gio/navegadores_linux.h"

#include <array>

namespace tramola::linux_ {
namespace {

using namespace std::string_view_literals;

constexpr std::array kChrome = {"google-chrome"sv, "com.google.Chrome"sv};
constexpr std::array kChromeBeta = {"google-chrome-beta"sv, "com.google.ChromeDev"sv};
constexpr std::array kChromeUnstable = {"google-chrome-unstable"sv};
constexpr std::array<std::string_view, 0> kSafari = {};
constexpr std::array<std::string_view, 0> kArc = {};
constexpr std::array kBrave = {"brave-browser"sv, "com.brave.Browser"sv};
constexpr std::array kEdge = {"microsoft-edge"sv, "microsoft-edge-beta"sv, "microsoft-edge-dev"sv,
                              "com.microsoft.Edge"sv};
constexpr std::array kFirefox = {"firefox"sv, "firefox-esr"sv, "org.mozilla.firefox"sv,
                                 "firefox_firefox"sv};
constexpr std::array kOpera = {"opera"sv, "com.opera.Opera"sv};
constexpr std::array kVivaldi = {"vivaldi-stable"sv, "com.vivaldi.Vivaldi"sv};
// Chromium and Epiphany have no macOS bundle of the list, but are Linux's own browsers.
constexpr std::array kChromium = {"chromium"sv, "chromium-browser"sv, "org.chromium.Chromium"sv,
                                  "chromium_chromium"sv};
constexpr std::array kEpiphany = {"org.gnome.Epiphany"sv, "epiphany"sv};

constexpr std::array kNavegadores = {
    NavegadorLinux{"com.google.Chrome", kChrome},
    NavegadorLinux{"com.google.Chrome.beta", kChromeBeta},
    NavegadorLinux{"com.google.Chrome.canary", kChromeUnstable},
    NavegadorLinux{"com.apple.Safari", kSafari},
    NavegadorLinux{"company.thebrowser.Browser", kArc},
    NavegadorLinux{"com.brave.Browser", kBrave},
    NavegadorLinux{"com.microsoft.edgemac", kEdge},
    NavegadorLinux{"org.mozilla.firefox", kFirefox},
    NavegadorLinux{"com.operasoftware.Opera", kOpera},
    NavegadorLinux{"com.vivaldi.Vivaldi", kVivaldi},
    NavegadorLinux{"", kChromium},
    NavegadorLinux{"", kEpiphany},
};

}  // namespace

std::span<const NavegadorLinux> navegadoresLinux() {
  return kNavegadores;
}

bool esNavegadorLinux(std::string_view id) {
  if (id.empty()) return false;
  for (const auto& n : kNavegadores) {
    for (auto i : n.idsEscritorio) {
      if (i == id) return true;
    }
  }
  return false;
}

}  // namespace tramola::linux_
