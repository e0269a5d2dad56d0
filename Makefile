# Quick start: `make run` plays the demo, `make test` builds and runs the test suite.
# Both install any missing Debian package first (non-interactive apt-get). Clang, its runtime
# (libFuzzer, the sanitizers) and llvm-symbolizer are for the fuzz targets that `make test` builds.
# QEMU, the kernel, busybox, evemu, libinput, Xorg, seatd and sway are for the tests on a real
# kernel (tests/vm/, `ctest -L vm`). GNOME Shell, gjs, wl-clipboard and GTK's Python bindings are
# for the GNOME Wayland tests (tests/backends/linux/wayland/gnome/).

PAQUETES := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev \
            libicu-dev libevdev-dev libudev-dev libx11-dev libxtst-dev libxi-dev libsystemd-dev libglib2.0-dev \
            libyaml-dev libwayland-dev libxkbcommon-dev xvfb dbus python3-dbusmock weston sway libglib2.0-bin qt6-wayland \
            qt6-base-dev qt6-svg-dev qt6-translations-l10n xauth fonts-dejavu-core \
            dpkg-dev file fakeroot lintian systemd \
            clang libclang-rt-14-dev llvm-14 clang-format clang-tidy \
            libatspi2.0-dev at-spi2-core libxrandr-dev libxext-dev openbox zenity xclip xterm \
            qemu-system-x86 linux-image-amd64 busybox-static kmod udev libpam-systemd evemu-tools \
            libinput-tools xserver-xorg-core xserver-xorg-video-dummy xserver-xorg-input-libinput \
            seatd sway gnome-shell gjs wl-clipboard python3-gi gir1.2-gtk-3.0 kwin-wayland libwayland-bin
PRESET   ?= release
BUILD    := build/$(PRESET)
SUDO     := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test build deps configure deb asan tsan bench capturas tidy formato clean

run: build
	$(BUILD)/src/main/tramola

# The suite, then the fuzz targets built with Clang and run on every input kept in fuzz/corpus/.
test: build
	ctest --preset $(PRESET) -j2
	fuzz/repaso.sh

build: configure
	cmake --build --preset $(PRESET)

configure: deps
	@[ -f $(BUILD)/build.ninja ] || cmake --preset $(PRESET)

# The Debian package of this build, tramola_<version>_<arch>.deb here: CPack installs the build
# in a staging folder under $(BUILD)/paquete and packs it.
deb: build
	rm -f $(BUILD)/paquete/tramola_*.deb tramola_*.deb
	cpack --config $(BUILD)/CPackConfig.cmake -B $(BUILD)/paquete
	cp $(BUILD)/paquete/tramola_*.deb .

deps:
	@faltan=""; for p in $(PAQUETES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || faltan="$$faltan $$p"; \
	done; \
	if [ -n "$$faltan" ]; then \
	  echo "Instalando paquetes de Debian:$$faltan"; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$faltan; \
	fi

# The sanitizer builds run the whole suite: `make asan`, `make tsan`.
asan:
	$(MAKE) test PRESET=asan
tsan:
	$(MAKE) test PRESET=tsan

# Draws the pictures in docs/screenshots again: the Qt windows' tests on a virtual display.
capturas: build
	tests/ui/qt/con_pantalla.sh $(BUILD)/tests/ui/qt/prueba_ventanas_qt $(CURDIR)/docs/screenshots
	tests/ui/qt/con_pantalla.sh $(BUILD)/tests/ui/qt/prueba_avisos_qt $(CURDIR)/docs/screenshots

# Every bench program with its defaults. bench_atajos_comparados also writes its table to
# $(BUILD)/bench/atajos_comparados.md (docs/linux.md, Figures); it skips sxhkd or xbindkeys,
# saying so, where they (or wmctrl, xdotool) are not installed.
bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -x "$$b" ] && "$$b"; done

# clang-tidy's checks (.clang-tidy) over the sources, with this build's compile commands.
tidy: build
	run-clang-tidy -quiet -p $(BUILD) -j $$(nproc) '$(CURDIR)/src/'

# Formats every C++ source in place as .clang-format says; `make test` checks that none is left.
formato:
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i

clean:
	rm -rf build
