/*
 * Checks how a running program is recognised as a copy of the application, and how the copies are
 * listed from a process table. The identifier is first worked out from plain paths and arguments;
 * then a temporary folder laid out like /proc is scanned, so the result does not depend on what
 * the machine is running. The last test asks about the build and the environment.
 */
#include "backends/posix/instancia_posix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "backends/posix/utiles_posix.h"

namespace tramola::posix {
namespace {

TEST(InstanciaPosixTest, IdentificadorDeCadaProceso) {
  struct Caso {
    const char* exe;
    std::vector<std::string> args;
    std::optional<std::string> id;
  };
  const std::string actual = kIdentificadorApp, anterior = kIdentificadorAnterior;
  // The file name must match whole and in the same case, wherever the folder is. Linux adds "
  // (deleted)" to the executable link once the file is removed or replaced, as an update does, and
  // such a copy must still count.
  const Caso casos[] = {
      {"/usr/bin/tramola", {}, actual},
      {"/home/ana/tramola/build/tramola (deleted)", {"escritorio"}, actual},
      {"/usr/bin/tramola", {"ajustes"}, actual},
      {"/app/bin/com.quorvane.Tramola", {}, actual},
      {"/opt/belmoro/com.belmoro.tramola", {}, anterior},
      // One-shot commands and the other programs are not the application.
      {"/usr/bin/tramola", {"defaults", "read", "gestoBrillo"}, std::nullopt},
      {"/usr/bin/tramola", {"--help"}, std::nullopt},
      {"/usr/bin/tramola-sim", {}, std::nullopt},
      {"/usr/libexec/tramola-zevadizi", {}, std::nullopt},
      {"/usr/bin/Tramola", {}, std::nullopt},
      {"tramola", {}, actual},
  };
  for (const auto& c : casos) EXPECT_EQ(identificadorDeProceso(c.exe, c.args), c.id) << c.exe;
}

TEST(InstanciaPosixTest, LeeLasCopiasDeLaTablaDeProcesos) {
  prueba::CarpetaTemporal proc;
  auto proceso = [&](const std::string& pid, const std::string& exe, const std::string& cmdline) {
    auto carpeta = proc.ruta() + "/" + pid;
    std::filesystem::create_directory(carpeta);
    // The link's target need not exist, because only its text matters.
    if (!exe.empty()) std::filesystem::create_symlink(exe, carpeta + "/exe");
    std::ofstream(carpeta + "/cmdline", std::ios::binary) << cmdline;
  };
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes that separate arguments; a plain literal would be cut at the
  // first one.
  proceso("120", "/usr/bin/tramola", "tramola\0"s);
  proceso("130", "/usr/bin/tramola", "tramola\0defaults\0read\0"s);
  proceso("140", "/opt/com.belmoro.tramola", "com.belmoro.tramola\0"s);
  proceso("150", "", "");  // a kernel thread: no executable
  proceso("160", "/usr/bin/bash", "bash\0"s);
  // Not a process number: in the real /proc this name leads to the reader itself, which would be
  // counted twice.
  proceso("self", "/usr/bin/tramola", "tramola\0"s);
  InstanciaPosix instancia(proc.ruta());
  auto apps = instancia.aplicaciones();
  std::vector<std::pair<std::int32_t, std::string>> vistas;
  for (const auto& a : apps) vistas.push_back({a.pid, a.bundleId.value_or("")});
  // Folder entries come in no fixed order, so they are sorted before comparing.
  std::sort(vistas.begin(), vistas.end());
  EXPECT_EQ(vistas, (std::vector<std::pair<std::int32_t, std::string>>{
                        {120, kIdentificadorApp}, {140, kIdentificadorAnterior}}));
  // The own pid comes from the system, not from the folder given.
  EXPECT_EQ(instancia.pid(), ::getpid());
  EXPECT_EQ(InstanciaPosix("/no/existe").aplicaciones().size(), 0u);
}

TEST(InstanciaPosixTest, VersionDeLaCompilacionYEntorno) {
  InstanciaPosix instancia;
  EXPECT_EQ(instancia.versionCorta(), TRAMOLA_VERSION_ESPERADA);
  EXPECT_EQ(instancia.clavePublicaActualizaciones(), "");
  prueba::VariableEntorno v("TRAMOLA_PRUEBA_VARIABLE", "");
  EXPECT_TRUE(instancia.hayVariableEntorno("TRAMOLA_PRUEBA_VARIABLE"));
  EXPECT_FALSE(instancia.hayVariableEntorno("TRAMOLA_PRUEBA_OTRA"));
}

}  // namespace
}  // namespace tramola::posix
