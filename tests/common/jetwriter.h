// A writer of small Jet 4 database files for tests and benchmarks: user tables of fixed-size
// numbers, texts and memos (in line, on one long-value page or over a chain of them), no
// indexes, a catalog of the few columns a reader looks for. Page 0 is taken from a real Jet 4
// file (a fixture) with the database password put into it as the engine hides it. It writes
// only what the database layer's reader reads back; nothing else of the format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace jetwriter {

enum class Type : uint8_t { Byte = 0x02, Integer = 0x03, Long = 0x04, Currency = 0x05, Double = 0x07, DateTime = 0x08, Text = 0x0A, Memo = 0x0C };

struct Column {
  std::u16string name;
  Type type = Type::Long;
  int size = 0;  // Text: characters
  bool autoNumber = false;
};

struct Value {
  bool null = true;
  int64_t integer = 0;  // Byte, Integer, Long; Currency in ten-thousandths
  double real = 0;      // Double, DateTime (days since 1899-12-30)
  std::u16string text;  // Text, Memo
  static Value Null() { return {}; }
  static Value Int(int64_t v) { return {false, v, 0, {}}; }
  static Value Real(double v) { return {false, 0, v, {}}; }
  static Value Str(std::u16string v) { return {false, 0, 0, std::move(v)}; }
};

struct Table {
  std::u16string name;
  std::vector<Column> columns;
  std::vector<std::vector<Value>> rows;
};

// The bytes of a Jet 4 file holding the tables. `page0Model` is the first page of a real Jet 4
// file (4,096 bytes); the password (empty: none) goes into it.
std::string WriteJet4(const std::vector<Table>& tables, const std::string& page0Model, const std::u16string& password);

// Puts a database password into page 0 of a Jet 3 or Jet 4 file held in `bytes`.
void SetPassword(std::string& bytes, const std::u16string& password);
// Sets the page key in page 0 (non-zero: the data pages count as encrypted).
void SetPageKey(std::string& bytes, uint32_t key);

}  // namespace jetwriter
