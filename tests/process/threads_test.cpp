#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "base/errors.h"
#include "process/process.h"

namespace {

struct Shared {
  HANDLE go = nullptr;
  std::atomic<DWORD> idInside{0};
  std::atomic<int> passed{0};
};

DWORD WINAPI_Worker(LPVOID p) {
  auto* s = static_cast<Shared*>(p);
  s->idInside = GetCurrentThreadId();
  WaitForSingleObject(s->go, INFINITE);
  return 42;
}

TEST(Threads, ExitCodeThroughWait) {
  Shared s;
  s.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, WINAPI_Worker, &s, 0, &id);
  ASSERT_NE(nullptr, t);
  EXPECT_NE(0u, id);
  EXPECT_EQ(id, GetThreadId(t));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(DWORD(STILL_ACTIVE), code);
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(t, 0));

  SetEvent(s.go);
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(t, INFINITE));
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(t, 0));  // stays signalled
  ASSERT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(42u, code);
  EXPECT_EQ(id, s.idInside.load());
  EXPECT_NE(id, GetCurrentThreadId());
  EXPECT_EQ(0u, GetCurrentThreadId() % 4);
  EXPECT_EQ(GetCurrentThreadId(), GetCurrentThreadId());
  EXPECT_TRUE(CloseHandle(t));
  CloseHandle(s.go);
}

TEST(Threads, SuspendedThreadStartsOnResume) {
  Shared s;
  s.go = CreateEventW(nullptr, TRUE, TRUE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, WINAPI_Worker, &s, CREATE_SUSPENDED, nullptr);
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(t, 30));
  EXPECT_EQ(0u, s.idInside.load());
  EXPECT_EQ(1u, ResumeThread(t));
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(t, INFINITE));
  EXPECT_EQ(0u, ResumeThread(t));
  CloseHandle(t);
  CloseHandle(s.go);
}

// A thread's own clean-up after its routine has returned: a destructor that reports its start
// and then waits (bounded) until the test lets it finish.
struct CleanUpGate {
  std::atomic<bool> started{false};
  std::atomic<bool> release{false};
  std::atomic<bool> finished{false};
  void Run() {
    started = true;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!release && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished = true;
  }
};

CleanUpGate g_gate;

struct ThreadLocalObject {
  bool used = false;
  ~ThreadLocalObject() {
    if (used) g_gate.Run();
  }
};
thread_local ThreadLocalObject t_object;

pthread_key_t g_key;
void KeyDestructor(void*) { g_gate.Run(); }

DWORD UsesThreadLocalObject(LPVOID) {
  t_object.used = true;
  return 7;
}

DWORD UsesThreadSpecificData(LPVOID) {
  pthread_setspecific(g_key, &g_key);
  return 8;
}

bool WaitFor(const std::atomic<bool>& flag) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!flag && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return flag;
}

TEST(Threads, HandleIsSignalledOnlyWhenTheThreadsOwnCleanUpHasRun) {
  ASSERT_EQ(0, pthread_key_create(&g_key, KeyDestructor));
  struct Case {
    const char* what;
    LPTHREAD_START_ROUTINE routine;
    DWORD code;
  } cases[] = {{"thread_local destructor", UsesThreadLocalObject, 7},
               {"thread-specific data destructor", UsesThreadSpecificData, 8}};
  for (const Case& c : cases) {
    g_gate.started = g_gate.release = g_gate.finished = false;
    HANDLE t = CreateThread(nullptr, 0, c.routine, nullptr, 0, nullptr);
    ASSERT_NE(nullptr, t) << c.what;
    ASSERT_TRUE(WaitFor(g_gate.started)) << "the clean-up of " << c.what << " did not start";
    // The routine has returned, the clean-up runs: the thread has not ended yet.
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(t, 0)) << c.what;
    HANDLE handles[] = {t};
    EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForMultipleObjects(1, handles, TRUE, 0)) << c.what;
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(DWORD(STILL_ACTIVE), code) << c.what;
    g_gate.release = true;
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(t, 20000)) << c.what;
    EXPECT_TRUE(g_gate.finished) << c.what << ": the wait returned before the clean-up had finished";
    ASSERT_TRUE(GetExitCodeThread(t, &code));
    EXPECT_EQ(c.code, code) << c.what;
    CloseHandle(t);
  }
  pthread_key_delete(g_key);
}

TEST(Threads, ManyShortThreadsAllEndAndKeepTheirCodes) {
  // Threads end in any order, some after their handle was closed; each handle is signalled
  // with its own routine's result.
  std::vector<HANDLE> handles;
  for (int i = 0; i < 64; ++i) {
    HANDLE t = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD { return DWORD(reinterpret_cast<uintptr_t>(p)); },
                            reinterpret_cast<LPVOID>(uintptr_t(100 + i)), 0, nullptr);
    ASSERT_NE(nullptr, t);
    if (i % 4 == 3) {
      CloseHandle(t);
    } else {
      handles.push_back(t);
    }
  }
  for (size_t i = 0; i < handles.size(); ++i) {
    EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(handles[i], 20000));
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(handles[i], &code));
    EXPECT_EQ(100u + i + i / 3, code);
    CloseHandle(handles[i]);
  }
}

