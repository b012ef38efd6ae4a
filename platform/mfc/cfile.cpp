// CFile over kernel file handles and CStdioFile over run-time streams.
#include "mfc/cfile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "base/codepage.h"
#include "base/errors.h"
#include "fs/fs.h"
#include "fs/handles.h"
#include "fs/path.h"

// Wraps files for the rest of the program in two classes that share one state. CFile drives a
// kernel handle through the Windows file calls. CStdioFile, derived from it, drives a C run-time
// FILE stream and keeps a registered placeholder handle in the inherited m_hFile, so base-class
// checks against hFileNull still tell open from closed. Open reports failure through an optional
// CFileException and returns FALSE; the other operations throw CFileException built from a system
// error code or from errno. Open sets the handle, m_bCloseOnDelete and the full path together;
// Close and Abort clear all three, and the destructors close through Abort, which reports no
// error.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CStdioFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Throws the file error for a system error code (a generic one when the code is 0).
[[noreturn]] void ThrowOs(DWORD error, const CStringW& name) {
  // An error code of 0 carries no cause to map, so the generic cause is used while 0 is still
  // passed on as the OS error.
  const int cause = error ? CFileException::OsErrorToException(LONG(error)) : CFileException::genericException;
  AfxThrowFileException(cause, LONG(error), name.GetString());
}

// The full path of a name, spelt as on disk where it exists.
CStringW FullPathOf(LPCWSTR name) {
  // A null name is treated as an empty one. If the full path cannot be formed, the name is kept as
  // given.
  std::u16string full = nux::fs::FullPath(name ? name : u"");
  if (full.empty()) return CStringW(name ? name : u"");
  WCHAR longName[MAX_PATH * 4];
  // GetLongPathNameW returns 0 when the path does not exist, and returns the needed size when the
  // buffer is too small; in both cases the unexpanded full path is used.
  const DWORD n = GetLongPathNameW(full.c_str(), longName, DWORD(std::size(longName)));
  if (n > 0 && n < std::size(longName)) return CStringW(longName);
  return CStringW(full);
}

// Mirrors ThrowOs but fills a caller's exception object instead of throwing. A null pError is
// allowed and makes this a no-op.
void FillError(CFileException* pError, DWORD error, LPCWSTR name) {
  if (!pError) return;
  pError->m_cause = error ? CFileException::OsErrorToException(LONG(error)) : CFileException::genericException;
  pError->m_lOsError = LONG(error);
  pError->m_strFileName = name ? name : u"";
}

// What a CStdioFile's handle stands for: the object is open while its stream is.
struct StreamHandle : nux::KernelObject {};

// The registered object only gives a CStdioFile a real, closable handle value while its stream is
// open; CStdioFile::Close and Abort release it with CloseHandle.
HANDLE NewStreamHandle() { return nux::RegisterHandle(std::make_shared<StreamHandle>()); }

}  // namespace

// ---- CFile ----------------------------------------------------------------------

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wraps a handle the caller already owns: with m_bCloseOnDelete FALSE, the destructor leaves it
// open.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

// The throwing form of Open: the details Open wrote into the local exception are rethrown
// unchanged.
CFile::CFile(LPCWSTR lpszFileName, UINT nOpenFlags) : CFile() {
  CFileException error;
  if (!Open(lpszFileName, nOpenFlags, &error)) {
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName.GetString());
  }
}

CFile::CFile(LPCSTR lpszFileName, UINT nOpenFlags) : CFile(nux::WideArg(lpszFileName).get(), nOpenFlags) {}

// The qualified call closes quietly, because a destructor must not throw as Close can.
CFile::~CFile() {
  if (m_hFile != hFileNull && m_bCloseOnDelete) CFile::Abort();
}

