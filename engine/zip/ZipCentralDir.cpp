/*
 * Finds the end record by scanning back from the end of the file, reads it and any zip64 end
 * record, then reads every central header and sorts the headers by the position of their local
 * headers. Read fixes the order of steps: Locate, then ReadZip64End, then the comment, then
 * ReadHeaders. A name index is built when FindFileNameIndex first needs it and searched by binary
 * search under the chosen case rule; it points into m_headers. OpenFile and CloseFile bracket the
 * reading of one entry.
 */
#include "zip/ZipCentralDir.h"

#include <cstring>

#include "zip/ZipException.h"
#include "zip/ZipLittleEndian.h"
#include "zip/ZipStorage.h"

namespace {

const char kEndSignature[4] = {'P', 'K', 5, 6};
const char kDescriptorSignature[4] = {'P', 'K', 7, 8};
const char kZip64EndSignature[4] = {'P', 'K', 6, 6};
const char kZip64LocatorSignature[4] = {'P', 'K', 6, 7};
constexpr DWORD kZip64LocatorSize = 20;
constexpr DWORD kZip64EndSize = 56;  // without extensible data

using zipfield::Dword;
using zipfield::Qword;
using zipfield::Word;

// Without regard to case: code unit by code unit after mapping A-Z to a-z; other characters,
// accented letters included, by their UTF-16 value.
int CompareNoCase(const CString& a, const CString& b) {
  const int la = a.GetLength();
  const int lb = b.GetLength();
  const WCHAR* pa = a;
  const WCHAR* pb = b;
  const int n = la < lb ? la : lb;
  for (int i = 0; i < n; ++i) {
    WCHAR ca = pa[i];
    WCHAR cb = pb[i];
    // Only A to Z are folded, so "Readme.TXT" equals "readme.txt", while "É" and "é" stay
    // different.
    if (ca >= u'A' && ca <= u'Z') ca = static_cast<WCHAR>(ca + 32);
    if (cb >= u'A' && cb <= u'Z') cb = static_cast<WCHAR>(cb + 32);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter sorts first, so "dir" comes before
  // "dir/a".
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

// Exact comparison of UTF-16 code units, with the same prefix rule as CompareNoCase.
int CompareCase(const CString& a, const CString& b) {
  const int la = a.GetLength();
  const int lb = b.GetLength();
  const WCHAR* pa = a;
  const WCHAR* pb = b;
  const int n = la < lb ? la : lb;
  for (int i = 0; i < n; ++i) {
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

}  // namespace

CZipCentralDir::CZipCentralDir()
    : m_pOpenedFile(nullptr),
      m_pStorage(nullptr),
      m_iBufferSize(32768),
      m_bConvertAfterOpen(true),
      m_bFindFastEnabled(false),
      m_pCompare(CompareNoCase),
      m_bCaseSensitive(false),
      m_uEndOffset(0),
      m_uBytesBeforeZip(0),
      m_uThisDisk(0),
      m_uDiskWithCD(0),
      m_uDiskEntriesNo(0),
      m_uEntriesNumber(0),
      m_uSize(0),
      m_uOffset(0),
      m_bOnDisk(false) {
  memset(m_szSignature, 0, sizeof m_szSignature);
}

CZipCentralDir::~CZipCentralDir() { RemoveHeaders(); }

void CZipCentralDir::Init(CZipStorage* pStorage) {
  m_pStorage = pStorage;
  Clear();
}

void CZipCentralDir::Clear() {
  m_pOpenedFile = nullptr;
  m_uBytesBeforeZip = 0;
  m_bOnDisk = false;
  m_pLocalExtraField.Release();
}

// The name index is cleared first because its elements point at the headers deleted below.
void CZipCentralDir::RemoveHeaders() {
  m_findarray.RemoveAll();
  for (CZipFileHeader* header : m_headers) delete header;
  m_headers.RemoveAll();
  m_pOpenedFile = nullptr;
}

ULONGLONG CZipCentralDir::Locate() {
  CZipAbstractFile* file = m_pStorage->m_pFile;
  const ULONGLONG length = file->GetLength();
  if (length == 0) m_pStorage->ThrowError(CZipException::cdirNotFound);
  // The end record is 22 bytes and the longest comment is 65535 bytes, so the signature lies at
  // most 65557 bytes from the end.
  const ULONGLONG maxSearch = endRecordSize + maxCommentSize;
  const ULONGLONG searchStart = length > maxSearch ? length - maxSearch : 0;

  CZipAutoBuffer buffer(m_iBufferSize);
  ULONGLONG chunkEnd = length;
  for (;;) {
    // Chunks walk back from the end towards searchStart. For a 100000-byte file, searchStart is
    // 34443, and the chunks are 67232 to 100000, 34467 to 67235, and finally 34443 to 34470 (27
    // bytes).
    const ULONGLONG chunkStart = chunkEnd - searchStart > m_iBufferSize ? chunkEnd - m_iBufferSize : searchStart;
    const DWORD size = static_cast<DWORD>(chunkEnd - chunkStart);
    file->Seek(-static_cast<LONGLONG>(length - chunkStart), CZipAbstractFile::end);
    // Read the chunk whole; the file is one volume here, so a short read is damage.
    DWORD got = 0;
    while (got < size) {
      const UINT n = file->Read(buffer + got, size - got);
      if (n == 0) m_pStorage->ThrowError(CZipException::badZipFile);
      got += n;
    }
    // Scanning each chunk from its end returns the signature nearest the end of the file. A chunk
    // shorter than 4 bytes is not scanned.
    for (LONGLONG i = static_cast<LONGLONG>(size) - 4; i >= 0; --i) {
      if (memcmp(buffer + i, kEndSignature, 4) == 0) return chunkStart + static_cast<ULONGLONG>(i);
    }
    if (chunkStart == searchStart) break;
    // The next chunk ends 3 bytes into this one, so a signature across the border is seen.
    chunkEnd = chunkStart + 3;
  }
  // Reached when no chunk held the signature, which includes every file shorter than 4 bytes.
  m_pStorage->ThrowError(CZipException::cdirNotFound);
}

void CZipCentralDir::Read() {
  // ReadZip64End needs m_uEndOffset and the fields read below, and it leaves the file behind the
  // end record so that the comment can be read next.
  m_uEndOffset = Locate();
  m_pStorage->m_pFile->Seek(static_cast<LONGLONG>(m_uEndOffset), CZipAbstractFile::begin);
  char buf[endRecordSize];
  m_pStorage->Read(buf, endRecordSize, true);
  memcpy(m_szSignature, buf, 4);
  // The little-endian fields follow the 4-byte signature: the disk numbers, the entry counts, the
  // directory's size and offset, and at byte 20 the comment length.
  m_uThisDisk = Word(buf + 4);
  m_uDiskWithCD = Word(buf + 6);
  m_uDiskEntriesNo = Word(buf + 8);
  m_uEntriesNumber = Word(buf + 10);
  m_uSize = Dword(buf + 12);
  m_uOffset = Dword(buf + 16);
  const WORD commentSize = Word(buf + 20);
  // A zip64 archive ends its directory at the zip64 end record, not at the end record.
  const ULONGLONG directoryLimit = ReadZip64End();

  m_pStorage->UpdateSpanMode(m_uThisDisk);
  const bool single = !m_pStorage->IsSpanMode();
  // In 64 bits, so that a large offset and size cannot wrap round past the check.
  const ULONGLONG directoryEnd = static_cast<ULONGLONG>(m_uOffset) + m_uSize;
  // In a single file, the directory must end no later than the zip64 end record or the end record.
  // It may end earlier by the number of bytes in front of the archive proper.
  if (single && directoryLimit < directoryEnd) m_pStorage->ThrowError(CZipException::badZipFile);

  if (commentSize) {
    m_pszComment.Allocate(commentSize);
    m_pStorage->Read(m_pszComment, commentSize, true);
  } else {
    m_pszComment.Release();
  }

  // For example, a directory recorded at offset 5000 with size 400, followed by an end record at
  // 5500, gives 100 bytes in front, and those bytes are added to each offset read later.
  m_uBytesBeforeZip = single ? directoryLimit - directoryEnd : 0;

  // The entry count and the directory size must be zero together or non-zero together.
  if ((m_uSize == 0 && m_uEntriesNumber != 0) || (m_uEntriesNumber == 0 && m_uSize != 0))
    m_pStorage->ThrowError(CZipException::badZipFile);

  m_bOnDisk = true;
  m_pStorage->ChangeDisk(m_uDiskWithCD);
  if (m_uSize) ReadHeaders();
}

ULONGLONG CZipCentralDir::ReadZip64End() {
  CZipAbstractFile* file = m_pStorage->m_pFile;
  // This is too close to the start to hold both a locator and a minimal zip64 end record, so no
  // zip64 data is looked for.
  if (m_uEndOffset < kZip64LocatorSize + kZip64EndSize) return m_uEndOffset;
  const ULONGLONG locatorAt = m_uEndOffset - kZip64LocatorSize;
  char locator[kZip64LocatorSize];
  file->Seek(static_cast<LONGLONG>(locatorAt), CZipAbstractFile::begin);
  m_pStorage->Read(locator, kZip64LocatorSize, true);
  // Without the locator signature the archive is not zip64, so the file goes back behind the end
  // record.
  if (memcmp(locator, kZip64LocatorSignature, 4) != 0) {
    file->Seek(static_cast<LONGLONG>(m_uEndOffset + endRecordSize), CZipAbstractFile::begin);
    return m_uEndOffset;
  }

  // The zip64 end record lies just before its locator; the locator's own offset counts from
  // the start of the archive proper, which data in front of it would shift.
  char record[kZip64EndSize];
  auto readRecord = [&](ULONGLONG at) {
    // In this order, so that no offset the file names can wrap round past the checks.
    if (at > locatorAt || locatorAt - at < kZip64EndSize) return false;
    file->Seek(static_cast<LONGLONG>(at), CZipAbstractFile::begin);
    m_pStorage->Read(record, kZip64EndSize, true);
    // The record's size field counts the bytes after its first 12, so the record must reach
    // exactly to the locator. With no extensible data, the field reads 44.
    return memcmp(record, kZip64EndSignature, 4) == 0 && Qword(record + 4) == locatorAt - at - 12;
  };
  // The record is looked for first just before the locator, which works even with data in front of
  // the archive, and then at the offset the locator records at its byte 8.
  ULONGLONG recordAt = locatorAt - kZip64EndSize;
  if (!readRecord(recordAt)) {
    recordAt = Qword(locator + 8);
    if (!readRecord(recordAt)) m_pStorage->ThrowError(CZipException::badZipFile, u"the zip64 end record is missing");
  }

  const DWORD thisDisk = Dword(record + 16);
  const DWORD diskWithCD = Dword(record + 20);
  const ULONGLONG diskEntries = Qword(record + 24);
  const ULONGLONG entries = Qword(record + 32);
  const ULONGLONG size = Qword(record + 40);
  const ULONGLONG offset = Qword(record + 48);
  const char16_t* tooMany = u"archives of more than 65535 entries are not supported";
  const char16_t* tooLarge = u"archives of 4 GiB or more are not supported";
  // A field takes its zip64 value only when the end record leaves it at the maximum, and that
  // value must fit the narrower field. The disk numbers, the size and the offset may not take the
  // maximum itself.
  if (m_uThisDisk == 0xFFFF) {
    if (thisDisk > 0xFFFE) m_pStorage->ThrowError(CZipException::badZipFile, tooMany);
    m_uThisDisk = static_cast<WORD>(thisDisk);
  }
  if (m_uDiskWithCD == 0xFFFF) {
    if (diskWithCD > 0xFFFE) m_pStorage->ThrowError(CZipException::badZipFile, tooMany);
    m_uDiskWithCD = static_cast<WORD>(diskWithCD);
  }
  if (m_uDiskEntriesNo == 0xFFFF) {
    if (diskEntries > 0xFFFF) m_pStorage->ThrowError(CZipException::badZipFile, tooMany);
    m_uDiskEntriesNo = static_cast<WORD>(diskEntries);
  }
  if (m_uEntriesNumber == 0xFFFF) {
    if (entries > 0xFFFF) m_pStorage->ThrowError(CZipException::badZipFile, tooMany);
    m_uEntriesNumber = static_cast<WORD>(entries);
  }
  if (m_uSize == 0xFFFFFFFF) {
    if (size > 0xFFFFFFFE) m_pStorage->ThrowError(CZipException::badZipFile, tooLarge);
    m_uSize = static_cast<DWORD>(size);
  }
  if (m_uOffset == 0xFFFFFFFF) {
    if (offset > 0xFFFFFFFE) m_pStorage->ThrowError(CZipException::badZipFile, tooLarge);
    m_uOffset = static_cast<DWORD>(offset);
  }
  // Seek back behind the end record, where reading went on before.
  file->Seek(static_cast<LONGLONG>(m_uEndOffset + endRecordSize), CZipAbstractFile::begin);
  // Read uses this position as the point by which the directory must end.
  return recordAt;
}

void CZipCentralDir::ReadHeaders() {
  // The recorded offset counts from the start of the archive proper, so the bytes in front are
  // added to it.
  m_pStorage->m_pFile->Seek(static_cast<LONGLONG>(m_uOffset + m_uBytesBeforeZip), CZipAbstractFile::begin);
  RemoveHeaders();
  m_headers.Reserve(m_uEntriesNumber);
  for (int i = 0; i < m_uEntriesNumber; ++i) {
    auto* header = new CZipFileHeader;
    // Each header is added before it is read, so a header whose Read throws is still owned and is
    // freed by RemoveHeaders.
    m_headers.Add(header);
    header->Read(m_pStorage);
    if (m_bConvertAfterOpen) header->ConvertFileName();
  }
  // Sorting puts the indexes in the order of the local headers, by disk and then by offset.
  SortHeaders();
  if (m_bFindFastEnabled) BuildFindFastArray(m_bCaseSensitive);
}

void CZipCentralDir::SortHeaders() {
  m_headers.Sort([](const CZipFileHeader* a, const CZipFileHeader* b) {
    if (a->m_uDiskStart != b->m_uDiskStart) return a->m_uDiskStart < b->m_uDiskStart;
    return a->m_uOffset < b->m_uOffset;
  });
  // After sorting, two entries sharing one local header (same disk and offset) would be
  // neighbours, and such a pair is refused as damage.
  for (int i = 1; i < m_headers.GetSize(); ++i) {
    if (m_headers[i]->m_uDiskStart == m_headers[i - 1]->m_uDiskStart &&
        m_headers[i]->m_uOffset == m_headers[i - 1]->m_uOffset)
      CZipException::Throw(CZipException::badZipFile);
  }
}

ZIPSTRINGCOMPARE CZipCentralDir::GetCompareFunction(bool bCaseSensitive) {
  return bCaseSensitive ? CompareCase : CompareNoCase;
}

void CZipCentralDir::BuildFindFastArray(bool bCaseSensitive) {
  m_findarray.RemoveAll();
  m_bCaseSensitive = bCaseSensitive;
  m_pCompare = GetCompareFunction(bCaseSensitive);
  const int count = m_headers.GetSize();
  m_findarray.Reserve(count);
  // m_uIndex keeps the header's position in m_headers, which is the index FindFileNameIndex
  // returns.
  for (int i = 0; i < count; ++i) m_findarray.Add(CZipFindFast(m_headers[i], static_cast<WORD>(i)));
  // Sorting the whole array at once costs O(n log n); equal names keep their index order.
  const ZIPSTRINGCOMPARE compare = m_pCompare;
  m_findarray.Sort([compare](const CZipFindFast& a, const CZipFindFast& b) {
    return compare(a.m_pHeader->GetFileName(), b.m_pHeader->GetFileName()) < 0;
  });
}

int CZipCentralDir::FindFileNameIndex(LPCTSTR lpszFileName, bool bCaseSensitive) {
  // The index is built on first use and rebuilt whenever the requested case rule differs from the
  // rule it was built with.
  if (!m_bFindFastEnabled || m_bCaseSensitive != bCaseSensitive) {
    m_bFindFastEnabled = true;
    BuildFindFastArray(bCaseSensitive);
  }
  // A null name is searched as the empty string.
  const CString name(lpszFileName ? lpszFileName : u"");
  int lo = 0;
  int hi = m_findarray.GetSize() - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    // This is a binary search over the sorted index. Among several equal names it returns
    // whichever it meets first, and an empty index gives -1 at once.
    const int result = m_pCompare(m_findarray[mid].m_pHeader->GetFileName(), name);
    if (result == 0) return m_findarray[mid].m_uIndex;
    if (result < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

void CZipCentralDir::OpenFile(WORD uIndex) {
  CZipFileHeader* header = m_headers[uIndex];
  // The entry is set as current before the checks, so even when a check throws, CloseFile still
  // sees it and clears it.
  m_pOpenedFile = header;
  // Only stored (0) and deflated (8) entries are accepted. Any other method raises badZipFile with
  // the method's number and name.
  if (header->m_uMethod != 0 && header->m_uMethod != 8) {
    CString detail;
    detail.Format(u"compression method %u (%s) is not supported; store or deflate the entry", header->m_uMethod,
                  CZipFileHeader::MethodName(header->m_uMethod));
    m_pStorage->ThrowError(CZipException::badZipFile, detail);
  }
  m_pStorage->ChangeDisk(header->m_uDiskStart);
  // Positions the file at the local header, which ReadLocal reads and checks against the central
  // one.
  m_pStorage->m_pFile->Seek(static_cast<LONGLONG>(header->m_uOffset + m_uBytesBeforeZip), CZipAbstractFile::begin);
  if (!header->ReadLocal(m_pStorage, m_pLocalExtraField)) m_pStorage->ThrowError(CZipException::badZipFile);
}

void CZipCentralDir::CloseFile(bool bAfterException) {
  if (!m_pOpenedFile) return;
  m_pLocalExtraField.Release();
  // After an exception the descriptor is not read, and the entry is simply cleared.
  if (!bAfterException && m_pOpenedFile->IsDataDescr()) {
    // The descriptor's signature is optional: without it, the 4 bytes read are the CRC-32.
    // An entry whose local header has zip64 sizes has a descriptor with 8-byte sizes.
    const bool wide = m_pOpenedFile->m_bZip64Local;
    const DWORD rest = wide ? 20 : 12;
    char buf[24];
    m_pStorage->Read(buf, 4, false);
    const bool signature = memcmp(buf, kDescriptorSignature, 4) == 0;
    // Both paths leave the CRC-32 at byte 0 and the sizes from byte 4 on. With the signature, the
    // 4 bytes already read are overwritten; without it, they are kept. A narrow descriptor thus
    // takes 16 bytes with its signature and 12 without.
    m_pStorage->Read(signature ? buf : buf + 4, signature ? rest : rest - 4, false);
    const ULONGLONG compressed = wide ? Qword(buf + 4) : Dword(buf + 4);
    const ULONGLONG uncompressed = wide ? Qword(buf + 12) : Dword(buf + 8);
    if (Dword(buf) != m_pOpenedFile->m_uCrc32 || compressed != m_pOpenedFile->m_uComprSize ||
        uncompressed != m_pOpenedFile->m_uUncomprSize)
      m_pStorage->ThrowError(CZipException::badZipFile);
  }
  m_pOpenedFile = nullptr;
}
