// TIdAbortSignal: ends a request from outside the thread that runs it. A caller's Cancel (from
// any thread) or a deadline that passes shuts the request's socket down, which wakes every
// blocking wait on it at once: a connect in progress, a TLS handshake, a read of the head, the
// body or an event stream, a write. The request then fails with the signal's own error
// (EIdRequestCancelled, EIdRequestDeadline) instead of whatever the shut-down socket caused.
//
// Waits that are not on a socket (a pause between retries) use Wait, which the same abort
// ends. The deadlines of all signals are watched by one process-wide timer thread, started on
// first use.
//
// Ownership: the signal does not own the socket it is attached to; the socket's owner attaches
// and detaches it (TIdIOHandlerSocket does). A signal must outlive the handlers attached to it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "net/ozkIdException.h"

class TIdSocketHandle;

enum TIdAbortReason { arNone = 0, arCancelled = 1, arDeadline = 2 };

// Raised in place of the error that an aborted request met.
class EIdRequestAborted : public EIdException {
 public:
  using EIdException::EIdException;
};
class EIdRequestCancelled : public EIdRequestAborted {
 public:
  EIdRequestCancelled() : EIdRequestAborted(u"The request was cancelled.") {}
  using EIdRequestAborted::EIdRequestAborted;
};
class EIdRequestDeadline : public EIdRequestAborted {
 public:
  using EIdRequestAborted::EIdRequestAborted;
};

class TIdAbortSignal {
 public:
  TIdAbortSignal();
  ~TIdAbortSignal();
  TIdAbortSignal(const TIdAbortSignal&) = delete;
  TIdAbortSignal& operator=(const TIdAbortSignal&) = delete;

  // Starts a new request: forgets an earlier abort and sets the deadline to aMilliseconds from
  // now (0 or less: none). A Cancel that came while no request was armed is forgotten here.
  void Arm(int aMilliseconds);
  // Moves the deadline to aMilliseconds from now, never past aLatest (a time point of the
  // monotonic clock; the epoch value means no limit). For an idle limit that restarts with
  // every event of a stream, inside the caller's own deadline.
  void Postpone(int aMilliseconds, std::chrono::steady_clock::time_point aLatest);
  // (A deadline set by Postpone that is not the caller's own raises EIdReadTimeout "Nothing
  // arrived for %d ms." when it passes.)
  // Removes the deadline; the reason of an abort that happened stays readable.
  void Disarm();
  // Aborts the armed request. Safe from any thread at any time.
  void Cancel();

  TIdAbortReason Reason() const { return static_cast<TIdAbortReason>(FReason.load()); }
  bool Aborted() const { return Reason() != arNone; }
  // The deadline given to Arm, for the error's message.
  int DeadlineMilliseconds() const { return FDeadlineMilliseconds; }
  // The deadline in force, or the epoch value when there is none.
  std::chrono::steady_clock::time_point Deadline() const;
  // Raises the error of the abort when there was one.
  void Check() const;
  // The error of the abort (EIdRequestCancelled, EIdRequestDeadline, or EIdReadTimeout for an
  // idle limit set by Postpone).
  [[noreturn]] void Raise() const;
  // Waits aMilliseconds, or less when the request is aborted meanwhile; false then.
  bool Wait(int aMilliseconds);

  // The socket an abort shuts down. Raises the abort's error when the signal has already
  // fired, so that no connect starts after it.
  void Attach(TIdSocketHandle* aHandle);
  void Detach(TIdSocketHandle* aHandle);
  // A descriptor that becomes readable when the signal fires, for poll() beside a socket.
  int WakeHandle() const { return FWake; }

 private:
  friend class TIdDeadlineTimer;
  void Fire(TIdAbortReason aReason);

  mutable std::mutex FLock;
  std::condition_variable FChanged;
  std::atomic<int> FReason{arNone};
  TIdSocketHandle* FHandle = nullptr;
  int FDeadlineMilliseconds = 0;
  std::chrono::steady_clock::time_point FDeadline{};
  bool FIdleLimit = false;
  int FIdleMilliseconds = 0;
  int FWake = -1;
};
