// The client's TLS session cache: sessions that earlier connections established, kept by the
// server they were made with and the settings they were verified under, so that a new
// connection to the same server resumes instead of paying a full handshake. The request
// executor makes a new handler and context for every request, so the cache lives in the TLS
// layer, one per process, and outlives them.
//
// A key names the server (host, port, server name) and every setting that decided whether the
// server was trusted: a session verified under one trust store (a root file's contents as they
// were loaded) or verification mode is never resumed under another, since resumption skips the
// certificate check. Connections whose verdict an OnVerifyPeer handler gives, or that trust
// folders of certificates (read anew at every verification), take no part.
//
// Thread safety: every operation takes the cache's lock; sessions are reference-counted by the
// library, so a session taken out stays valid for its holder whatever happens to the cache.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ssl_session_st;

// Releases one reference to a session.
struct TIdSSLSessionFree {
  void operator()(ssl_session_st* ASession) const;
};
using TIdSSLSessionPtr = std::unique_ptr<ssl_session_st, TIdSSLSessionFree>;

class TIdSSLSessionCache {
 public:
  // The process-wide cache of client sessions (DefaultCapacity sessions).
  static TIdSSLSessionCache& Client();

  static constexpr size_t DefaultCapacity = 64;
  // A TLS 1.3 server hands out several tickets per connection; a few per server are enough.
  static constexpr size_t MaxPerKey = 4;

  explicit TIdSSLSessionCache(size_t ACapacity = DefaultCapacity);
  ~TIdSSLSessionCache();
  TIdSSLSessionCache(const TIdSSLSessionCache&) = delete;
  TIdSSLSessionCache& operator=(const TIdSSLSessionCache&) = delete;

  // Keeps ASession for AKey, newest first. The oldest sessions give way when the key or the
  // whole cache is full. A session that cannot be resumed is dropped.
  void Put(const std::string& AKey, TIdSSLSessionPtr ASession);
  // The newest session for AKey that can still be resumed, or none. A TLS 1.3 session leaves the
  // cache (its ticket is for one use, so two connections never present the same one); an
  // earlier protocol's session stays, since its id may be resumed again. Expired sessions found
  // on the way are dropped.
  TIdSSLSessionPtr Take(const std::string& AKey);
  // Forgets every session of AKey (a key whose resumption the server refused).
  void Remove(const std::string& AKey);
  void Clear();

  size_t Count() const;
  size_t Capacity() const;
  // 0 turns the cache off: nothing is kept and nothing is found.
  void SetCapacity(size_t ACapacity);

 private:
  struct TEntry {
    std::string Key;
    TIdSSLSessionPtr Session;
  };
  void TrimLocked();

  mutable std::mutex FLock;
  size_t FCapacity;
  std::vector<TEntry> FEntries; // newest first
};
