// Test hooks of the installer: the moments at which a test may kill the program, and the writes
// a test may make fail.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>

// With NUX_INSTALLER_KILL_AT=N in the environment the program names the point on standard error
// and kills itself (SIGKILL) at the Nth call; without it nothing happens. The install calls it
// after every rename and every write of a host file, of the register and its journal, and of
// the host settings, so that a test can interrupt an install at each of those moments.
void InstallerKillPoint(const char* what);

// A test names the writes (and the register's read) that fail, as a full disk or an I/O error
// makes them fail; an empty function (the default) fails none.
void SetInstallerWriteFault(std::function<bool(const char* what)> fails);
// True when the test made the operation `what` fail.
bool InstallerWriteFails(const char* what);
// fwrite of size bytes, true when all were written. A write the test made fail writes the first
// half of the bytes only, as a disk that fills up halfway does.
bool InstallerWrite(FILE* file, const void* bytes, size_t size, const char* what);