// A thread whose own clean-up waits for another thread that ends after it: each thread's
// handle is signalled when that thread has ended, whatever the others still do.
HANDLE g_later = nullptr;
std::atomic<DWORD> g_laterWait{0};
std::atomic<bool> g_cleanUpWaits{false};

struct WaitsForLaterThread {
  bool used = false;
  ~WaitsForLaterThread() {
    if (!used) return;
    g_cleanUpWaits = true;
    g_laterWait = WaitForSingleObject(g_later, 10000);
  }
};
thread_local WaitsForLaterThread t_waits;

DWORD EndsFirst(LPVOID) {
  t_waits.used = true;
  return 1;
}

TEST(Threads, CleanUpWaitingForALaterThreadDoesNotHoldBackItsHandle) {
  HANDLE go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  g_later = CreateThread(nullptr, 0, [](LPVOID p) -> DWORD { return WaitForSingleObject(p, 20000); }, go, 0, nullptr);
  ASSERT_NE(nullptr, g_later);
  HANDLE first = CreateThread(nullptr, 0, EndsFirst, nullptr, 0, nullptr);
  ASSERT_NE(nullptr, first);
  ASSERT_TRUE(WaitFor(g_cleanUpWaits)) << "the first thread's clean-up did not start";
  // The first thread's routine has returned before the later one's.
  SetEvent(go);
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(first, 20000));
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), g_laterWait.load()) << "the later thread's handle was not signalled while the "
                                                          "first thread's clean-up waited for it";
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(g_later, 20000));
  CloseHandle(first);
  CloseHandle(g_later);
  CloseHandle(go);
}

DWORD PassOnce(LPVOID p) {
  auto* s = static_cast<Shared*>(p);
  if (WaitForSingleObject(s->go, INFINITE) == WAIT_OBJECT_0) ++s->passed;
  return 0;
}

TEST(Events, AutoResetLetsOneWaitThrough) {
  Shared s;
  s.go = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HANDLE a = CreateThread(nullptr, 0, PassOnce, &s, 0, nullptr);
  HANDLE b = CreateThread(nullptr, 0, PassOnce, &s, 0, nullptr);
  SetEvent(s.go);
  HANDLE both[2] = {a, b};
  DWORD first = WaitForMultipleObjects(2, both, FALSE, INFINITE);
  EXPECT_LT(first - WAIT_OBJECT_0, 2u);
  EXPECT_EQ(1, s.passed.load());
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForMultipleObjects(2, both, TRUE, 30));
  SetEvent(s.go);
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForMultipleObjects(2, both, TRUE, INFINITE));
  EXPECT_EQ(2, s.passed.load());
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(s.go, 0));  // each set was taken
  CloseHandle(a);
  CloseHandle(b);
  CloseHandle(s.go);
}

TEST(Events, WaitAnyReportsTheLowestSignalledIndex) {
  HANDLE e[3];
  for (auto& h : e) h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetEvent(e[2]);
  SetEvent(e[1]);
  EXPECT_EQ(DWORD(WAIT_OBJECT_0 + 1), WaitForMultipleObjects(3, e, FALSE, 0));
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForMultipleObjects(3, e, TRUE, 0));
  SetEvent(e[0]);
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForMultipleObjects(3, e, TRUE, 0));
  for (auto& h : e) CloseHandle(h);
}

TEST(Events, BadHandlesFail) {
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetLastError(0);
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(reinterpret_cast<HANDLE>(0x12345), 0));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());
  HANDLE twice[2] = {e, e};
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(2, twice, TRUE, 0));
  EXPECT_EQ(WAIT_FAILED, WaitForMultipleObjects(0, twice, FALSE, 0));
  EXPECT_FALSE(SetEvent(reinterpret_cast<HANDLE>(0x12345)));
  DWORD code = 0;
  EXPECT_FALSE(GetExitCodeThread(e, &code));  // an event is no thread
  EXPECT_TRUE(GetExitCodeThread(GetCurrentThread(), &code));
  EXPECT_EQ(DWORD(STILL_ACTIVE), code);
  EXPECT_EQ(reinterpret_cast<HANDLE>(LONG_PTR(-1)), GetCurrentProcess());
  EXPECT_EQ(DWORD(::getpid()), GetCurrentProcessId());
  CloseHandle(e);
  EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(e, 0));  // closed
}

// A later kind of kernel object plugs into the same waits.
struct Finished : nux::SignalOnce {};

TEST(Waitable, OwnObjectsAreWaitable) {
  auto obj = std::make_shared<Finished>();
  HANDLE h = nux::RegisterHandle(obj);
  EXPECT_EQ(DWORD(WAIT_TIMEOUT), WaitForSingleObject(h, 0));
  std::thread t([&] { obj->Signal(); });
  EXPECT_EQ(DWORD(WAIT_OBJECT_0), WaitForSingleObject(h, INFINITE));
  t.join();
  EXPECT_TRUE(obj->IsSignalledNow());
  CloseHandle(h);
}

}  // namespace
