// The platform root: the Linux folder that holds the drives (drive_c/, ...), the registry hives
// and the other state of the platform layer.
#pragma once

#include <string>

namespace nux {

// Linux path of the platform root, without a trailing slash. Taken from the environment
// variable NUX_PLATFORM_ROOT, else $XDG_DATA_HOME/nux/root (an absolute $XDG_DATA_HOME only),
// else ~/.local/share/nux/root. A root the variable names is created with its drive_c/ on
// first use; the user's default root only by MakePlatformRoot, which every writer calls.
std::string PlatformRoot();

// The platform root, its folder and drive_c/ made when they are not there yet.
std::string MakePlatformRoot();

// Points the platform at another root (tests, hosts). State cached for the old root (registry
// hives, the current folder) is dropped.
void SetPlatformRoot(const std::string& linuxPath);

// Increases each time the root changes, so caches keyed on the root can tell.
unsigned PlatformRootGeneration();

}  // namespace nux
