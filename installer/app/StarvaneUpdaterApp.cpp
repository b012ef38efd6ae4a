#include "StarvaneUpdaterApp.h"

#include <cstdio>
#include <string>

#include "InstallJournal.h"
#include "InstallLock.h"
#include "InstallProcedure.h"
#include "Quillon.h"
#include "StarvaneUpdaterDlg.h"

BOOL CStarvaneUpdaterApp::InitInstance() {
  AfxEnableControlContainer();
  // The stop messages go to a message box over the installer's window, and to standard error.
  quillon::SetHaltHandler([](const std::string& text) {
    std::fputs(text.c_str(), stderr);
    if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
    std::fflush(stderr);
    CStringA caption;
    caption.LoadString(kTextCaption);
    CWnd* main = AfxGetMainWnd();
    ::MessageBoxA(main != nullptr ? main->m_hWnd : nullptr, text.c_str(), caption, MB_ICONERROR);
  });

  // One installer at a time in a host: the lock on its work folder is held until the program
  // ends. Taken before the look for another installer's window, which a second copy started at
  // the same moment could miss.
  HostWorkLock lock;
  CStringA caption;
  caption.LoadString(kTextCaption);
  if (lock.state() == HostWorkLock::State::kFailed) {
    char text[1024];
    std::snprintf(text, sizeof text, kTextHostFileNotWritten, lock.path().c_str());
    ::MessageBoxA(nullptr, text, caption, MB_ICONERROR);
    return FALSE;
  }
  if (lock.state() == HostWorkLock::State::kBusy || FindInstallerWindow()) {
    CStringA text;
    text.LoadString(kTextOtherInstaller);
    ::MessageBoxA(nullptr, text, caption, MB_ICONERROR);
    return FALSE;
  }
  // What an install killed in this host left half done is put right before anything else.
  if (lock.state() == HostWorkLock::State::kHeld) RepairInterruptedInstall();

  const std::string setupPath = std::string(GetModuleFolder()) + "\\PluginInstaller.ini";
  int icons[2] = {0, 0};
  {
    FormatIn setup(setupPath.c_str(), 0, '!', '}', 65520);
    setup.SetMarginsSpaceDelete(1);
    if (!setup.HasContent()) Halt("File %s is empty\n", setupPath.c_str());
    setup.Readln(icons, 2);
  }

  CStarvaneUpdaterDlg dlg(static_cast<UINT>(icons[0]));
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return FALSE;
}
