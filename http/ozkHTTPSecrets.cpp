/*
 * Learns secret values from credential header lines and hides them in text. AddFromHeaders cuts
 * header text into lines, keeps those whose name IsCredentialHeader accepts, and passes
 * SecretOfValue's part to Add, which stores each value once and tracks the longest length. Mask
 * walks the text left to right and replaces the longest secret found at each place.
 * TozkSecretStreamMasker does the same over blocks fed in order, carrying the last characters of
 * earlier blocks in FTail so that an occurrence split between blocks is still found.
 */
#include "http/ozkHTTPSecrets.h"

#include <algorithm>

#include "base/ozkText.h"

namespace {

// Only space and tab count as blanks; CR and LF are line ends and are never trimmed here.
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

std::u16string_view TrimBlanks(std::u16string_view AText) {
  while (!AText.empty() && IsBlank(AText.front())) AText.remove_prefix(1);
  while (!AText.empty() && IsBlank(AText.back())) AText.remove_suffix(1);
  return AText;
}

bool EndsWithText(std::u16string_view AText, std::u16string_view AEnd) {
  return AText.size() >= AEnd.size() && SameText(AText.substr(AText.size() - AEnd.size()), AEnd);
}

// The longest secret (of at least MinLength characters) that starts at AAt, or none.
const std::u16string* SecretAt(const std::vector<std::u16string>& AValues,
                               std::u16string_view AText, size_t AAt) {
  // Ties keep the first value listed, since only a strictly longer one replaces best; preferring
  // the longest masks "abcdef12" whole rather than just its prefix "abcdef".
  const std::u16string* best = nullptr;
  for (const std::u16string& s : AValues)
    if (s.size() >= TozkHTTPSecrets::MinLength && (!best || s.size() > best->size()) &&
        AText.substr(AAt, s.size()) == s)
      best = &s;
  return best;
}

} // namespace

bool TozkHTTPSecrets::IsCredentialHeader(std::u16string_view AName) {
  AName = TrimBlanks(AName);
  if (SameText(AName, u"Authorization") || SameText(AName, u"Proxy-Authorization")) return true;
  // "X-Auth-Token", for example, matches through its "-token" ending.
  for (const char16_t* end : {u"api-key", u"apikey", u"-token", u"-secret"})
    if (EndsWithText(AName, end)) return true;
  return false;
}

std::u16string_view TozkHTTPSecrets::SecretOfValue(std::u16string_view AName,
                                                   std::u16string_view AValue) {
  AValue = TrimBlanks(AValue);
  AName = TrimBlanks(AName);
  if (!SameText(AName, u"Authorization") && !SameText(AName, u"Proxy-Authorization")) return AValue;
  // "Scheme credentials": the scheme word is no secret.
  const size_t blank = AValue.find_first_of(u" \t");
  if (blank == std::u16string_view::npos) return AValue;
  return TrimBlanks(AValue.substr(blank));
}

std::u16string TozkHTTPSecrets::MaskOf(std::u16string_view ASecret) {
  std::u16string masked = u"****";
  // A 13-character "sk-1234567890" becomes "****7890"; an 8-character secret becomes just "****".
  if (ASecret.size() > 8) masked += ASecret.substr(ASecret.size() - 4);
  return masked;
}

bool TozkHTTPSecrets::AddFromHeaders(std::u16string_view AHeaders) {
  bool added = false;
  size_t i = 0;
  while (i < AHeaders.size()) {
    size_t eol = AHeaders.find_first_of(u"\r\n", i);
    if (eol == std::u16string_view::npos) eol = AHeaders.size();
    const std::u16string_view line = AHeaders.substr(i, eol - i);
    const size_t colon = line.find(u':');
    // A line that starts with a blank, or that has no colon, is not read as a header.
    if (colon != std::u16string_view::npos && !line.empty() && !IsBlank(line[0])) {
      const std::u16string_view name = line.substr(0, colon);
      if (IsCredentialHeader(name))
        added = Add(SecretOfValue(name, line.substr(colon + 1))) || added;
    }
    // Skipping one character passes a lone CR or LF; in a CRLF pair the LF then yields an empty
    // line, which has no colon and is skipped.
    i = eol + 1;
  }
  return added;
}