// Flag mapping example: modeCreate|modeNoTruncate|modeReadWrite gives GENERIC_READ|GENERIC_WRITE,
// full sharing and OPEN_ALWAYS, so an existing file is opened without being truncated.
BOOL CFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_hFile != hFileNull) Abort();  // reopening must not leak the old handle
  // Reset first so that on success the caller's exception object reads as none rather than keeping
  // a stale failure.
  if (pError) {
    pError->m_cause = CFileException::none;
    pError->m_lOsError = 0;
    pError->m_strFileName.Empty();
  }
  DWORD access = GENERIC_READ;
  // The low two bits select the access mode; any value other than modeWrite or modeReadWrite falls
  // back to read-only.
  switch (nOpenFlags & 3) {
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default: break;
  }
  DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
  // Bits 4 to 6 select sharing; anything not listed, including no share flag, allows both reading
  // and writing by others.
  switch (nOpenFlags & 0x70) {
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    default: break;
  }
  DWORD creation = OPEN_EXISTING;
  if (nOpenFlags & modeCreate) creation = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;

  HANDLE h = CreateFileW(lpszFileName, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    FillError(pError, GetLastError(), lpszFileName);
    return FALSE;
  }
  m_hFile = h;
  m_bCloseOnDelete = TRUE;
  // The stored path is made absolute here, so GetFilePath returns a full path even when a relative
  // name was opened.
  m_strFileName = FullPathOf(lpszFileName);
  return TRUE;
}

BOOL CFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  return CFile::Open(nux::WideArg(lpszFileName).get(), nOpenFlags, pError);
}

// A read at end of file succeeds with fewer bytes than asked for, possibly 0; only a failing
// ReadFile throws.
UINT CFile::Read(void* lpBuf, UINT nCount) {
  if (nCount == 0) return 0;
  DWORD read = 0;
  if (!ReadFile(m_hFile, lpBuf, nCount, &read, nullptr)) ThrowOs(GetLastError(), m_strFileName);
  return read;
}

void CFile::Write(const void* lpBuf, UINT nCount) {
  if (nCount == 0) return;
  DWORD written = 0;
  if (!WriteFile(m_hFile, lpBuf, nCount, &written, nullptr)) ThrowOs(GetLastError(), m_strFileName);
  // A successful call that wrote fewer bytes than asked is reported as diskFull, with -1 in place
  // of an OS error code.
  if (written != nCount) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName.GetString());
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = lOff;
  // nFrom is passed straight through as the move method, so begin, current and end must match
  // FILE_BEGIN, FILE_CURRENT and FILE_END. The new absolute position is returned.
  if (!SetFilePointerEx(m_hFile, distance, &position, nFrom)) ThrowOs(GetLastError(), m_strFileName);
  return ULONGLONG(position.QuadPart);
}

ULONGLONG CFile::GetLength() const {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(m_hFile, &size)) ThrowOs(GetLastError(), m_strFileName);
  return ULONGLONG(size.QuadPart);
}

// SetEndOfFile cuts or extends the file at the file pointer, so the pointer is moved there first
// and stays at the new length afterwards.
void CFile::SetLength(ULONGLONG dwNewLen) {
  Seek(LONGLONG(dwNewLen), begin);
  if (!SetEndOfFile(m_hFile)) ThrowOs(GetLastError(), m_strFileName);
}

ULONGLONG CFile::GetPosition() const {
  LARGE_INTEGER distance, position;
  distance.QuadPart = 0;
  // Moving by zero from FILE_CURRENT reads the position without changing it.
  if (!SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT)) ThrowOs(GetLastError(), m_strFileName);
  return ULONGLONG(position.QuadPart);
}

void CFile::Flush() {
  // Flushing a closed file does nothing rather than throwing.
  if (m_hFile == hFileNull) return;
  if (!FlushFileBuffers(m_hFile)) ThrowOs(GetLastError(), m_strFileName);
}

void CFile::Close() {
  bool failed = false;
  DWORD error = 0;
  if (m_hFile != hFileNull) {
    // The error is captured right after CloseHandle, before any later call can overwrite it.
    failed = !CloseHandle(m_hFile);
    error = GetLastError();
  }
  // The name is copied because the object is reset before the throw: even when closing fails, the
  // object ends up closed and the exception still names the file.
  const CStringW name = m_strFileName;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
  if (failed) ThrowOs(error, name);
}

// Same reset as Close, but a failing CloseHandle is ignored and nothing is thrown.
void CFile::Abort() {
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}

