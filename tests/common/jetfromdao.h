// The tables of a database of the layer's own, for the Jet writer: what a test needs to turn
// a content or bookmark database made through the layer into a Jet file of the same content.
#pragma once

#include <string>
#include <vector>

#include "jetwriter.h"

namespace jetwriter {

// Every user table of the database at the Windows path (opened with the connect string), its
// columns as the table definitions give them and its records in the order a plain SELECT gives.
std::vector<Table> TablesOf(const std::u16string& path, const std::u16string& connect);

// Page 0 of the Jet 4 fixture that serves as the model of a written file.
std::string Jet4PageModel();

// Writes the database at `from` (Windows path, with its connect string) as a Jet 4 file at the
// Linux path `to`, protected by `password` (empty: none). False when it cannot be written.
bool CopyToJet(const std::u16string& from, const std::u16string& connect, const std::string& to,
               const std::u16string& password);

}  // namespace jetwriter
