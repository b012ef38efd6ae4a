// The journal of an install in progress, "media\files.dat.journal" beside the installed-files
// register.
//
// The register and the files it describes are separate files, so a kill can fall between the
// replacement of a registered file and the write of its new checksum. Before such a file is
// replaced its name goes into the journal; the next installer, holding the work folder's lock,
// repairs the register from the files as they are before it does anything else. The journal
// also remembers each patch whose output is about to replace its target, so that a run after an
// interruption never applies a patch twice, and the start of each install, so that an install
// killed after the plug-in was recorded still gets the register's tag and the start value.
//
// One entry a line; a last line without its line end was cut by a kill and is passed over:
//   B <plug-in id> <1: the register was enabled, 0: not>   an install began
//   C <K|A> <name>     name (relative to the work folder, lower-cased) is about to change; the
//                      repair replaces its pair (K), or replaces or appends it (A)
//   P <plug-in id> <checksum, 8 hex digits> <name>         a patch output with that checksum is
//                      about to replace name
//   A <plug-in id> <checksum, 8 hex digits> <name>         the plug-in's lines are about to be
//                      added to name, which then has that checksum
// An install that ends removes its entries; the journal is deleted when nothing is left.
#pragma once

#include <cstdint>
#include <string>

// Work folder + "media\files.dat.journal"; empty when the work folder is unknown.
std::string InstallJournalPath();

void JournalInstallBegin(int pluginId, bool registerEnabled);
// relative: the file's name below the work folder. add: A, else K.
void JournalFileChange(const std::string& relative, bool add);
void JournalPatch(int pluginId, const std::string& relative, uint32_t checksum);
// True when the journal holds the patch of this plug-in for relative with that checksum: the
// file already is that patch's output.
bool JournalPatchApplied(int pluginId, const std::string& relative, uint32_t checksum);
// The plug-in's lines are about to be added to relative, which then holds text with that
// checksum. Kept as a patch entry is, so that the next run of an install interrupted before the
// plug-in was recorded knows its lines went in.
void JournalAppend(int pluginId, const std::string& relative, uint32_t checksum);
// True when the journal holds that addition of this plug-in to relative, with that checksum:
// the file already holds the plug-in's lines. Lines of the same text from anywhere else do
// not count.
bool JournalAppendDone(int pluginId, const std::string& relative, uint32_t checksum);
// The install of the plug-in ended with every write done: every begin and change entry goes,
// and the plug-in's patch and addition entries too when it was recorded (else its next run still needs them).
void JournalInstallEnd(int pluginId, bool recorded);
// The install of the plug-in stopped before it was recorded (a write failed): every file it was
// changing gets its checksum from the file as it is on disk now, which may be half written; an
// entry whose pair cannot be written stays for the next run to repair. Its begin entries go, its
// patch entries stay.
void JournalInstallAbort(int pluginId);

// Repairs what an interrupted install left, from its journal: every file it was changing gets
// its checksum from the file as it is on disk now; an install that got as far as recording its
// plug-in gets the register's tag and the start value it had not written yet. The patch and
// addition entries of plug-ins not recorded stay for their next run. Does nothing without a journal.
void RepairInterruptedInstall();
