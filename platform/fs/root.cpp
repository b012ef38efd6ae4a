// The platform root: where it is, and that it exists before anything is written under it.
#include "fs/root.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace nux {
namespace {

std::mutex g_rootMutex;
std::string g_root;
bool g_made = false;  // the root's folder and its drive_c/ have been made
std::atomic<unsigned> g_generation{0};

void MakeDirs(const std::string& path) {
  std::string acc;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      acc = path.substr(0, i);
      ::mkdir(acc.c_str(), 0777);
    }
  }
}

// The user's data folder: $XDG_DATA_HOME when it is an absolute path (a relative one is
// ignored, as the XDG rules say), else ~/.local/share.
std::string DataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.local/share";
}

// The root, and whether it was named (a named root is made at once; the user's default one
// only when something is written into it, so that a program asked for its usage or its
// version, or given Linux paths only, leaves no folder behind).
std::string DefaultRoot(bool* named) {
  *named = false;
  if (const char* env = std::getenv("NUX_PLATFORM_ROOT"); env && *env) {
    *named = true;
    return env;
  }
  return DataHome() + "/nux/root";
}

std::string Normalise(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

std::string PlatformRoot() {
  std::lock_guard<std::mutex> lock(g_rootMutex);
  if (g_root.empty()) {
    bool named = false;
    g_root = Normalise(DefaultRoot(&named));
    if (named) {
      MakeDirs(g_root + "/drive_c");
      g_made = true;
    }
  }
  return g_root;
}

std::string MakePlatformRoot() {
  const std::string root = PlatformRoot();
  std::lock_guard<std::mutex> lock(g_rootMutex);
  if (!g_made) {
    MakeDirs(root + "/drive_c");
    g_made = true;
  }
  return root;
}

void SetPlatformRoot(const std::string& linuxPath) {
  {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_root = Normalise(linuxPath);
    MakeDirs(g_root + "/drive_c");
    g_made = true;
  }
  ++g_generation;
}

unsigned PlatformRootGeneration() { return g_generation.load(); }

}  // namespace nux
