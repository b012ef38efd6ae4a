// nux_test_jetcopy SOURCE CONNECT DEST PASSWORD: writes the database at the Windows path SOURCE
// (opened with CONNECT) as a Jet 4 file at the Linux path DEST, protected by PASSWORD (empty:
// none), with the tests' page writer. For checking programs on a Jet copy of a content database.
#include <cstdio>

#include "base/codepage.h"
#include "jetfromdao.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: nux_test_jetcopy SOURCE CONNECT DEST PASSWORD\n");
    return 2;
  }
  if (!jetwriter::CopyToJet(nux::FromUtf8(argv[1]), nux::FromUtf8(argv[2]), argv[3], nux::FromUtf8(argv[4]))) {
    std::fprintf(stderr, "nux_test_jetcopy: %s cannot be written as a Jet file\n", argv[3]);
    return 1;
  }
  return 0;
}
