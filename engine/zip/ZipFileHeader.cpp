/*
 * Parses zip central-directory and local headers from a CZipStorage into CZipFileHeader fields.
 * Read decodes the fixed 46-byte central record little-endian, then the name, extra field and
 * comment. When a size, offset or start disk sits at its 32- or 16-bit maximum, Read takes the
 * true value from the zip64 extra field. ReadLocal runs at the local header's position and checks
 * it against the central values already read. ConvertFileName turns the raw name bytes into the
 * text GetFileName returns.
 */
#include "zip/ZipFileHeader.h"

#include <cstring>
#include <string>

#include "zip/ZipException.h"
#include "zip/ZipPlatform.h"
#include "zip/ZipLittleEndian.h"
#include "zip/ZipStorage.h"
#include "base/codepage.h"

namespace {

const char kCentralSignature[4] = {'P', 'K', 1, 2};
const char kLocalSignature[4] = {'P', 'K', 3, 4};

using zipfield::Dword;
using zipfield::Qword;
using zipfield::Word;

const WORD kZip64ExtraId = 0x0001;

// Finds the field `id` in an extra field block; its data and their size. A block whose sizes
// run past its end is read only as far as it is whole.
bool FindExtra(const CZipAutoBuffer& extra, WORD id, const char** data, WORD* size) {
  const char* p = extra;
  const DWORD total = extra.GetSize();
  DWORD at = 0;
  // Each field needs four bytes for its id and size. A match is returned only after its whole size
  // is checked against total. Example: in a 20-byte block whose first field has size 8, at goes
  // from 0 to 12, and the second field's header is read at 12.
  while (p && at + 4 <= total) {
    const WORD fieldId = Word(p + at);
    const WORD fieldSize = Word(p + at + 2);
    // A field claiming more bytes than remain ends the search as not found instead of skipping
    // past the end.
    if (at + 4 + fieldSize > total) return false;
    if (fieldId == id) {
      *data = p + at + 4;
      *size = fieldSize;
      return true;
    }
    at += 4 + fieldSize;
  }
  return false;
}

// Takes a 32-bit field's true value from the zip64 extra field when the field is at its maximum.
// The zip64 field holds, in this order, only the values whose fields are at their maximum.
void Zip64Value(CZipStorage* pStorage, const char* data, WORD size, WORD& at, DWORD& field) {
  // Fields not at the maximum leave at unchanged. Example: with only the compressed size at
  // 0xFFFFFFFF, the uncompressed call reads nothing. The compressed size then comes from bytes 0
  // to 7, and at ends at 8 for the offset.
  if (field != 0xFFFFFFFF) return;
  if (at + 8 > size) pStorage->ThrowError(CZipException::badZipFile, u"a zip64 extra field is too short");
  const ULONGLONG value = Qword(data + at);
  at = static_cast<WORD>(at + 8);
  // A value that fits in 32 bits is accepted; a larger one cannot be held in the DWORD field.
  if (value > 0xFFFFFFFF)
    pStorage->ThrowError(CZipException::badZipFile, u"entries of 4 GiB or more are not supported");
  field = static_cast<DWORD>(value);
}

// Reads n bytes in one piece into the buffer; a volume change on the way raises code 101.
void ReadPart(CZipStorage* pStorage, CZipAutoBuffer& buffer, WORD n) {
  // An empty field releases the buffer and reads nothing from storage.
  if (n == 0) {
    buffer.Release();
    return;
  }
  // Read with bAtOnce still moves to the next volume when the current one is already at its end. A
  // changed disk number therefore means the field began on another volume.
  const int disk = pStorage->GetCurrentDisk();
  buffer.Allocate(n);
  pStorage->Read(buffer, n, true);
  if (pStorage->GetCurrentDisk() != disk) pStorage->ThrowError(CZipException::badZipFile);
}

}  // namespace

