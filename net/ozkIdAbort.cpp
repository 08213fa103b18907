/*
 * Implements the abort signal and the one timer thread that watches every signal's deadline. Arm,
 * Postpone, Disarm and the destructor add, move or remove a signal's single entry in the timer's
 * queue. When an entry comes due, Run fires that signal with arDeadline; Cancel fires it with
 * arCancelled. Fire records only the first reason, makes the eventfd readable for poll(),
 * interrupts the attached socket and wakes Wait. Raise turns the recorded reason into the matching
 * exception.
 */
#include "net/ozkIdAbort.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <map>
#include <thread>

#include "base/ozkFormat.h"
#include "net/ozkIdSocketHandle.h"

using TClock = std::chrono::steady_clock;

// One thread for the deadlines of every signal. Lock order: the timer's lock, then a signal's
// lock, then its socket's; nothing takes the timer's lock while holding the others, so a
// signal's owner may arm or disarm while the timer fires another signal.
class TIdDeadlineTimer {
 public:
  static TIdDeadlineTimer& Get() {
    // Never destroyed: signals that live in static objects may disarm during exit, after every
    // function-local static would have gone.
    static TIdDeadlineTimer* timer =
        new TIdDeadlineTimer(); // NOLINT(cppcoreguidelines-owning-memory)
    return *timer;
  }

  // Any earlier entry for the signal is removed first, so each signal has at most one queued
  // deadline. The notify lets Run recompute its wait when the new deadline is earlier than the one
  // it sleeps towards.
  void Set(TIdAbortSignal* aSignal, TClock::time_point aWhen) {
    std::lock_guard<std::mutex> lock(FLock);
    RemoveLocked(aSignal);
    FBySignal[aSignal] = FQueue.emplace(aWhen, aSignal);
    if (!FStarted) {
      FStarted = true;
      std::thread([this] { Run(); }).detach();
    }
    FChanged.notify_one();
  }

  void Remove(TIdAbortSignal* aSignal) {
    std::lock_guard<std::mutex> lock(FLock);
    RemoveLocked(aSignal);
  }

 private:
  TIdDeadlineTimer() = default;

  // FBySignal keeps each signal's iterator into the multimap, so an entry is found and erased
  // without scanning, even when several signals share a time point.
  void RemoveLocked(TIdAbortSignal* aSignal) {
    auto it = FBySignal.find(aSignal);
    if (it == FBySignal.end()) return;
    FQueue.erase(it->second);
    FBySignal.erase(it);
  }

  // A wait that ends early, whether spurious or caused by Set or Remove, leads back through
  // continue to a fresh look at the earliest entry.
  [[noreturn]] void Run() {
    std::unique_lock<std::mutex> lock(FLock);
    while (true) {
      if (FQueue.empty()) {
        FChanged.wait(lock);
        continue;
      }
      const TClock::time_point next = FQueue.begin()->first;
      if (TClock::now() < next) {
        FChanged.wait_until(lock, next);
        continue;
      }
      TIdAbortSignal* signal = FQueue.begin()->second;
      RemoveLocked(signal);
      // Still under the timer's lock: the signal cannot be destroyed meanwhile, because its
      // destructor removes it under the same lock.
      signal->Fire(arDeadline);
    }
  }

  std::mutex FLock;
  std::condition_variable FChanged;
  std::multimap<TClock::time_point, TIdAbortSignal*> FQueue;
  std::map<TIdAbortSignal*, std::multimap<TClock::time_point, TIdAbortSignal*>::iterator> FBySignal;
  bool FStarted = false;
};

TIdAbortSignal::TIdAbortSignal() : FWake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

TIdAbortSignal::~TIdAbortSignal() {
  TIdDeadlineTimer::Get().Remove(this);
  if (FWake >= 0) ::close(FWake);
}

