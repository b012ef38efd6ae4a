// Threads: each CreateThread runs its routine on a std::thread of its own. The thread object
// is signalled, and takes its exit code, only when the thread has wholly ended: after the
// routine has returned, the thread's own clean-up (the destructors of its thread-local objects
// and of the C library's thread-specific data) still runs on it, so a joiner of its own joins
// each thread first. A program that waits for its worker and then exits therefore never races
// the worker's last steps; and since each thread has its own joiner, a thread whose clean-up
// waits for another thread's handle does not hold that handle back. Closing the handle does
// not stop the thread.
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/errors.h"
#include "fs/handles.h"
#include "process/process.h"

namespace nux {
namespace {

#define NUX_PSEUDO_PROCESS ((HANDLE)(LONG_PTR)-1)
#define NUX_PSEUDO_THREAD ((HANDLE)(LONG_PTR)-2)

std::atomic<DWORD> g_nextThreadId{4};
thread_local DWORD t_threadId = 0;

DWORD NewThreadId() { return g_nextThreadId.fetch_add(4); }

class ThreadObject : public SignalOnce {
 public:
  ThreadObject(LPTHREAD_START_ROUTINE routine, LPVOID parameter, DWORD id, DWORD suspendCount)
      : routine_(routine), parameter_(parameter), id_(id), suspendCount_(suspendCount) {}

  DWORD id() const { return id_; }
  DWORD exitCode() const { return exitCode_.load(); }
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

  // Starts the routine on a thread of its own, and a joiner that waits for that thread to end
  // and then signals the handle; both hold the object until they end. The joiner is started
  // first, so that no routine runs without one.
  bool Start(const std::shared_ptr<ThreadObject>& self) {
    std::thread joiner;
    try {
      joiner = std::thread([self] { self->JoinWorker(); });
    } catch (...) {
      return false;
    }
    bool started = true;
    {
      std::lock_guard<std::mutex> lock(threadMutex_);
      try {
        thread_ = std::thread([self] { self->Run(); });
      } catch (...) {
        started = false;  // the joiner ends without a thread to join
      }
      handedOver_ = true;
    }
    threadReady_.notify_one();
    if (started)
      joiner.detach();
    else
      joiner.join();
    return started;
  }

  // Returns the previous suspend count; starts the thread when the count reaches 0.
  DWORD Resume(const std::shared_ptr<ThreadObject>& self) {
    DWORD previous;
    bool start = false;
    {
      std::lock_guard<std::mutex> lock(resumeMutex_);
      previous = suspendCount_;
      if (suspendCount_ > 0 && --suspendCount_ == 0 && !started_) start = started_ = true;
    }
    if (start && !Start(self)) return DWORD(-1);
    return previous;
  }

  bool MarkStarted() {
    std::lock_guard<std::mutex> lock(resumeMutex_);
    if (suspendCount_ > 0) return false;
    started_ = true;
    return true;
  }

 private:
  void Run() {
    t_threadId = id_;
    // The thread is not at its end when the routine returns: its thread-local clean-up follows.
    routineResult_ = routine_(parameter_);
  }

  // The joiner: waits for the thread to be started, joins it (it has then wholly ended), and
  // only then gives its exit code and signals its handle.
  void JoinWorker() {
    std::thread thread;
    {
      std::unique_lock<std::mutex> lock(threadMutex_);
      threadReady_.wait(lock, [this] { return handedOver_; });
      thread = std::move(thread_);
    }
    if (!thread.joinable()) return;  // the thread could not be started
    thread.join();
    exitCode_ = routineResult_;
    Signal();
  }

  LPTHREAD_START_ROUTINE routine_;
  LPVOID parameter_;
  DWORD id_;
  std::atomic<DWORD> exitCode_{STILL_ACTIVE};
  std::mutex resumeMutex_;
  DWORD suspendCount_;
  bool started_ = false;
  std::mutex threadMutex_;
  std::condition_variable threadReady_;
  bool handedOver_ = false;  // thread_ holds the thread, or it could not be started
  std::thread thread_;
  DWORD routineResult_ = 0;  // written by the thread, read by the joiner after the join
};

std::shared_ptr<ThreadObject> ThreadFromHandle(HANDLE h) {
  auto thread = LookupHandle<ThreadObject>(h);
  if (!thread) SetLastError(ERROR_INVALID_HANDLE);
  return thread;
}

// Priority of threads that were not made by CreateThread (the main thread), set through the
// pseudo handle.
thread_local int t_otherPriority = THREAD_PRIORITY_NORMAL;

}  // namespace
}  // namespace nux

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter,
                    DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const bool suspended = (dwCreationFlags & CREATE_SUSPENDED) != 0;
  const DWORD id = nux::NewThreadId();
  auto thread = std::make_shared<nux::ThreadObject>(lpStartAddress, lpParameter, id, suspended ? 1 : 0);
  HANDLE h = nux::RegisterHandle(thread);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (lpThreadId) *lpThreadId = id;
  if (!suspended && thread->MarkStarted() && !thread->Start(thread)) {
    CloseHandle(h);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return h;
}

DWORD ResumeThread(HANDLE hThread) {
  auto thread = nux::ThreadFromHandle(hThread);
  if (!thread) return DWORD(-1);
  return thread->Resume(thread);
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (hThread == NUX_PSEUDO_THREAD) {
    *lpExitCode = STILL_ACTIVE;
    return TRUE;
  }
  auto thread = nux::ThreadFromHandle(hThread);
  if (!thread) return FALSE;
  *lpExitCode = thread->exitCode();
  return TRUE;
}

DWORD GetThreadId(HANDLE hThread) {
  if (hThread == NUX_PSEUDO_THREAD) return GetCurrentThreadId();
  auto thread = nux::ThreadFromHandle(hThread);
  return thread ? thread->id() : 0;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  if (hThread == NUX_PSEUDO_THREAD) {
    nux::t_otherPriority = nPriority;
    return TRUE;
  }
  auto thread = nux::ThreadFromHandle(hThread);
  if (!thread) return FALSE;
  thread->priority = nPriority;
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  if (hThread == NUX_PSEUDO_THREAD) return nux::t_otherPriority;
  auto thread = nux::ThreadFromHandle(hThread);
  return thread ? thread->priority.load() : THREAD_PRIORITY_ERROR_RETURN;
}

DWORD GetCurrentProcessId() { return DWORD(::getpid()); }

DWORD GetCurrentThreadId() {
  if (nux::t_threadId == 0) nux::t_threadId = nux::NewThreadId();
  return nux::t_threadId;
}

HANDLE GetCurrentProcess() { return NUX_PSEUDO_PROCESS; }
HANDLE GetCurrentThread() { return NUX_PSEUDO_THREAD; }
