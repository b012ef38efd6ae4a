// What the first page of a database file says: which engine wrote it, and for a Jet file its
// page size and the database password hidden in its header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nux::dao {

enum class DatabaseFileKind { Unknown, SQLite, Jet3, Jet4, Ace };

// The kind of a file by its first bytes (at least 32 of them for a Jet file).
DatabaseFileKind KindOfDatabaseHead(const uint8_t* head, size_t size);

struct JetHeader {
  DatabaseFileKind kind = DatabaseFileKind::Unknown;
  uint32_t pageSize = 0;
  std::vector<uint8_t> page0;  // as stored
  std::u16string password;     // the database password; empty when the file has none
  bool encrypted = false;      // its data pages are encrypted (a page key is set)
};

// Jet's header cipher: RC4 with the engine's fixed key, over the header's bytes from 0x18.
void JetHeaderCipher(uint8_t* bytes, size_t size);

// Reads page 0 of a Jet file open as `fd`. False when the file is no Jet file or its first
// page is incomplete.
bool ReadJetHeader(int fd, JetHeader& out);

}  // namespace nux::dao
