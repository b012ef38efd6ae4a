// Test entry point: the whole process runs in a platform root of its own, so no test ever
// touches the user's registry or drives; tests that need a clean root take a
// nuxtest::ScopedPlatformRoot on top of it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "fs/root.h"
#include "test_support.h"

namespace {

// Global objects of the code under test (the engine configuration among them) are built while
// the program loads, before main(), and some read the platform root as they are built. This
// object is built before all of them, so even those never see the user's root.
struct ProcessRoot {
  ProcessRoot() {
    nux::SetPlatformRoot(dir.path());
    // No test hands a file or an address to the desktop's own opener (a browser or a mail
    // program on a developer's desktop); the tests of that opener unset this themselves.
    setenv("NUX_SHELL_HANDLER", "", 1);
    // Nor prints on the desktop's printer: printed pages stay in the root's spool folder.
    setenv("NUX_PRINTER", "", 1);
    // Nor keeps imported databases in the user's cache folder.
    setenv("XDG_CACHE_HOME", (dir.path() + "/cache").c_str(), 1);
  }
  nuxtest::TempDir dir;
};

ProcessRoot processRoot __attribute__((init_priority(101)));

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
