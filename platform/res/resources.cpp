// The resource calls over the module table: finding, loading and sizing resources, and the
// string tables.
#include "res/resources.h"

#include <algorithm>
#include <cstring>

#include "base/codepage.h"
#include "base/errors.h"
#include "res/bytes.h"
#include "res/module_table.h"

using nux::res::ResId;
using nux::res::ResourceEntry;
using nux::res::detail::Module;
using nux::res::detail::Table;
using nux::res::detail::TheTable;

namespace {

// Looks the entry up while holding the table mutex. The preset NAME_NOT_FOUND is replaced by
// SelectResource with TYPE_NOT_FOUND when no entry of the type exists. The returned pointer points
// into the module's resource list.
const ResourceEntry* Find(HMODULE module, const ResId& type, const ResId& name, WORD language) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  Module* m = nux::res::detail::FindLocked(table, module);
  // An unknown module, or one without resources, reports ERROR_RESOURCE_DATA_NOT_FOUND rather than
  // a type or name error.
  if (!m || m->resources.empty()) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  DWORD error = ERROR_RESOURCE_NAME_NOT_FOUND;
  const ResourceEntry* e = nux::res::SelectResource(m->resources, type, name, language, &error);
  if (!e) SetLastError(error);
  return e;
}

// The entry behind a resource handle, while its module is loaded.
const ResourceEntry* Live(HRSRC resource) {
  Table& table = TheTable();
  std::lock_guard<std::mutex> lock(table.mutex);
  // A resource handle is the address of its entry. It is accepted only while that address is in
  // the table's live set, so a handle whose module is gone yields null.
  auto* entry = reinterpret_cast<const ResourceEntry*>(resource);
  return table.live.count(entry) ? entry : nullptr;
}

// The text of string `id`: a pointer into the string table block and its length. False when
// the block is missing, damaged, or the string is empty.
bool FindString(HINSTANCE instance, UINT id, const char16_t*& text, size_t& length) {
  // Ids above 16 bits cannot be turned into a block ordinal.
  if (id > 0xFFFF) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // Strings are stored 16 to a block under type 6, and block ordinals start at 1. For example, id
  // 35 is in block 3 (35/16+1) at index 3 (35%16).
  const ResourceEntry* e =
      Find(instance, ResId::Ordinal(6), ResId::Ordinal(WORD(id / 16 + 1)), 0);
  if (!e) return false;
  nux::res::ByteReader r(e->data, e->size);
  // Each string is a 16-bit count of UTF-16 units followed by that many units, so the loop skips
  // the id%16 strings before the wanted one. Read failures are checked once, through ok().
  for (UINT i = 0; i < id % 16; ++i) r.Skip(uint64_t(r.U16()) * 2);
  length = r.U16();
  const uint8_t* start = r.here();
  r.Skip(uint64_t(length) * 2);
  // A zero-length slot counts as a missing string.
  if (!r.ok() || length == 0) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return false;
  }
  // The text is not NUL-terminated and points straight into the module's resource bytes.
  text = reinterpret_cast<const char16_t*>(start);
  return true;
}

// `length` is in UTF-16 units, so twice as many bytes are copied.
std::u16string Copy(const char16_t* text, size_t length) {
  std::u16string s(length, u'\0');
  std::memcpy(s.data(), text, length * 2);
  return s;
}

}  // namespace

namespace nux::res {

std::optional<std::span<const uint8_t>> FindResourceData(HMODULE module, LPCWSTR type,
                                                         LPCWSTR name, WORD language) {
  const ResourceEntry* e = Find(module, ResId::FromArg(type), ResId::FromArg(name), language);
  if (!e) return std::nullopt;
  return std::span<const uint8_t>(e->data, e->size);
}

std::optional<std::u16string> LoadStringText(HMODULE module, UINT id) {
  const char16_t* text = nullptr;
  size_t length = 0;
  if (!FindString(module, id, text, length)) return std::nullopt;
  return Copy(text, length);
}

}  // namespace nux::res

// A null entry becomes a null handle, and Find has already set the error code.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language) {
  const ResourceEntry* e = Find(module, ResId::FromArg(type), ResId::FromArg(name), language);
  return reinterpret_cast<HRSRC>(const_cast<ResourceEntry*>(e));
}

HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  return FindResourceExW(module, nux::WideArg(type), nux::WideArg(name), language);
}

// This form takes name before type and swaps them for the Ex form. Language 0 selects a neutral
// entry first.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  return FindResourceExW(module, type, name, 0);
}

HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  return FindResourceExA(module, type, name, 0);
}

// The data is the entry's bytes themselves, not a copy. So LockResource hands back the same
// pointer, and FreeResource has nothing to release.
HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  const ResourceEntry* e = Live(resource);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<uint8_t*>(e->data);
}

LPVOID LockResource(HGLOBAL resourceData) { return resourceData; }

DWORD SizeofResource(HMODULE, HRSRC resource) {
  const ResourceEntry* e = Live(resource);
  if (!e) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return e->size;
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
  if (!buffer || bufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const char16_t* text = nullptr;
  size_t length = 0;
  if (!FindString(instance, id, text, length)) {
    // On failure the caller still gets an empty string when there is room for the NUL.
    if (bufferMax > 0) buffer[0] = 0;
    return 0;
  }
  // With bufferMax 0, `buffer` receives the text pointer itself, which is not NUL-terminated. The
  // return value is the full length.
  if (bufferMax == 0) {
    // The caller asked for a read-only pointer to the text itself.
    std::memcpy(buffer, &text, sizeof text);
    return int(length);
  }
  // Truncates to leave room for the NUL. For example, length 10 with bufferMax 5 copies 4 units
  // and returns 4.
  size_t n = std::min(length, size_t(bufferMax - 1));
  std::memcpy(buffer, text, n * 2);
  buffer[n] = 0;
  return int(n);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax) {
  // No read-only pointer form here: the text must be converted into the caller's buffer.
  if (!buffer || bufferMax <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  LPCWSTR text = nullptr;
  // The wide call's pointer form gives the text without copying. On failure the length is 0, so an
  // empty text is converted.
  const int length = LoadStringW(instance, id, reinterpret_cast<LPWSTR>(&text), 0);
  return int(nux::CopyAnsiOut(std::u16string_view(text, size_t(length)), buffer, size_t(bufferMax)));
}