bool TozkHTTPSecrets::AddFromHeaders(const TStringList& AHeaders) {
  bool added = false;
  for (const std::u16string& line : AHeaders) added = AddFromHeaders(line) || added;
  return added;
}

bool TozkHTTPSecrets::Add(std::u16string_view ASecret) {
  // Refusing duplicates makes the return value mean "newly learned".
  if (ASecret.empty() || std::find(FValues.begin(), FValues.end(), ASecret) != FValues.end())
    return false;
  FValues.emplace_back(ASecret);
  FLongest = std::max(FLongest, ASecret.size());
  return true;
}

std::u16string TozkHTTPSecrets::Mask(std::u16string_view AText) const {
  if (FLongest < MinLength) return std::u16string(AText);
  std::u16string out;
  out.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    if (const std::u16string* s = SecretAt(FValues, AText, i)) {
      out += MaskOf(*s);
      // Jumping past the secret keeps an occurrence that overlaps it from being matched again.
      i += s->size();
    } else {
      out.push_back(AText[i++]);
    }
  }
  return out;
}

std::u16string TozkSecretStreamMasker::Mask(std::u16string_view ABlock) {
  const std::vector<std::u16string>& secrets = FSecrets.Values();
  if (FSecrets.LongestLength() < TozkHTTPSecrets::MinLength) {
    FTail.clear();
    return std::u16string(ABlock);
  }
  // The text searched is the end of the earlier blocks followed by this one; only this block's
  // part of it is given back.
  const std::u16string text = FTail + std::u16string(ABlock);
  const size_t offset = FTail.size();
  // Flags index the joined text (tail, then block), so block position j is flag offset + j.
  std::vector<bool> masked(text.size(), false);
  // Where a whole secret lies within this block, its MaskOf stands for it.
  std::vector<const std::u16string*> wholeAt(ABlock.size(), nullptr);

  for (const std::u16string& s : secrets) {
    if (s.size() < TozkHTTPSecrets::MinLength) continue;
    // Searching from at + 1 also finds overlapping occurrences.
    for (size_t at = text.find(s); at != std::u16string::npos; at = text.find(s, at + 1)) {
      if (at + s.size() <= offset) continue; // shown with an earlier block
      std::fill(masked.begin() + static_cast<std::ptrdiff_t>(at),
                masked.begin() + static_cast<std::ptrdiff_t>(at + s.size()), true);
      if (at >= offset && (!wholeAt[at - offset] || wholeAt[at - offset]->size() < s.size()))
        wholeAt[at - offset] = &s;
    }
    // The block may end inside a secret that the next block completes.
    const size_t longest = std::min(s.size() - 1, text.size());
    for (size_t len = longest; len >= TozkSecretStreamMasker::MinFragment; --len) {
      if (text.compare(text.size() - len, len, s, 0, len) == 0) {
        std::fill(masked.end() - static_cast<std::ptrdiff_t>(len), masked.end(), true);
        break;
      }
    }
  }

  std::u16string out;
  out.reserve(ABlock.size());
  size_t j = 0;
  while (j < ABlock.size()) {
    if (!masked[offset + j]) {
      out.push_back(ABlock[j++]);
      continue;
    }
    size_t end = j;
    while (end < ABlock.size() && masked[offset + end]) ++end;
    const std::u16string* whole = wholeAt[j];
    // A masked run that is exactly one whole secret starting here shows that secret's MaskOf; a
    // fragment, or runs that merge, show only "****".
    out += whole && j + whole->size() == end ? TozkHTTPSecrets::MaskOf(*whole) : u"****";
    j = end;
  }

  // No occurrence that ends in a later block can begin earlier than LongestLength - 1 characters
  // before this block's end, so that many are enough to carry.
  const size_t keep = std::min(text.size(), FSecrets.LongestLength() - 1);
  FTail = text.substr(text.size() - keep);
  return out;
}
