// The desktop's secret store through libsecret's synchronous calls, each bounded by a watchdog
// thread that cancels it when the time-out passes.
#include "app/ozkSecretStore_Desktop.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <libsecret/secret.h>

#include "base/ozkText.h"

namespace {

// Built once, on first use, as a function-local static. Load, Store and Remove all pass it, so its
// attribute names must match the "application" and "key" names in their argument lists.
// Value-initialising the schema leaves the unused attribute slots zero, and that ends libsecret's
// attribute list.
const SecretSchema* ItemSchema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "org.ozk.Assistant.Secret";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"application", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"key", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

// A cancellable that is cancelled when aTimeout passes before the deadline is destroyed.
class TDeadline {
 public:
  // The watchdog thread starts here and reads FMutex, FCondition, FDone and FCancellable. These
  // are declared, and so initialised, before FWatchdog, so the thread never touches an unbuilt
  // member. If FDone is still false after aTimeout, the watchdog cancels, and the libsecret call
  // using the cancellable returns with an error.
  explicit TDeadline(std::chrono::milliseconds aTimeout)
      : FCancellable(g_cancellable_new()), FWatchdog([this, aTimeout] {
          std::unique_lock<std::mutex> lock(FMutex);
          if (!FCondition.wait_for(lock, aTimeout, [this] { return FDone; }))
            g_cancellable_cancel(FCancellable);
        }) {}
  // FDone is set under the mutex, so the watchdog either sees it in its predicate or is woken by
  // the notify. Joining before the unref keeps the thread from cancelling a freed object. With a 3
  // s time-out and a call that ends in 50 ms, the watchdog wakes at once and cancels nothing.
  ~TDeadline() {
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      FDone = true;
    }
    FCondition.notify_all();
    FWatchdog.join();
    g_object_unref(FCancellable);
  }
  TDeadline(const TDeadline&) = delete;
  TDeadline& operator=(const TDeadline&) = delete;

  GCancellable* Cancellable() const { return FCancellable; }
  bool Expired() const { return g_cancellable_is_cancelled(FCancellable) != FALSE; }

 private:
  std::mutex FMutex;
  std::condition_variable FCondition;
  bool FDone = false;
  GCancellable* FCancellable;
  std::thread FWatchdog;
};

// The problem of a failed call, for LastProblem.
std::u16string Problem(const TDeadline& aDeadline, GError* aError,
                       std::chrono::milliseconds aTimeout) {
  // A cancelled deadline means the time-out struck: 3000 ms gives "...within 3000 ms". Any other
  // failure reports the GError's message.
  if (aDeadline.Expired())
    return u"the secret store did not answer within " +
           UTF8ToUTF16(std::to_string(aTimeout.count())) + u" ms";
  return u"the secret store did not answer: " +
         UTF8ToUTF16(aError && aError->message ? aError->message : "unknown error");
}

} // namespace

TozkDesktopSecretStore::TozkDesktopSecretStore(std::string aApplication,
                                               std::chrono::milliseconds aTimeout)
    : FApplication(std::move(aApplication)), FTimeout(aTimeout) {}

TozkSecretResult TozkDesktopSecretStore::Load(const std::u16string& aKey, std::u16string& aSecret) {
  const std::string key = UTF16ToUTF8(aKey);
  GError* error = nullptr;
  gchar* secret = nullptr;
  {
    // The deadline exists only in this block, so the watchdog is joined before the answer is
    // converted.
    const TDeadline deadline(FTimeout);
    secret =
        secret_password_lookup_sync(ItemSchema(), deadline.Cancellable(), &error, "application",
                                    FApplication.c_str(), "key", key.c_str(), nullptr);
    if (error) {
      FLastProblem = Problem(deadline, error, FTimeout);
      g_error_free(error);
      return srNoStore;
    }
  }
  // No error and no secret means the store answered but holds nothing under this key.
  if (!secret) return srNotFound;
  aSecret = UTF8ToUTF16(secret);
  secret_password_free(secret);
  return srOK;
}

TozkSecretResult TozkDesktopSecretStore::Store(const std::u16string& aKey,
                                               const std::u16string& aSecret) {
  const std::string key = UTF16ToUTF8(aKey);
  std::string secret = UTF16ToUTF8(aSecret);
  const std::string label = FApplication + ": " + key;
  GError* error = nullptr;
  const TDeadline deadline(FTimeout);
  const gboolean stored =
      secret_password_store_sync(ItemSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                 secret.c_str(), deadline.Cancellable(), &error, "application",
                                 FApplication.c_str(), "key", key.c_str(), nullptr);
  // The copy of the secret does not outlive the call.
  std::fill(secret.begin(), secret.end(), '\0');
  // A FALSE result can come without an error, so the message falls back to "unknown error" and the
  // free is guarded.
  if (!stored || error) {
    FLastProblem = Problem(deadline, error, FTimeout);
    if (error) g_error_free(error);
    return srNoStore;
  }
  return srOK;
}

TozkSecretResult TozkDesktopSecretStore::Remove(const std::u16string& aKey) {
  const std::string key = UTF16ToUTF8(aKey);
  GError* error = nullptr;
  const TDeadline deadline(FTimeout);
  // FALSE without an error: there was nothing to remove.
  secret_password_clear_sync(ItemSchema(), deadline.Cancellable(), &error, "application",
                             FApplication.c_str(), "key", key.c_str(), nullptr);
  // Only an error counts as a failure, so an absent item gives srOK, as the interface requires.
  if (error) {
    FLastProblem = Problem(deadline, error, FTimeout);
    g_error_free(error);
    return srNoStore;
  }
  return srOK;
}