// A new header starts as a deflated entry (method 8) needing version 20, with the central
// signature.
CZipFileHeader::CZipFileHeader()
    : m_uVersionMadeBy(0),
      m_uVersionNeeded(20),
      m_uFlag(0),
      m_uMethod(8),
      m_uModTime(0),
      m_uModDate(0),
      m_uCrc32(0),
      m_uComprSize(0),
      m_uUncomprSize(0),
      m_uDiskStart(0),
      m_uInternalAttr(0),
      m_uExternalAttr(0),
      m_uOffset(0) {
  memcpy(m_szSignature, kCentralSignature, 4);
}

CZipFileHeader::~CZipFileHeader() = default;

void CZipFileHeader::Read(CZipStorage* pStorage) {
  char buf[centralSize];
  // The disk is noted first, so that a fixed part spread over two volumes is caught after the
  // read.
  const int disk = pStorage->GetCurrentDisk();
  pStorage->Read(buf, centralSize, true);
  memcpy(m_szSignature, buf, 4);
  m_uVersionMadeBy = Word(buf + 4);
  m_uVersionNeeded = Word(buf + 6);
  m_uFlag = Word(buf + 8);
  m_uMethod = Word(buf + 10);
  m_uModTime = Word(buf + 12);
  m_uModDate = Word(buf + 14);
  m_uCrc32 = Dword(buf + 16);
  m_uComprSize = Dword(buf + 20);
  m_uUncomprSize = Dword(buf + 24);
  const WORD nameSize = Word(buf + 28);
  const WORD extraSize = Word(buf + 30);
  const WORD commentSize = Word(buf + 32);
  m_uDiskStart = Word(buf + 34);
  m_uInternalAttr = Word(buf + 36);
  m_uExternalAttr = Dword(buf + 38);
  m_uOffset = Dword(buf + 42);
  // All fields are decoded before the signature is checked. A mismatch throws before the name,
  // extra field and comment are read.
  if (memcmp(m_szSignature, kCentralSignature, 4) != 0 || pStorage->GetCurrentDisk() != disk)
    pStorage->ThrowError(CZipException::badZipFile);
  ReadPart(pStorage, m_pszFileName, nameSize);
  ReadPart(pStorage, m_pExtraField, extraSize);
  ReadPart(pStorage, m_pszComment, commentSize);
  if (pStorage->GetCurrentDisk() != disk) pStorage->ThrowError(CZipException::badZipFile);
  // The zip64 field is searched only when some field is at its maximum. Without such a field the
  // maximum values stay as read.
  if (m_uUncomprSize == 0xFFFFFFFF || m_uComprSize == 0xFFFFFFFF || m_uOffset == 0xFFFFFFFF ||
      m_uDiskStart == 0xFFFF) {
    const char* data = nullptr;
    WORD size = 0;
    if (FindExtra(m_pExtraField, kZip64ExtraId, &data, &size)) {
      WORD at = 0;
      Zip64Value(pStorage, data, size, at, m_uUncomprSize);
      Zip64Value(pStorage, data, size, at, m_uComprSize);
      Zip64Value(pStorage, data, size, at, m_uOffset);
      // The start disk follows the 8-byte values as 4 bytes. It must fit the WORD field below the
      // 0xFFFF marker, so values over 0xFFFE throw.
      if (m_uDiskStart == 0xFFFF) {
        if (at + 4 > size || Dword(data + at) > 0xFFFE) pStorage->ThrowError(CZipException::badZipFile);
        m_uDiskStart = static_cast<WORD>(Dword(data + at));
      }
    }
  }
}

