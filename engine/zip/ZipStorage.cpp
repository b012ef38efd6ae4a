/*
 * Holds the open archive file and carries reads across the volumes of a multi-volume archive. Open
 * sets a suggested span mode, which UpdateSpanMode settles once the end record's disk number is
 * known. Read calls ChangeDisk whenever the current volume runs out. ChangeDisk updates
 * m_iCurrentDisk and m_pFile, and Close resets them to -1 and null and the span mode to noSpan.
 */
#include "zip/ZipStorage.h"

#include "zip/ZipException.h"
#include "zip/ZipPathComponent.h"
#include "zip/ZipPlatform.h"
#include "base/wstr.h"

CZipStorage::CZipStorage()
    : m_iWriteBufferSize(65536),
      m_pFile(nullptr),
      m_iSpanMode(noSpan),
      m_pChangeDiskFunc(nullptr),
      m_iTdSpanData(0),
      m_szSpanExtension(u"zip"),
      m_bNewSpan(false),
      m_iCurrentDisk(-1),
      m_bInMemory(false),
      m_bReadOnly(false) {}

CZipStorage::~CZipStorage() = default;

void CZipStorage::OpenFile(LPCTSTR lpszName, UINT uFlags) {
  m_internalfile.Open(lpszName, uFlags, true);
  m_pFile = &m_internalfile;
}

void CZipStorage::Open(LPCTSTR szPathName, int iMode, int iVolumeSize) {
  if (iMode != zipOpen && iMode != zipOpenReadOnly) CZipException::Throw(CZipException::internal, szPathName);
  m_bNewSpan = false;
  m_bReadOnly = iMode == zipOpenReadOnly;
  const UINT flags = CFile::modeNoTruncate | (m_bReadOnly ? CFile::modeRead : CFile::modeReadWrite) |
                     CFile::shareDenyWrite;
  OpenFile(szPathName, flags);
  m_szArchivePath = m_internalfile.GetFilePath();
  // A volume size of 0 leaves the choice between disk and file-name volumes to the drive type
  // later; any other size fixes file-name volumes.
  m_iSpanMode = iVolumeSize == 0 ? suggestedAuto : suggestedTd;
  m_iCurrentDisk = 0;
}

void CZipStorage::UpdateSpanMode(WORD uLastDisk) {
  m_iCurrentDisk = uLastDisk;
  if (uLastDisk == 0) {
    m_iSpanMode = noSpan;
    return;
  }
  if (m_iSpanMode == suggestedAuto)
    m_iSpanMode = ZipPlatform::IsDriveRemovable(m_szArchivePath) ? pkzipSpan : tdSpan;
  else
    m_iSpanMode = tdSpan;
  if (m_iSpanMode == pkzipSpan) {
    if (!m_pChangeDiskFunc) ThrowError(CZipException::noCallback);
  } else {
    m_iTdSpanData = uLastDisk;
  }
  // The last volume keeps the archive's own extension while the others are numbered, so that
  // extension is kept here.
  m_szSpanExtension = CZipPathComponent(m_szArchivePath).GetFileExt();
}

CString CZipStorage::GetTdVolumeName(int iNumber) const {
  CZipPathComponent zpc(m_szArchivePath);
  // Example: for "a.zip" with last volume 2, volume 2 is "a.zip", volume 0 "a.000" and volume 1
  // "a.001".
  if (iNumber == m_iTdSpanData) {
    zpc.SetExtension(m_szSpanExtension);
  } else {
    char16_t ext[16];
    swprintf(ext, 16, u"%.3d", iNumber);
    zpc.SetExtension(ext);
  }
  return zpc.GetFullPath();
}

void CZipStorage::ChangeDisk(int iNumber) {
  if (iNumber == m_iCurrentDisk) return;
  // Only a multi-volume archive has other volumes, and none before the first or after the last.
  if ((m_iSpanMode != pkzipSpan && m_iSpanMode != tdSpan) || iNumber < 0 ||
      (m_iSpanMode == tdSpan && iNumber > m_iTdSpanData)) {
    ThrowError(CZipException::badZipFile);
  }
  // Other volumes are opened read-only, whatever mode the archive was opened in.
  const UINT flags = CFile::modeNoTruncate | CFile::modeRead | CFile::shareDenyWrite;
  if (m_iSpanMode == pkzipSpan) {
    if (!m_pChangeDiskFunc) ThrowError(CZipException::noCallback);
    // The callback is given a one-based disk number.
    m_pChangeDiskFunc->m_uDiskNeeded = iNumber + 1;
    if (!m_pChangeDiskFunc->Callback(-1)) ThrowError(CZipException::aborted);
    m_iCurrentDisk = iNumber;
    m_pFile->Close();
    // Disk volumes all share the archive's path, so the same name is reopened after the disk is
    // swapped.
    OpenFile(m_szArchivePath, flags);
    return;
  }
  m_iCurrentDisk = iNumber;
  m_pFile->Close();
  m_pFile = nullptr;
  OpenFile(GetTdVolumeName(iNumber), flags);
}

DWORD CZipStorage::Read(void* pBuf, DWORD iSize, bool bAtOnce) {
  if (iSize == 0) return 0;
  char* out = static_cast<char*>(pBuf);
  DWORD iRead = 0;
  // An empty read at a volume's end moves to the next volume and tries again; in a single file it
  // means the archive is cut short.
  while (iRead == 0) {
    iRead = m_pFile->Read(out, iSize);
    if (iRead == 0) {
      if (IsSpanMode())
        ChangeDisk(m_iCurrentDisk + 1);
      else
        ThrowError(CZipException::badZipFile);
    }
  }
  if (iRead == iSize) return iRead;
  // Example: asking for 10 bytes with 4 left reads those 4. Without bAtOnce it then opens the next
  // volume and reads the other 6 there.
  if (bAtOnce || !IsSpanMode()) ThrowError(CZipException::badZipFile);
  while (iRead < iSize) {
    ChangeDisk(m_iCurrentDisk + 1);
    iRead += m_pFile->Read(out + iRead, iSize - iRead);
  }
  return iRead;
}

CString CZipStorage::Close(bool bAfterException) {
  CString path = GetFilePath();
  if (m_pFile) {
    if (bAfterException) {
      // After an exception the file is aborted without a flush, so closing does not raise a second
      // error.
      m_internalfile.Abort();
    } else {
      if (!m_bReadOnly) m_pFile->Flush();
      m_pFile->Close();
    }
  }
  m_pFile = nullptr;
  m_iCurrentDisk = -1;
  m_iSpanMode = noSpan;
  return path;
}

int CZipStorage::IsSpanMode() const {
  if (m_iSpanMode == noSpan) return 0;
  return m_bNewSpan ? 1 : -1;
}

CString CZipStorage::GetFilePath() const { return m_pFile ? m_pFile->GetFilePath() : CString(); }

void CZipStorage::ThrowError(int err) const { CZipException::Throw(err, GetFilePath()); }

void CZipStorage::ThrowError(int err, LPCTSTR detail) const { CZipException::Throw(err, GetFilePath(), detail); }
