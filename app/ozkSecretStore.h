// A store for secrets (the API key) outside the settings file: the desktop's secret store, or
// none. The controller asks it through this interface only, so it stays free of any toolkit or
// desktop library; TozkNullSecretStore is the store of a program that keeps its key in the file.
#pragma once

#include <string>

enum TozkSecretResult {
  srOK,       // done; for Load: the secret was found
  srNotFound, // Load: the store answers but holds nothing under the key
  srNoStore   // no store answers (none running, locked, or no answer within the time-out)
};

class IozkSecretStore {
 public:
  virtual ~IozkSecretStore() = default;

  // The secret stored under aKey into aSecret (untouched unless srOK).
  virtual TozkSecretResult Load(const std::u16string& aKey, std::u16string& aSecret) = 0;
  // Stores aSecret under aKey, replacing what was there.
  virtual TozkSecretResult Store(const std::u16string& aKey, const std::u16string& aSecret) = 0;
  // Removes the secret under aKey; srOK also when there was none.
  virtual TozkSecretResult Remove(const std::u16string& aKey) = 0;
  // What the last srNoStore answer came from, for the user ("" when nothing is known).
  virtual std::u16string LastProblem() const { return std::u16string(); }
};

// No store: every call answers srNoStore.
class TozkNullSecretStore : public IozkSecretStore {
 public:
  TozkSecretResult Load(const std::u16string&, std::u16string&) override { return srNoStore; }
  TozkSecretResult Store(const std::u16string&, const std::u16string&) override {
    return srNoStore;
  }
  TozkSecretResult Remove(const std::u16string&) override { return srNoStore; }
};