bool CZipFileHeader::ReadLocal(CZipStorage* pStorage, CZipAutoBuffer& localExtra) {
  char buf[localSize];
  pStorage->Read(buf, localSize, true);
  // A wrong local signature returns false for the caller to handle; a short read still throws
  // inside Read.
  if (memcmp(buf, kLocalSignature, 4) != 0) return false;
  const WORD flag = Word(buf + 6);
  const WORD method = Word(buf + 8);
  const WORD nameSize = Word(buf + 26);
  const WORD extraSize = Word(buf + 28);
  // The local flags count when their low four bits differ from the central ones.
  if ((flag & 0xf) != (m_uFlag & 0xf)) m_uFlag = flag;
  // Only stored (0) and deflated (8) entries pass, and the local method must equal the central
  // one.
  if (method != m_uMethod || (method != 0 && method != 8)) return false;
  // Names are compared by length only; the bytes themselves are skipped by the seek below.
  if (nameSize != GetFileNameSize()) return false;
  // Skip the name; keep the extra field.
  pStorage->m_pFile->Seek(nameSize, CZipAbstractFile::current);
  // The disk is noted after the seek, so the local extra field must lie on one volume.
  const int disk = pStorage->GetCurrentDisk();
  if (extraSize) {
    localExtra.Allocate(extraSize);
    pStorage->Read(localExtra, extraSize, true);
  } else {
    localExtra.Release();
  }
  if (pStorage->GetCurrentDisk() != disk) pStorage->ThrowError(CZipException::badZipFile);

  // Sizes at their maximum stand in the local zip64 field, which holds both, uncompressed first.
  ULONGLONG compressed = Dword(buf + 18);
  ULONGLONG uncompressed = Dword(buf + 22);
  const char* data = nullptr;
  WORD size = 0;
  m_bZip64Local = false;
  // The local zip64 field counts only with at least 16 bytes. Both sizes are then taken from it,
  // uncompressed from bytes 0 to 7 and compressed from 8 to 15, whichever of them was at its
  // maximum.
  if ((compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF) &&
      FindExtra(localExtra, kZip64ExtraId, &data, &size) && size >= 16) {
    m_bZip64Local = true;
    uncompressed = Qword(data);
    compressed = Qword(data + 8);
  }
  // With flag bit 3 set, the CRC and sizes follow the data in a descriptor, so the local values
  // are not compared.
  if (!IsDataDescr() && (Dword(buf + 14) != m_uCrc32 || compressed != m_uComprSize || uncompressed != m_uUncomprSize))
    return false;
  return true;
}

LPCTSTR CZipFileHeader::MethodName(WORD method) {
  switch (method) {
    case 0: return u"stored";
    case 1: return u"shrunk";
    case 2: case 3: case 4: case 5: return u"reduced";
    case 6: return u"imploded";
    case 8: return u"deflated";
    case 9: return u"deflate64";
    case 12: return u"bzip2";
    case 14: return u"LZMA";
    case 93: return u"Zstandard";
    case 95: return u"xz";
    case 96: return u"JPEG";
    case 97: return u"WavPack";
    case 98: return u"PPMd";
    case 99: return u"AES encryption";
    default: return u"unknown";
  }
}

void CZipFileHeader::ConvertFileName() {
  char* name = m_pszFileName;
  const DWORD size = m_pszFileName.GetSize();
  // A '/' byte never occurs inside a UTF-8 multibyte sequence, so this swap leaves other
  // characters of a UTF-8 name unchanged.
  for (DWORD i = 0; i < size; ++i) {
    if (name[i] == '/') name[i] = '\\';
  }
  if (IsUtf8Name()) {
    const std::u16string wide = nux::FromUtf8(std::string_view(name ? name : "", size));
    m_wideName = CString(wide.c_str(), static_cast<int>(wide.size()));
    return;
  }
  // The conversion rewrites m_pszFileName in place at the same length, so name and size still
  // describe the converted bytes. Names from other host systems are decoded as ANSI unchanged.
  if (GetSystemCompatibility() == ZipPlatform::scDos) ZipPlatform::AnsiOem(m_pszFileName, false);
  const std::u16string wide = nux::AnsiToWide(std::string_view(name ? name : "", size));
  m_wideName = CString(wide.c_str(), static_cast<int>(wide.size()));
}
