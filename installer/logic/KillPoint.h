// A test hook of the installer: the moments at which a test may kill the program.
#pragma once

// With NUX_INSTALLER_KILL_AT=N in the environment the program names the point on standard error
// and kills itself (SIGKILL) at the Nth call; without it nothing happens. The install calls it
// after every rename and every write of a host file, of the register and its journal, and of
// the host settings, so that a test can interrupt an install at each of those moments.
void InstallerKillPoint(const char* what);
