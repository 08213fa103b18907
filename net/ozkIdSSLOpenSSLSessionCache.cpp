/*
 * Keeps TLS client sessions for resumption in one mutex-guarded list, newest first, each under a
 * string key. Put adds a still-resumable session at the front, keeps at most MaxPerKey entries per
 * key and trims the list to the capacity, dropping the oldest. Take returns the newest usable
 * session for a key and discards expired ones on the way. Client gives one process-wide instance.
 */
#include "net/ozkIdSSLOpenSSLSessionCache.h"

#include <openssl/ssl.h>

#include <ctime>

void TIdSSLSessionFree::operator()(ssl_session_st* ASession) const {
  SSL_SESSION_free(ASession);
}

namespace {

// A start time of 1000 with a timeout of 300 is usable at 1299 but not at 1300.
bool StillUsable(const SSL_SESSION* ASession, time_t ANow) {
  if (SSL_SESSION_is_resumable(ASession) != 1) return false;
  const time_t start = static_cast<time_t>(SSL_SESSION_get_time(ASession));
  const time_t life = static_cast<time_t>(SSL_SESSION_get_timeout(ASession));
  return ANow < start + life;
}

} // namespace

TIdSSLSessionCache& TIdSSLSessionCache::Client() {
  // A function-local static, created on the first call with thread-safe initialisation.
  static TIdSSLSessionCache cache;
  return cache;
}

TIdSSLSessionCache::TIdSSLSessionCache(size_t ACapacity) : FCapacity(ACapacity) {}

TIdSSLSessionCache::~TIdSSLSessionCache() = default;

void TIdSSLSessionCache::Put(const std::string& AKey, TIdSSLSessionPtr ASession) {
  // Null or expired sessions are dropped before the lock is taken; the smart pointer frees them.
  if (!ASession || !StillUsable(ASession.get(), std::time(nullptr))) return;
  std::lock_guard<std::mutex> guard(FLock);
  if (FCapacity == 0) return;
  FEntries.insert(FEntries.begin(), TEntry{AKey, std::move(ASession)});
  size_t sameKey = 0;
  // The new entry is first, so counting from the front keeps the newest MaxPerKey sessions for the
  // key. With a limit of 2 and two older entries, the oldest is erased.
  for (auto it = FEntries.begin(); it != FEntries.end();) {
    if (it->Key == AKey && ++sameKey > MaxPerKey)
      it = FEntries.erase(it);
    else
      ++it;
  }
  TrimLocked();
}

TIdSSLSessionPtr TIdSSLSessionCache::Take(const std::string& AKey) {
  const time_t now = std::time(nullptr);
  std::lock_guard<std::mutex> guard(FLock);
  for (auto it = FEntries.begin(); it != FEntries.end();) {
    if (it->Key != AKey) {
      ++it;
      continue;
    }
    if (!StillUsable(it->Session.get(), now)) {
      it = FEntries.erase(it);
      continue;
    }
    // TLS 1.3 sessions are moved out and erased, so each is handed out only once.
    if (SSL_SESSION_get_protocol_version(it->Session.get()) >= TLS1_3_VERSION) {
      TIdSSLSessionPtr taken = std::move(it->Session);
      FEntries.erase(it);
      return taken;
    }
    // Older-protocol sessions stay cached; the extra reference lets both the cache and the caller
    // free their own copy.
    SSL_SESSION_up_ref(it->Session.get());
    return TIdSSLSessionPtr(it->Session.get());
  }
  return nullptr;
}

void TIdSSLSessionCache::Remove(const std::string& AKey) {
  std::lock_guard<std::mutex> guard(FLock);
  std::erase_if(FEntries, [&](const TEntry& AEntry) { return AEntry.Key == AKey; });
}

void TIdSSLSessionCache::Clear() {
  std::lock_guard<std::mutex> guard(FLock);
  FEntries.clear();
}

size_t TIdSSLSessionCache::Count() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FEntries.size();
}

size_t TIdSSLSessionCache::Capacity() const {
  std::lock_guard<std::mutex> guard(FLock);
  return FCapacity;
}

void TIdSSLSessionCache::SetCapacity(size_t ACapacity) {
  std::lock_guard<std::mutex> guard(FLock);
  FCapacity = ACapacity;
  TrimLocked();
}

void TIdSSLSessionCache::TrimLocked() {
  // resize cuts from the back, where the oldest entries are.
  if (FEntries.size() > FCapacity) FEntries.resize(FCapacity);
}
