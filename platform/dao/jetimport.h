// The contract between the database layer and `nuxjetimport`, the small program that reads a Jet
// database file (through Debian's mdbtools library, never inside the asking process) and writes
// its user tables into a new SQLite file laid out as the layer lays out its own.
//
//   nuxjetimport SOURCE DEST     reads SOURCE, writes DEST (which must not exist yet); exit status
//                                0 when every user table was imported whole; otherwise
//                                kJetImportFailed with one line on standard error that says why
//                                (the asking side adds the file's name and reports Jet's 3343)
//   nuxjetimport --version       prints kJetImportVersion and exits 0
//
// The program is built and installed beside libnuxplatform, where the platform's own programs
// are looked for. The asking side checks the database password from page 0 before it starts
// the program, bounds its time and memory, and keeps DEST in the user's cache folder.
#pragma once

namespace nux::dao {

// Raised whenever what the program writes changes, so that every cached import made by an
// older program is made anew.
inline constexpr int kJetImportVersion = 1;

inline constexpr int kJetImportFailed = 2;  // the file could not be read whole
inline constexpr int kJetImportUsage = 1;   // wrong arguments

}  // namespace nux::dao
