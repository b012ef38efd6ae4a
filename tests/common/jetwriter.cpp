// Jet 4 pages: page 0 the header, page 1 the usage maps, page 2 the catalog's table
// definition, then each user table's definition, its data pages and the long-value pages of
// its memos, then the catalog's data. Numbers are little-endian; a row is its column count,
// the fixed-size values, the variable ones, their offsets (last first), their count and the
// null mask, rows filling each data page from its end.
#include "jetwriter.h"

#include <cstring>
#include <stdexcept>

#include "dao/jetfile.h"

namespace jetwriter {

namespace {

constexpr size_t kPage = 4096;
constexpr size_t kRowsPerPage = 255;

void Put16(std::string& s, size_t at, uint32_t v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void Add16(std::string& s, uint32_t v) {
  s.push_back(char(v & 0xFF));
  s.push_back(char((v >> 8) & 0xFF));
}
void Add32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
}
void AddUtf16(std::string& s, const std::u16string& text) {
  for (char16_t c : text) Add16(s, c);
}

size_t FixedSize(Type t) {
  switch (t) {
    case Type::Byte: return 1;
    case Type::Integer: return 2;
    case Type::Long: return 4;
    case Type::Currency:
    case Type::Double:
    case Type::DateTime: return 8;
    default: return 0;
  }
}

// The engine's header cipher, as the database layer reads it.
void Rc4(uint8_t* bytes, size_t size) { nux::dao::JetHeaderCipher(bytes, size); }

// Pages filled with rows from their end: data pages of one table, or long-value pages.
class RowPages {
 public:
  RowPages(std::vector<std::string>& pages, uint32_t owner, bool longValues) : pages_(pages), owner_(owner), lval_(longValues) {}
  // Places a row; returns its page and row number as a row pointer (page << 8 | row).
  uint32_t Add(const std::string& row) {
    if (row.size() + 14 + 2 > kPage) throw std::runtime_error("row too long for a page");
    if (current_ < 0 || rows_ >= kRowsPerPage || end_ < row.size() + 14 + 2 * (rows_ + 1)) NewPage();
    std::string& p = pages_[size_t(current_)];
    end_ -= row.size();
    std::memcpy(&p[end_], row.data(), row.size());
    Put16(p, 14 + 2 * rows_, uint32_t(end_));
    ++rows_;
    Put16(p, 12, uint32_t(rows_));
    Put16(p, 2, uint32_t(end_ - (14 + 2 * rows_)));
    return uint32_t(current_) << 8 | uint32_t(rows_ - 1);
  }
  const std::vector<uint32_t>& Used() const { return used_; }

