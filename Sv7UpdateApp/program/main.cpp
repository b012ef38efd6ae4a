// The update program Sv7UpdateApp: started by the host with the host executable's path.
#include <cstdio>
#include <cstring>

#include "Sv7UpdateAppApp.h"
#include "UpdateFlags.h"

// The application object is a global, so it is constructed before main runs.
CSv7UpdateAppApp theApp;

namespace {

const char kUsage[] =
    "usage: Sv7UpdateApp HOST-EXECUTABLE\n"
    "The host's update program: started with the path of the host's executable (a Windows path\n"
    "of the platform; Z:\\ is the Linux root), in a folder that holds Starvane7updater.ini. It\n"
    "downloads the update list over HTTP, picks the section for the host's version and\n"
    "edition, asks, and downloads and runs the listed files.\n"
    "  --help, --version\n"
    "Example:\n"
    "  cd HostFolder && Sv7UpdateApp 'C:\\Programme\\Starvane7\\Starvane7.exe'\n";

}  // namespace

int main(int argc, char** argv) {
  // Help and version are answered only when they are the sole argument, and before any handler is
  // installed; any other argument list goes to AfxWinMain unchanged.
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("Sv7UpdateApp %s\n", NUX_VERSION);
    return 0;
  }
  // The handlers are installed before AfxWinMain so they cover its whole run, whose result becomes
  // the exit status.
  InstallStopSignalHandlers();
  return AfxWinMain(argc, argv);
}
