// Secrets of a request (API keys, bearer tokens) and their masking in text that others may read:
// the traffic log, and error messages that quote what a server sent back. A server that echoes
// a key puts it anywhere in its answer, so masking the request's own credential header lines is
// not enough: every occurrence of the values learned from those lines is masked.
//
// The texts masked here are the traffic as the log holds it (one character per byte) or text
// decoded from it; secrets are matched as the same characters, so a secret outside ASCII must be
// given in the form of the text it is looked for in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/ozkStringList.h"

// A set of secret values.
class TozkHTTPSecrets {
 public:
  // Shorter values are not searched for in running text: masking every "ab" would garble the
  // log and protect nothing. Their credential header lines are masked all the same.
  static constexpr size_t MinLength = 6;

  // Whether a header line of this name carries credentials: Authorization and
  // Proxy-Authorization, and names such as "api-key", "X-Api-Key", "X-Auth-Token" or
  // "X-Client-Secret" (ending in "api-key", "apikey", "-token" or "-secret").
  static bool IsCredentialHeader(std::u16string_view AName);
  // The secret part of such a header's value: the credentials after the scheme word
  // ("Bearer sk-...") for the authorization headers, the whole value otherwise.
  static std::u16string_view SecretOfValue(std::u16string_view AName, std::u16string_view AValue);
  // What stands in the text for a secret: "****" and its last four characters when it is longer
  // than eight, so a reader can tell keys apart; "****" alone otherwise.
  static std::u16string MaskOf(std::u16string_view ASecret);

  // Learns the secrets of the credential header lines in AHeaders (lines "Name: value", as a
  // request head or a header list's text holds them). Returns whether a new one was learned.
  bool AddFromHeaders(std::u16string_view AHeaders);
  bool AddFromHeaders(const TStringList& AHeaders);
  // Adds one value (ignored when empty or already known).
  bool Add(std::u16string_view ASecret);
  const std::vector<std::u16string>& Values() const { return FValues; }
  bool Empty() const { return FValues.empty(); }
  size_t LongestLength() const { return FLongest; }

  // AText with every occurrence of every secret of at least MinLength characters replaced by its
  // MaskOf (the longest secret first where two start at the same place).
  std::u16string Mask(std::u16string_view AText) const;

 private:
  std::vector<std::u16string> FValues;
  size_t FLongest = 0;
};

// Masks the blocks of one direction of a connection, which split the traffic at arbitrary
// places: an occurrence that starts in one block and ends in the next is masked in both. A block
// that ends with at least MinFragment characters that begin a secret has them masked at once (a
// record cannot wait for the next block); if the next block does not go on with the secret,
// those few characters were masked for nothing, which costs the log a little and leaks nothing.
// Fewer than MinFragment characters at the end of a block may show.
class TozkSecretStreamMasker {
 public:
  static constexpr size_t MinFragment = 4;

  // ASecrets must outlive the masker; secrets added to it later apply from the next block on.
  explicit TozkSecretStreamMasker(const TozkHTTPSecrets& ASecrets) : FSecrets(ASecrets) {}

  // The block as it may be shown. Blocks must come in the order they were sent or received.
  std::u16string Mask(std::u16string_view ABlock);
  // Forgets the previous blocks (a new connection).
  void Reset() { FTail.clear(); }

 private:
  const TozkHTTPSecrets& FSecrets;
  std::u16string FTail; // the end of the previous blocks, as long as a secret less one
};