void TIdAbortSignal::Arm(int aMilliseconds) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    FReason = arNone;
    FIdleLimit = false;
    // Zero or less means no deadline, and FDeadline is set to the epoch value that Deadline
    // reports for "none".
    FDeadlineMilliseconds = aMilliseconds > 0 ? aMilliseconds : 0;
    FDeadline = aMilliseconds > 0 ? TClock::now() + std::chrono::milliseconds(aMilliseconds)
                                  : TClock::time_point{};
    // The nonblocking read resets the eventfd counter and then fails with no data, which ends the
    // loop. Without this, a wake left by an earlier abort would make poll() end the new request at
    // once.
    if (FWake >= 0) {
      uint64_t drained = 0;
      while (::read(FWake, &drained, sizeof(drained)) > 0) {
      }
    }
  }
  // The timer is called after FLock is released because the timer holds its own lock while Fire
  // takes FLock; calling it under FLock could deadlock.
  if (aMilliseconds > 0)
    TIdDeadlineTimer::Get().Set(this, TClock::now() + std::chrono::milliseconds(aMilliseconds));
  else
    TIdDeadlineTimer::Get().Remove(this);
}

void TIdAbortSignal::Postpone(int aMilliseconds, TClock::time_point aLatest) {
  if (aMilliseconds <= 0) return;
  TClock::time_point when = TClock::now() + std::chrono::milliseconds(aMilliseconds);
  if (aLatest != TClock::time_point{} && aLatest < when) when = aLatest;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FDeadline = when;
    // With aMilliseconds 5000 and aLatest now+3000, when becomes aLatest, so this is not an idle
    // limit and EIdRequestDeadline is raised. With aLatest now+10000, when is now+5000, so this is
    // an idle limit and EIdReadTimeout is raised.
    FIdleLimit = aLatest == TClock::time_point{} || when < aLatest;
    FIdleMilliseconds = aMilliseconds;
  }
  TIdDeadlineTimer::Get().Set(this, when);
}

void TIdAbortSignal::Disarm() {
  TIdDeadlineTimer::Get().Remove(this);
  std::lock_guard<std::mutex> lock(FLock);
  FDeadline = TClock::time_point{};
}

TClock::time_point TIdAbortSignal::Deadline() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FDeadline;
}

void TIdAbortSignal::Cancel() {
  Fire(arCancelled);
}

void TIdAbortSignal::Fire(TIdAbortReason aReason) {
  std::lock_guard<std::mutex> lock(FLock);
  int expected = arNone;
  // Only the first abort counts; a later Cancel or deadline returns here with nothing written.
  if (!FReason.compare_exchange_strong(expected, aReason)) return;
  if (FWake >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(FWake, &one, sizeof(one));
  }
  if (FHandle) FHandle->Interrupt();
  FChanged.notify_all();
}

void TIdAbortSignal::Check() const {
  if (Aborted()) Raise();
}

void TIdAbortSignal::Raise() const {
  bool idle;
  int idleMilliseconds;
  {
    std::lock_guard<std::mutex> lock(FLock);
    idle = FIdleLimit;
    idleMilliseconds = FIdleMilliseconds;
  }
  if (Reason() == arDeadline && idle)
    throw EIdReadTimeout(Format(u"Nothing arrived for %d ms.", idleMilliseconds));
  if (Reason() == arDeadline)
    throw EIdRequestDeadline(
        Format(u"The request did not finish within its deadline of %d ms.", FDeadlineMilliseconds));
  throw EIdRequestCancelled();
}

bool TIdAbortSignal::Wait(int aMilliseconds) {
  std::unique_lock<std::mutex> lock(FLock);
  // Zero or less only reports the current state without waiting.
  if (aMilliseconds <= 0) return !Aborted();
  return !FChanged.wait_for(lock, std::chrono::milliseconds(aMilliseconds),
                            [this] { return Aborted(); });
}

void TIdAbortSignal::Attach(TIdSocketHandle* aHandle) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    // The handle is stored before Check, so a Fire that comes after this point finds it and
    // interrupts it. An abort that came before is raised by Check.
    FHandle = aHandle;
  }
  Check();
}

void TIdAbortSignal::Detach(TIdSocketHandle* aHandle) {
  std::lock_guard<std::mutex> lock(FLock);
  if (FHandle == aHandle) FHandle = nullptr;
}