 private:
  void NewPage() {
    current_ = int(pages_.size());
    pages_.emplace_back(kPage, '\0');
    std::string& p = pages_.back();
    p[0] = 0x01;
    p[1] = 0x01;
    if (lval_) {
      std::memcpy(&p[4], "LVAL", 4);
    } else {
      Put32(p, 4, owner_);
    }
    rows_ = 0;
    end_ = kPage;
    used_.push_back(uint32_t(current_));
  }
  std::vector<std::string>& pages_;
  uint32_t owner_;
  bool lval_;
  int current_ = -1;
  size_t rows_ = 0;
  size_t end_ = kPage;
  std::vector<uint32_t> used_;
};

// The stored form of a memo: twelve bytes (length and kind, a row pointer) and, in line, the text.
std::string MemoField(const std::u16string& text, RowPages& longValues, size_t room) {
  std::string data;
  AddUtf16(data, text);
  std::string field;
  if (data.size() + 12 <= room) {
    Add32(field, uint32_t(data.size()) | 0x80000000u);
    Add32(field, 0);
    Add32(field, 0);
    return field + data;
  }
  constexpr size_t kChunk = 4000;
  if (data.size() <= kChunk) {
    const uint32_t at = longValues.Add(data);
    Add32(field, uint32_t(data.size()) | 0x40000000u);
    Add32(field, at);
    Add32(field, 0);
    return field;
  }
  // A chain: each piece begins with the pointer to the next (0 for the last); written last first.
  std::vector<std::string> pieces;
  for (size_t at = 0; at < data.size(); at += kChunk - 4) pieces.push_back(data.substr(at, kChunk - 4));
  uint32_t next = 0;
  for (size_t i = pieces.size(); i-- > 0;) {
    std::string row;
    Add32(row, next);
    next = longValues.Add(row + pieces[i]);
  }
  Add32(field, uint32_t(data.size()));
  Add32(field, next);
  Add32(field, 0);
  return field;
}

std::string Row(const Table& t, const std::vector<Value>& values, RowPages& longValues) {
  const size_t n = t.columns.size();
  size_t fixed = 0;
  for (const Column& c : t.columns) fixed += FixedSize(c.type);
  std::string row;
  Add16(row, uint32_t(n));
  row.append(fixed, '\0');
  std::string mask((n + 7) / 8, '\0');
  std::vector<uint32_t> offsets;
  size_t fixedAt = 2;
  // Room for memos in line: what is left of a quarter page after the row's other values.
  size_t textBytes = 0;
  for (size_t i = 0; i < n; ++i)
    if (t.columns[i].type == Type::Text && !values[i].null) textBytes += values[i].text.size() * 2;
  const size_t memoRoom = textBytes + fixed + 64 < 1024 ? 1024 - textBytes - fixed - 64 : 0;
  size_t memos = 0;
  for (const Column& c : t.columns) memos += c.type == Type::Memo;
  for (size_t i = 0; i < n; ++i) {
    const Column& c = t.columns[i];
    const Value& v = values[i];
    if (!v.null) mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
    const size_t size = FixedSize(c.type);
    if (size) {
      if (!v.null) {
        if (c.type == Type::Double || c.type == Type::DateTime) {
          std::memcpy(&row[fixedAt], &v.real, 8);
        } else {
          for (size_t b = 0; b < size; ++b) row[fixedAt + b] = char((uint64_t(v.integer) >> (8 * b)) & 0xFF);
        }
      }
      fixedAt += size;
      continue;
    }
    offsets.push_back(uint32_t(row.size()));
    if (v.null) continue;
    if (c.type == Type::Text) {
      AddUtf16(row, v.text);
    } else {
      row += MemoField(v.text, longValues, memos ? memoRoom / memos : 0);
    }
  }
  offsets.push_back(uint32_t(row.size()));
  for (size_t i = offsets.size(); i-- > 0;) Add16(row, offsets[i]);
  Add16(row, uint32_t(offsets.size() - 1));
  return row + mask;
}

// A table definition on one page; usage maps as row pointers.
std::string Definition(const Table& t, bool system, uint32_t rows, uint32_t usedMap, uint32_t freeMap) {
  std::string p(63, '\0');
  p[0] = 0x02;
  p[1] = 0x01;
  p[2] = 'V';
  p[3] = 'C';
  Put32(p, 16, rows);
  uint32_t nextAuto = 1;
  for (size_t i = 0; i < t.columns.size(); ++i) {
    if (!t.columns[i].autoNumber) continue;
    for (const auto& r : t.rows)
      if (!r[i].null && uint32_t(r[i].integer) >= nextAuto) nextAuto = uint32_t(r[i].integer) + 1;
  }
  Put32(p, 20, nextAuto);
  p[24] = 0x01;
  p[40] = char(system ? 0x53 : 0x4E);
  const uint32_t n = uint32_t(t.columns.size());
  uint32_t vars = 0;
  for (const Column& c : t.columns) vars += FixedSize(c.type) == 0;
  Put16(p, 41, n);
  Put16(p, 43, vars);
  Put16(p, 45, n);
  Put32(p, 55, usedMap);
  Put32(p, 59, freeMap);
  uint32_t fixedAt = 0, varAt = 0;
  for (uint32_t i = 0; i < n; ++i) {
    const Column& c = t.columns[i];
    std::string e(25, '\0');
    e[0] = char(c.type);
    Put16(e, 5, i);
    Put16(e, 9, i);
    const size_t size = FixedSize(c.type);
    if (size) {
      Put16(e, 7, 0);
      Put16(e, 21, fixedAt);
      Put16(e, 23, uint32_t(size));
      e[15] = char(0x01 | 0x02 | (c.autoNumber ? 0x04 : 0));
      fixedAt += uint32_t(size);
    } else {
      Put16(e, 7, varAt++);
      e[15] = 0x02;
      if (c.type == Type::Text) {
        Put16(e, 11, 0x0409);  // the general sort order
        Put16(e, 23, uint32_t(c.size * 2));
      }
    }
    p += e;
  }
  for (const Column& c : t.columns) {
    Add16(p, uint32_t(c.name.size() * 2));
    AddUtf16(p, c.name);
  }
  Add16(p, 0xFFFF);
  if (p.size() > kPage) throw std::runtime_error("table definition longer than a page");
  Put32(p, 8, uint32_t(p.size() - 8));
  p.resize(kPage, '\0');
  return p;
}

std::string UsageMap(const std::vector<uint32_t>& pages) {
  std::string map(5, '\0');
  const uint32_t first = pages.empty() ? 0 : pages.front();
  Put32(map, 1, first);
  const uint32_t last = pages.empty() ? first : pages.back();
  map.append((last - first) / 8 + 1, '\0');
  for (uint32_t page : pages) map[5 + (page - first) / 8] = char(map[5 + (page - first) / 8] | (1 << ((page - first) % 8)));
  return map;
}

}  // namespace

void SetPassword(std::string& bytes, const std::u16string& password) {
  if (bytes.size() < 0x98) throw std::runtime_error("no page 0");
  const bool jet3 = bytes[0x14] == 0;
  const size_t encrypted = jet3 ? 126 : 128;
  auto* header = reinterpret_cast<uint8_t*>(&bytes[0x18]);
  Rc4(header, encrypted);
  uint8_t* at = header + (0x42 - 0x18);
  if (jet3) {
    std::memset(at, 0, 20);
    for (size_t i = 0; i < password.size() && i < 20; ++i) at[i] = uint8_t(password[i]);
  } else {
    double created = 0;
    std::memcpy(&created, header + (0x72 - 0x18), 8);
    const int32_t day = int32_t(created);
    uint8_t mask[4];
    std::memcpy(mask, &day, 4);
    std::memset(at, 0, 40);
    for (size_t i = 0; i < password.size() && i < 20; ++i) {
      at[2 * i] = uint8_t(password[i] & 0xFF);
      at[2 * i + 1] = uint8_t(password[i] >> 8);
    }
    for (size_t i = 0; i < 40; ++i) at[i] ^= mask[i % 4];
  }
  Rc4(header, encrypted);
}

void SetPageKey(std::string& bytes, uint32_t key) {
  if (bytes.size() < 0x98) throw std::runtime_error("no page 0");
  const size_t encrypted = bytes[0x14] == 0 ? 126 : 128;
  auto* header = reinterpret_cast<uint8_t*>(&bytes[0x18]);
  Rc4(header, encrypted);
  for (int i = 0; i < 4; ++i) header[0x3E - 0x18 + i] = uint8_t(key >> (8 * i));
  Rc4(header, encrypted);
}

std::string WriteJet4(const std::vector<Table>& tables, const std::string& page0Model, const std::u16string& password) {
  if (page0Model.size() < kPage || page0Model[0x14] != 1) throw std::runtime_error("the model is no Jet 4 file");
  std::vector<std::string> pages;
  pages.push_back(page0Model.substr(0, kPage));
  SetPassword(pages[0], password);
  pages.emplace_back(kPage, '\0');  // 1: the usage maps
  pages.emplace_back(kPage, '\0');  // 2: the catalog's definition
  const uint32_t firstDefinition = 3;
  for (size_t i = 0; i < tables.size(); ++i) pages.emplace_back(kPage, '\0');

  std::vector<std::string> maps;  // rows of page 1 (or of further map pages)
  struct Placed {
    std::vector<uint32_t> used;
    uint32_t rows = 0;
  };
  std::vector<Placed> placed;
  for (size_t i = 0; i < tables.size(); ++i) {
    const Table& t = tables[i];
    RowPages data(pages, firstDefinition + uint32_t(i), false);
    RowPages longValues(pages, 0, true);
    for (const auto& values : t.rows) {
      if (values.size() != t.columns.size()) throw std::runtime_error("a row of the wrong width");
      data.Add(Row(t, values, longValues));
    }
    placed.push_back({data.Used(), uint32_t(t.rows.size())});
  }
  // The catalog: the columns a reader binds, and a row for itself and for each user table.
  Table catalog;
  catalog.name = u"MSysObjects";
  catalog.columns = {{u"Id", Type::Long, 0, false},
                     {u"ParentId", Type::Long, 0, false},
                     {u"Name", Type::Text, 255, false},
                     {u"Type", Type::Integer, 0, false},
                     {u"Flags", Type::Long, 0, false},
                     {u"LvProp", Type::Memo, 0, false}};
  catalog.rows.push_back({Value::Int(2), Value::Int(0), Value::Str(u"MSysObjects"), Value::Int(1),
                          Value::Int(int64_t(int32_t(0x80000002u))), Value::Null()});
  for (size_t i = 0; i < tables.size(); ++i) {
    catalog.rows.push_back({Value::Int(firstDefinition + int64_t(i)), Value::Int(0), Value::Str(tables[i].name),
                            Value::Int(1), Value::Int(0), Value::Null()});
  }
  RowPages catalogData(pages, 2, false);
  RowPages catalogLong(pages, 0, true);
  for (const auto& values : catalog.rows) catalogData.Add(Row(catalog, values, catalogLong));

  // Usage maps: two rows a table (its data pages, and the pages with room: none).
  RowPages mapPages(pages, 0, false);
  auto mapsOf = [&](const std::vector<uint32_t>& used) {
    const uint32_t u = mapPages.Add(UsageMap(used));
    const uint32_t f = mapPages.Add(UsageMap({}));
    return std::make_pair(u, f);
  };
  const auto catalogMaps = mapsOf(catalogData.Used());
  pages[2] = Definition(catalog, true, uint32_t(catalog.rows.size()), catalogMaps.first, catalogMaps.second);
  for (size_t i = 0; i < tables.size(); ++i) {
    const auto m = mapsOf(placed[i].used);
    pages[firstDefinition + i] = Definition(tables[i], false, placed[i].rows, m.first, m.second);
  }
  // Page 1 stays an empty data page of no table: the maps went to pages of their own.
  pages[1][0] = 0x01;
  pages[1][1] = 0x01;
  Put16(pages[1], 2, uint32_t(kPage - 14));
  std::string out;
  out.reserve(pages.size() * kPage);
  for (const std::string& p : pages) out += p;
  return out;
}

}  // namespace jetwriter