CStringW CFile::GetFileName() const {
  // Either kind of separator counts. For C:\dir/a.txt the later one is at index 6, so Mid(7) gives
  // a.txt; with no separator, -1 + 1 gives the whole string.
  const int slash = std::max(m_strFileName.ReverseFind(u'\\'), m_strFileName.ReverseFind(u'/'));
  return m_strFileName.Mid(slash + 1);
}

CStringW CFile::GetFilePath() const { return m_strFileName; }

// Only the last extension is dropped: a.tar.gz gives a.tar, and .profile gives an empty title.
CStringW CFile::GetFileTitle() const {
  const CStringW name = GetFileName();
  const int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}

void CFile::SetFilePath(LPCWSTR lpszNewName) { m_strFileName = FullPathOf(lpszNewName); }

void CFile::SetFilePath(LPCSTR lpszNewName) { SetFilePath(nux::WideArg(lpszNewName).get()); }

void PASCAL CFile::Rename(LPCWSTR lpszOldName, LPCWSTR lpszNewName) {
  // A failed move is reported under the old name.
  if (!MoveFileW(lpszOldName, lpszNewName)) ThrowOs(GetLastError(), CStringW(lpszOldName ? lpszOldName : u""));
}

void PASCAL CFile::Rename(LPCSTR lpszOldName, LPCSTR lpszNewName) {
  Rename(nux::WideArg(lpszOldName).get(), nux::WideArg(lpszNewName).get());
}

void PASCAL CFile::Remove(LPCWSTR lpszFileName) {
  if (!DeleteFileW(lpszFileName)) ThrowOs(GetLastError(), CStringW(lpszFileName ? lpszFileName : u""));
}

void PASCAL CFile::Remove(LPCSTR lpszFileName) { Remove(nux::WideArg(lpszFileName).get()); }

// ---- CStdioFile -----------------------------------------------------------------

CStdioFile::CStdioFile() : m_pStream(nullptr) {}

// A stream that is already open is adopted and will be closed on destruction; a null stream leaves
// the object closed.
CStdioFile::CStdioFile(FILE* pOpenStream) : m_pStream(pOpenStream) {
  if (m_pStream) {
    m_hFile = NewStreamHandle();
    m_bCloseOnDelete = TRUE;
  }
}

CStdioFile::CStdioFile(LPCWSTR lpszFileName, UINT nOpenFlags) : m_pStream(nullptr) {
  CFileException error;
  if (!Open(lpszFileName, nOpenFlags, &error)) {
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName.GetString());
  }
}

CStdioFile::CStdioFile(LPCSTR lpszFileName, UINT nOpenFlags)
    : CStdioFile(nux::WideArg(lpszFileName).get(), nOpenFlags) {}

// CStdioFile::Abort clears m_hFile, so the base destructor that runs next finds nothing left to
// close.
CStdioFile::~CStdioFile() {
  if (m_pStream && m_bCloseOnDelete) CStdioFile::Abort();
}

// Common tail of both Open forms: a null stream turns into the error result; otherwise the stream,
// a fresh placeholder handle, ownership and the full path are all set together.
BOOL CStdioFile::OpenStream(FILE* stream, DWORD error, const CStringW& name, CFileException* pError) {
  if (!stream) {
    FillError(pError, error, name.GetString());
    return FALSE;
  }
  m_pStream = stream;
  m_hFile = NewStreamHandle();
  m_bCloseOnDelete = TRUE;
  m_strFileName = FullPathOf(name.GetString());
  return TRUE;
}

BOOL CStdioFile::Open(LPCWSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  if (m_pStream || m_hFile != hFileNull) Abort();
  if (pError) {
    pError->m_cause = CFileException::none;
    pError->m_lOsError = 0;
    pError->m_strFileName.Empty();
  }
  const bool create = nOpenFlags & modeCreate;
  const bool keep = nOpenFlags & modeNoTruncate;
  const bool write = nOpenFlags & modeWrite;
  const bool readWrite = nOpenFlags & modeReadWrite;
  std::u16string mode;
  // Example: modeCreate|modeReadWrite gives w+; modeCreate|modeNoTruncate|modeWrite gives a;
  // modeReadWrite alone gives r+.
  if (create && !keep) {
    mode = write ? u"w" : u"w+";
  } else if (create || write) {
    mode = (create && !write) ? u"a+" : u"a";  // the existing text stays; writes go to its end
  } else {
    mode = readWrite ? u"r+" : u"r";
  }
  // t is appended explicitly, so a file opened without typeBinary is always a text stream.
  mode += (nOpenFlags & typeBinary) ? u'b' : u't';
  FILE* stream = lpszFileName ? _wfopen(lpszFileName, mode.c_str()) : nullptr;
  // A null name is never passed to _wfopen; it is reported as ERROR_PATH_NOT_FOUND.
  const DWORD error = stream ? 0 : (lpszFileName ? GetLastError() : DWORD(ERROR_PATH_NOT_FOUND));
  return OpenStream(stream, error, CStringW(lpszFileName ? lpszFileName : u""), pError);
}

