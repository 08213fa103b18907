// Values that the newer endpoint families share: 64-bit counts of bytes and times, the typed
// attributes of vector-store files (text, number or Boolean per name) and vectors of 32-bit
// floats sent as base64.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ozkException.h"
#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"

// The readers' integer conversion over the 64-bit range: absent, empty and "null" give 0,
// leading spaces and a sign are allowed, "$" or "0x" mean hexadecimal, text that is not a whole
// number gives its leading digits ("1.5" gives 1) and a value past the 64-bit range gives 0.
int64_t OpenAITextToInt64(std::u16string_view aText);
// The member aName of aObject's document (or of aMember's nested document) read as above.
int64_t OpenAIReadInt64(TozkOpenAIClass& aObject, std::u16string_view aName,
                        TozkObjectJSON* aMember = nullptr);

// Text that is not what a value of the API must be: says what and where.
class EozkOpenAIValueError : public Exception {
 public:
  using Exception::Exception;
};

// The bytes of aText as little-endian 32-bit floats. Raises EozkOpenAIValueError naming aWhere
// when aText is not base64 (RFC 4648 alphabet, padding optional) or its bytes are no whole
// number of floats.
std::vector<double> OpenAIBase64Floats(std::u16string_view aText, std::u16string_view aWhere);

enum TozkOpenAIAttributeKind { oaakText, oaakNumber, oaakBoolean };

// Attributes of a vector-store file: at most 16 names, each with a text, a number or a Boolean.
// Read from an object member and written back as one, in the order the names were first set.
// Text values are written as stored (escape free text with EscapeJSONString first) and read
// decoded, like every other text of the object model.
class TozkOpenAIClass_Attributes : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Attributes() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Attributes, TozkOpenAIClass)

  void SetText(const std::u16string& aName, const std::u16string& aValue);
  void SetNumber(const std::u16string& aName, double aValue);
  void SetBoolean(const std::u16string& aName, bool aValue);
  void Remove(const std::u16string& aName);
  void Clear() { FEntries.clear(); }

  int Count() const { return static_cast<int>(FEntries.size()); }
  const std::u16string& Name(int aIndex) const { return At(aIndex).Name; }
  TozkOpenAIAttributeKind Kind(int aIndex) const { return At(aIndex).Kind; }
  bool Has(std::u16string_view aName) const { return Find(aName) != nullptr; }
  // The value of aName; empty text, 0 or false when it is absent or of another kind.
  std::u16string Text(std::u16string_view aName) const;
  double Number(std::u16string_view aName) const;
  bool Boolean(std::u16string_view aName) const;

  // The object member aKey of aDoc holding every attribute.
  void WriteTo(TozkJSON& aDoc, std::u16string_view aKey) const;

 protected:
  // Members of another kind (objects, lists, null) are not attributes and are skipped.
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  struct TEntry {
    std::u16string Name;
    TozkOpenAIAttributeKind Kind = oaakText;
    std::u16string Text;
    double Number = 0;
    bool Boolean = false;
  };
  const TEntry& At(int aIndex) const;
  const TEntry* Find(std::u16string_view aName) const;
  TEntry& Slot(const std::u16string& aName);
  void Write(TozkJSON& aDoc) const;

  std::vector<TEntry> FEntries;
};
