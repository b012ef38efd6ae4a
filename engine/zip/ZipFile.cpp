/*
 * Adapts the class library's CFile to the zip component's file interface, passing each call
 * straight to CFile. Open turns CFile's error object into a throw or a false result and keeps the
 * given name, which GetFilePath returns when CFile cannot report a path.
 */
#include "zip/ZipFile.h"

CZipFile::CZipFile() = default;

CZipFile::~CZipFile() = default;  // the class library's file closes a file still open

bool CZipFile::Open(LPCTSTR lpszFileName, UINT openFlags, bool bThrow) {
  m_szOpenName = lpszFileName ? lpszFileName : u"";
  // The error is made on the heap because with bThrow the same pointer is thrown and whoever
  // catches it must Delete it; every other path deletes it here.
  auto* error = new CFileException;
  if (!CFile::Open(lpszFileName, openFlags, error)) {
    if (bThrow) throw error;
    error->Delete();
    return false;
  }
  error->Delete();
  return true;
}

void CZipFile::Close() {
  // The IsClosed guard lets Close and Abort run on a file never opened or already closed.
  if (!IsClosed()) CFile::Close();
}

void CZipFile::Abort() {
  if (!IsClosed()) CFile::Abort();
}

void CZipFile::Flush() { CFile::Flush(); }

ULONGLONG CZipFile::GetPosition() const { return CFile::GetPosition(); }

ULONGLONG CZipFile::Seek(LONGLONG lOff, int nFrom) { return CFile::Seek(lOff, static_cast<UINT>(nFrom)); }

ULONGLONG CZipFile::GetLength() const { return CFile::GetLength(); }

void CZipFile::SetLength(ULONGLONG nNewLen) { CFile::SetLength(nNewLen); }

CString CZipFile::GetFilePath() const {
  try {
    return CFile::GetFilePath();
  } catch (CException* e) {
    e->Delete();
    // A null name given to Open leaves this empty.
    return m_szOpenName;
  }
}

UINT CZipFile::Read(void* lpBuf, UINT nCount) { return CFile::Read(lpBuf, nCount); }

void CZipFile::Write(const void* lpBuf, UINT nCount) { CFile::Write(lpBuf, nCount); }

bool CZipFile::IsClosed() const { return m_hFile == CFile::hFileNull; }