BOOL CStdioFile::Open(LPCSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
  return CStdioFile::Open(nux::WideArg(lpszFileName).get(), nOpenFlags, pError);
}

void CStdioFile::ThrowStreamError(int err) const {
  // Stream errors come as errno values and are mapped with ErrnoToException; 0 becomes the generic
  // cause.
  AfxThrowFileException(err ? CFileException::ErrnoToException(err) : CFileException::genericException, err,
                        m_strFileName.GetString());
}

// Reads one line of bytes (the line end kept); false when nothing was left to read.
static bool ReadLine(FILE* stream, std::string& line, size_t limit) {
  // The limit counts bytes, newline included. A line longer than the limit is split, and the rest
  // is returned by the next call.
  line.clear();
  while (line.size() < limit) {
    const int c = std::getc(stream);
    if (c == EOF) break;
    line += char(c);
    if (c == '\n') break;
  }
  return !line.empty();
}

BOOL CStdioFile::ReadString(CStringA& rString) {
  if (!m_pStream) ThrowStreamError(EBADF);
  std::string line;
  // An empty result is either end of file or an error; ferror tells the two apart.
  if (!ReadLine(m_pStream, line, std::string::npos)) {
    if (std::ferror(m_pStream)) ThrowStreamError(errno);
    rString.Empty();
    return FALSE;
  }
  // Only the newline is stripped. A carriage return before it, as left in binary mode, stays in
  // the string.
  if (line.back() == '\n') line.pop_back();
  rString = CStringA(line.data(), int(line.size()));
  return TRUE;
}

BOOL CStdioFile::ReadString(CStringW& rString) {
  CStringA bytes;
  const BOOL ok = ReadString(bytes);
  // The bytes are widened even when nothing was read, so the wide string is emptied in the same
  // way.
  rString = CStringW(nux::AnsiToWide(std::string_view(bytes.GetString(), size_t(bytes.GetLength()))));
  return ok;
}

LPSTR CStdioFile::ReadString(LPSTR lpsz, UINT nMax) {
  if (!m_pStream) ThrowStreamError(EBADF);
  if (!lpsz || nMax == 0) AfxThrowInvalidArgException();
  std::string line;
  // nMax includes the terminator, so at most nMax - 1 bytes are read.
  if (!ReadLine(m_pStream, line, nMax - 1)) {
    if (std::ferror(m_pStream)) ThrowStreamError(errno);
    return nullptr;
  }
  std::memcpy(lpsz, line.data(), line.size());
  lpsz[line.size()] = 0;
  return lpsz;
}

// The file holds bytes: the wide forms read and write through the 8-bit ones.
LPWSTR CStdioFile::ReadString(LPWSTR lpsz, UINT nMax) {
  // The line's bytes go to the front of the caller's buffer (nMax characters hold twice as
  // many bytes) and are widened from there, one character a byte.
  if (!CStdioFile::ReadString(reinterpret_cast<LPSTR>(lpsz), nMax)) return nullptr;
  // The widened text is built in a separate string before it overwrites the bytes it was made
  // from.
  const std::u16string wide = nux::AnsiToWide(reinterpret_cast<LPCSTR>(lpsz));
  std::copy(wide.begin(), wide.end(), lpsz);
  lpsz[wide.size()] = 0;
  return lpsz;
}

