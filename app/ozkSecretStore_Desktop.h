// The desktop's secret store (the Secret Service on the session's message bus), through
// libsecret. An item is found by two attributes: the application and the key.
//
// A store that does not answer (no session bus, no service on it, a locked collection whose
// unlock prompt nobody answers) must not freeze the window: each call is cancelled after the
// time-out and then answers srNoStore.
#pragma once

#include <chrono>
#include <string>

#include "app/ozkSecretStore.h"

class TozkDesktopSecretStore : public IozkSecretStore {
 public:
  // aApplication: the value of the items' "application" attribute (and their labels' start).
  explicit TozkDesktopSecretStore(std::string aApplication,
                                  std::chrono::milliseconds aTimeout = std::chrono::seconds(3));

  TozkSecretResult Load(const std::u16string& aKey, std::u16string& aSecret) override;
  TozkSecretResult Store(const std::u16string& aKey, const std::u16string& aSecret) override;
  TozkSecretResult Remove(const std::u16string& aKey) override;
  std::u16string LastProblem() const override { return FLastProblem; }

 private:
  std::string FApplication;
  std::chrono::milliseconds FTimeout;
  std::u16string FLastProblem;
};
