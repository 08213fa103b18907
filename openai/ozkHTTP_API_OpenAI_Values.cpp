// Values that the newer endpoint families share: 64-bit reading, base64 float vectors, typed
// attributes.
#include "openai/ozkHTTP_API_OpenAI_Values.h"

#include <cstring>
#include <limits>

#include "base/ozkFormat.h"

int64_t OpenAITextToInt64(std::u16string_view aText) {
  if (aText.empty() || aText == u"null") return 0;
  size_t i = 0;
  while (i < aText.size() && aText[i] == u' ') ++i;
  bool lNegative = false;
  // One sign only, after any leading spaces; "+" is skipped and "-" marks the value negative.
  if (i < aText.size() && (aText[i] == u'-' || aText[i] == u'+')) lNegative = aText[i++] == u'-';
  uint64_t lBase = 10;
  // The base prefix comes after the sign, so "-$FF" and "-0xff" both give -255.
  if (i < aText.size() && aText[i] == u'$') {
    lBase = 16;
    ++i;
  } else if (i + 1 < aText.size() && aText[i] == u'0' &&
             (aText[i + 1] == u'x' || aText[i + 1] == u'X')) {
    lBase = 16;
    i += 2;
  }
  // The magnitude of the most negative value is one past the largest positive one.
  const uint64_t lLimit = uint64_t{std::numeric_limits<int64_t>::max()} + (lNegative ? 1 : 0);
  uint64_t lValue = 0;
  bool lDigits = false;
  // Stops at the first character that is not a digit of the base, so trailing text is ignored: in
  // decimal "12px" gives 12 and "1e3" gives 1.
  for (; i < aText.size(); ++i) {
    const char16_t c = aText[i];
    uint64_t d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (lBase == 16 && c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (lBase == 16 && c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      break;
    lDigits = true;
    // Past the range the value is not representable: 0 rather than a wrapped number.
    if (lValue > (lLimit - d) / lBase) return 0;
    // For "9223372036854775808" the value before the last digit is 922337203685477580, above
    // (9223372036854775807 - 8) / 10, so 0 is returned; with a leading "-" the limit ends in 808,
    // the quotient equals the value and the digit is taken.
    lValue = lValue * lBase + d;
  }
  if (!lDigits) return 0;
  // A magnitude equal to the negative limit is 2^63, which cannot be negated as int64_t, so the
  // minimum is returned directly.
  if (lNegative)
    return lValue == lLimit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(lValue);
  return static_cast<int64_t>(lValue);
}

int64_t OpenAIReadInt64(TozkOpenAIClass& aObject, std::u16string_view aName,
                        TozkObjectJSON* aMember) {
  return OpenAITextToInt64(aObject.ReadString(aName, aMember));
}

namespace {

// Maps the RFC 4648 alphabet to 0..63; any other character, whitespace and '=' inside the text
// included, gives -1 and so an error.
int Base64Digit(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c - u'A';
  if (c >= u'a' && c <= u'z') return c - u'a' + 26;
  if (c >= u'0' && c <= u'9') return c - u'0' + 52;
  if (c == u'+') return 62;
  if (c == u'/') return 63;
  return -1;
}

} // namespace

std::vector<double> OpenAIBase64Floats(std::u16string_view aText, std::u16string_view aWhere) {
  size_t lEnd = aText.size();
  int lPadding = 0;
  // At most two trailing '=' are stripped; a third stays in range and fails as a non-base64
  // character.
  while (lEnd > 0 && aText[lEnd - 1] == u'=' && lPadding < 2) {
    --lEnd;
    ++lPadding;
  }
  // With padding the whole text must be a multiple of 4 long ("AAA=" passes, "AA=" fails);
  // unpadded text goes on to the leftover check.
  if (lPadding > 0 && aText.size() % 4 != 0)
    throw EozkOpenAIValueError(Format(u"%s: the base64 text of %d characters is padded wrongly.",
                                      std::u16string(aWhere), static_cast<int64_t>(aText.size())));
  std::vector<uint8_t> lBytes;
  lBytes.reserve(lEnd * 3 / 4);
  uint32_t lBits = 0;
  int lCount = 0;
  for (size_t i = 0; i < lEnd; ++i) {
    const int d = Base64Digit(aText[i]);
    if (d < 0)
      throw EozkOpenAIValueError(Format(u"%s: character %d of the base64 text is not base64.",
                                        std::u16string(aWhere), static_cast<int64_t>(i + 1)));
    // Each character adds six bits; after four, the 24 bits are split into three bytes, highest
    // first, and the accumulator starts over.
    lBits = (lBits << 6) | static_cast<uint32_t>(d);
    if (++lCount == 4) {
      lBytes.push_back(static_cast<uint8_t>(lBits >> 16));
      lBytes.push_back(static_cast<uint8_t>(lBits >> 8));
      lBytes.push_back(static_cast<uint8_t>(lBits));
      lBits = 0;
      lCount = 0;
    }
  }
  if (lCount == 1)
    throw EozkOpenAIValueError(
        Format(u"%s: the base64 text ends in a lone character.", std::u16string(aWhere)));
  // Two leftover characters carry 12 bits and give one byte, dropping the low 4; three carry 18
  // bits and give two bytes, dropping the low 2.
  if (lCount == 2) lBytes.push_back(static_cast<uint8_t>(lBits >> 4));
  if (lCount == 3) {
    lBytes.push_back(static_cast<uint8_t>(lBits >> 10));
    lBytes.push_back(static_cast<uint8_t>(lBits >> 2));
  }
  // Example: 8 characters ending in "==" leave 6 digits, 3 bytes from the first group plus 1 from
  // the last two, so 4 bytes and one float; 7 bytes would raise here.
  if (lBytes.size() % 4 != 0)
    throw EozkOpenAIValueError(Format(u"%s: %d bytes are no whole number of 32-bit floats.",
                                      std::u16string(aWhere), static_cast<int64_t>(lBytes.size())));
  std::vector<double> lValues;
  lValues.reserve(lBytes.size() / 4);
  for (size_t i = 0; i < lBytes.size(); i += 4) {
    // Little-endian on the wire whatever the host's order.
    const uint32_t lWord = uint32_t{lBytes[i]} | uint32_t{lBytes[i + 1]} << 8 |
                           uint32_t{lBytes[i + 2]} << 16 | uint32_t{lBytes[i + 3]} << 24;
    float lFloat;
    static_assert(sizeof lFloat == sizeof lWord);
    std::memcpy(&lFloat, &lWord, sizeof lFloat);
    lValues.push_back(lFloat);
  }
  return lValues;
}

// --- Attributes ----------------------------------------------------------------------------------

const TozkOpenAIClass_Attributes::TEntry& TozkOpenAIClass_Attributes::At(int aIndex) const {
  // Name and Kind go through here, so a bad index raises instead of reading past the vector; on an
  // empty set the message reads "(0..-1)".
  if (aIndex < 0 || aIndex >= Count())
    throw EozkOpenAIValueError(
        Format(u"Attribute index %d is out of bounds (0..%d).", aIndex, Count() - 1));
  return FEntries[static_cast<size_t>(aIndex)];
}

const TozkOpenAIClass_Attributes::TEntry*
TozkOpenAIClass_Attributes::Find(std::u16string_view aName) const {
  for (const auto& lEntry : FEntries)
    if (lEntry.Name == aName) return &lEntry;
  return nullptr;
}

// A name already present returns its entry, so setting it again changes kind and value in place
// and keeps its position; a new name is appended, which gives the first-set order. Values of other
// kinds stay in the entry, but only Kind decides what is read and written.
TozkOpenAIClass_Attributes::TEntry& TozkOpenAIClass_Attributes::Slot(const std::u16string& aName) {
  for (auto& lEntry : FEntries)
    if (lEntry.Name == aName) return lEntry;
  TEntry& lEntry = FEntries.emplace_back();
  lEntry.Name = aName;
  return lEntry;
}

void TozkOpenAIClass_Attributes::SetText(const std::u16string& aName,
                                         const std::u16string& aValue) {
  TEntry& lEntry = Slot(aName);
  lEntry.Kind = oaakText;
  lEntry.Text = aValue;
}

void TozkOpenAIClass_Attributes::SetNumber(const std::u16string& aName, double aValue) {
  TEntry& lEntry = Slot(aName);
  lEntry.Kind = oaakNumber;
  lEntry.Number = aValue;
}

void TozkOpenAIClass_Attributes::SetBoolean(const std::u16string& aName, bool aValue) {
  TEntry& lEntry = Slot(aName);
  lEntry.Kind = oaakBoolean;
  lEntry.Boolean = aValue;
}

void TozkOpenAIClass_Attributes::Remove(const std::u16string& aName) {
  // Removes every entry of that name; an absent name changes nothing.
  std::erase_if(FEntries, [&](const TEntry& aEntry) { return aEntry.Name == aName; });
}

std::u16string TozkOpenAIClass_Attributes::Text(std::u16string_view aName) const {
  const TEntry* lEntry = Find(aName);
  // The kind must match: an attribute set as the text "1" gives 0 from Number.
  return lEntry && lEntry->Kind == oaakText ? lEntry->Text : std::u16string();
}

double TozkOpenAIClass_Attributes::Number(std::u16string_view aName) const {
  const TEntry* lEntry = Find(aName);
  return lEntry && lEntry->Kind == oaakNumber ? lEntry->Number : 0;
}

bool TozkOpenAIClass_Attributes::Boolean(std::u16string_view aName) const {
  const TEntry* lEntry = Find(aName);
  return lEntry && lEntry->Kind == oaakBoolean && lEntry->Boolean;
}

void TozkOpenAIClass_Attributes::DoReadJSON() {
  // Cleared first so a re-read replaces the set instead of adding to it; without a document the
  // set stays empty.
  FEntries.clear();
  const TozkJSON* lDoc = ReadDoc();
  if (!lDoc) return;
  for (const auto& lMember : lDoc->Members()) {
    TEntry lEntry;
    lEntry.Name = lMember->Name();
    switch (lMember->JSONType()) {
    case ozkJSONString:
      lEntry.Kind = oaakText;
      lEntry.Text = ReadString(lMember->Name());
      break;
    case ozkJSONNumber:
      lEntry.Kind = oaakNumber;
      lEntry.Number = ReadDouble(lMember->Name());
      break;
    case ozkJSONBoolean:
      lEntry.Kind = oaakBoolean;
      lEntry.Boolean = ReadBoolean(lMember->Name());
      break;
    default:
      continue;
    }
    FEntries.push_back(std::move(lEntry));
  }
}

void TozkOpenAIClass_Attributes::Write(TozkJSON& aDoc) const {
  for (const auto& lEntry : FEntries) {
    switch (lEntry.Kind) {
    case oaakText:
      WriteQuotedText(aDoc, lEntry.Name, lEntry.Text);
      break;
    case oaakNumber:
      aDoc.AddPair(lEntry.Name, lEntry.Number);
      break;
    case oaakBoolean:
      aDoc.AddPair(lEntry.Name, lEntry.Boolean);
      break;
    }
  }
}

void TozkOpenAIClass_Attributes::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Cleared so an attribute removed since the last write does not stay in this object's document.
  lDoc->Clear();
  Write(*lDoc);
}

void TozkOpenAIClass_Attributes::WriteTo(TozkJSON& aDoc, std::u16string_view aKey) const {
  // Writes into a new object member of another document, not this object's own; an empty set still
  // adds the member, with no pairs in it.
  Write(*aDoc.AddObject(aKey, u"")->JSONObject());
}