void CStdioFile::WriteString(LPCSTR lpsz) {
  if (!lpsz) AfxThrowInvalidArgException();
  if (!m_pStream) ThrowStreamError(EBADF);
  // fputs adds no newline, so callers supply their own line ends.
  if (std::fputs(lpsz, m_pStream) == EOF) ThrowStreamError(errno);
}

void CStdioFile::WriteString(LPCWSTR lpsz) {
  if (!lpsz) AfxThrowInvalidArgException();
  // The text is narrowed to 8-bit bytes before it is written.
  WriteString(nux::WideToAnsi(lpsz).c_str());
}

UINT CStdioFile::Read(void* lpBuf, UINT nCount) {
  if (!m_pStream) ThrowStreamError(EBADF);
  if (nCount == 0) return 0;
  const size_t n = std::fread(lpBuf, 1, nCount, m_pStream);
  // A short count with no stream error means end of file. For example, asking for 10 bytes with 5
  // left returns 5 without throwing.
  if (n < nCount && std::ferror(m_pStream)) ThrowStreamError(errno);
  return UINT(n);
}

void CStdioFile::Write(const void* lpBuf, UINT nCount) {
  if (!m_pStream) ThrowStreamError(EBADF);
  if (nCount && std::fwrite(lpBuf, 1, nCount, m_pStream) != nCount) ThrowStreamError(errno);
}

ULONGLONG CStdioFile::Seek(LONGLONG lOff, UINT nFrom) {
  if (!m_pStream) ThrowStreamError(EBADF);
  // whence is computed before nFrom is checked, but any value above end throws before the seek
  // uses it.
  const int whence = nFrom == begin ? SEEK_SET : nFrom == current ? SEEK_CUR : SEEK_END;
  if (nFrom > end) AfxThrowInvalidArgException();
  if (::fseeko(m_pStream, off_t(lOff), whence) != 0) ThrowStreamError(errno);
  const off_t position = ::ftello(m_pStream);
  if (position < 0) ThrowStreamError(errno);
  return ULONGLONG(position);
}

ULONGLONG CStdioFile::GetLength() const {
  if (!m_pStream) ThrowStreamError(EBADF);
  // The length is found by seeking to the end and back. For example, at offset 10 of a 100-byte
  // file this returns 100 and leaves the position at 10.
  const off_t position = ::ftello(m_pStream);
  if (position < 0 || ::fseeko(m_pStream, 0, SEEK_END) != 0) ThrowStreamError(errno);
  const off_t length = ::ftello(m_pStream);
  if (length < 0 || ::fseeko(m_pStream, position, SEEK_SET) != 0) ThrowStreamError(errno);
  return ULONGLONG(length);
}

// A stream offers no way to truncate, so SetLength always throws.
void CStdioFile::SetLength(ULONGLONG) { AfxThrowNotSupportedException(); }

ULONGLONG CStdioFile::GetPosition() const {
  if (!m_pStream) ThrowStreamError(EBADF);
  const off_t position = ::ftello(m_pStream);
  if (position < 0) ThrowStreamError(errno);
  return ULONGLONG(position);
}

void CStdioFile::Flush() {
  // Like CFile::Flush, a closed object flushes nothing.
  if (m_pStream && std::fflush(m_pStream) != 0) ThrowStreamError(errno);
}

void CStdioFile::Close() {
  int result = 0;
  int err = 0;
  if (m_pStream) {
    result = std::fclose(m_pStream);
    // errno is read at once, because the CloseHandle that follows may change it.
    err = errno;
  }
  // The placeholder handle is released together with the stream so that the object becomes closed
  // as a whole.
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_pStream = nullptr;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  // As in CFile::Close, everything is reset before the throw, and the copied name goes into the
  // exception.
  const CStringW name = m_strFileName;
  m_strFileName.Empty();
  if (result != 0) {
    AfxThrowFileException(err ? CFileException::ErrnoToException(err) : CFileException::genericException, err,
                          name.GetString());
  }
}

void CStdioFile::Abort() {
  // Any fclose failure is ignored; this path never reports an error.
  if (m_pStream) std::fclose(m_pStream);
  if (m_hFile != hFileNull) CloseHandle(m_hFile);
  m_pStream = nullptr;
  m_hFile = hFileNull;
  m_bCloseOnDelete = FALSE;
  m_strFileName.Empty();
}
