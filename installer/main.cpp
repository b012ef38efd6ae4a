// The plug-in installer StarvaneUpdater.
#include <cstdio>
#include <cstring>

#include "StarvaneUpdaterApp.h"

CStarvaneUpdaterApp theApp;

namespace {

const char kUsage[] =
    "usage: StarvaneUpdater\n"
    "Installs the plug-in of the folder the program lies in: copy StarvaneUpdater into the\n"
    "plug-in's folder, beside its PluginInstaller.ini and the files it names, and start it\n"
    "there (it takes no arguments). It checks that the plug-in can be installed, asks, copies\n"
    "or patches the files into the host's work folder, keeps the installed-files register and\n"
    "rewrites the host's menu, toolbar, accelerator, string and panorama files.\n"
    "  --help, --version\n"
    "Example:\n"
    "  cp /usr/bin/StarvaneUpdater MyPlugin/ && cd MyPlugin && ./StarvaneUpdater\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("StarvaneUpdater %s\n", NUX_VERSION);
    return 0;
  }
  return AfxWinMain(argc, argv);
}
