// A small checker of request bodies against the request schemas of the service's API
// description (tests/openai/responses_request_schemas.json, made by extract_request_schemas.py).
//
// It knows the keywords those schemas use: $ref, type, enum, const, properties, required,
// additionalProperties, items, allOf, anyOf, oneOf, the length, count and range bounds and
// maxProperties. oneOf is taken as anyOf (several input-message shapes overlap and the
// discriminator picks among them); format, pattern and $recursiveRef are not checked. It is
// stricter than the schemas in one way: a member that an object schema does not declare is a
// fault when the schema says nothing about additional members, so a misspelt key is caught.
// The chat schemas (chat_request_schemas.json) add nullable: null is allowed beside the type.
#pragma once

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/ozkText.h"
#include "json/ozkJSON.h"

namespace ozktest {

// Reads the whole file as UTF-8 and keeps components.schemas. A missing file or a missing member
// leaves FSchemas null, so Loaded is false and Check reports that no schema exists.
class TSchemaChecker {
 public:
  explicit TSchemaChecker(const std::string& aPath) {
    std::ifstream lFile(aPath, std::ios::binary);
    std::stringstream lText;
    lText << lFile.rdbuf();
    FDoc.Read(UTF8ToUTF16(lText.str()));
    TozkObjectJSON* lComponents = FDoc.GetNode(u"components");
    TozkObjectJSON* lSchemas = lComponents ? lComponents->GetNode(u"schemas") : nullptr;
    FSchemas = lSchemas ? lSchemas->NestedJSON() : nullptr;
  }

  // Also false when the schemas object is present but empty.
  bool Loaded() const { return FSchemas && FSchemas->Count() > 0; }

  // Empty when aBody satisfies the schema named aSchema, else its faults, one per line.
  std::string Check(const std::u16string& aBody, std::u16string_view aSchema) const {
    TozkJSON lWrapped;
    // Wraps the body as a member so that whatever the body's top-level value is, Validate receives
    // a member node. For example, {"a":1} becomes {"body":{"a":1}}.
    lWrapped.Read(u"{\"body\":" + aBody + u"}");
    TozkObjectJSON* lBody = lWrapped.GetNode(u"body");
    const TozkJSON* lSchema = Named(aSchema);
    // A missing "body" member is taken to mean the body did not parse. This is checked before the
    // schema name is looked up.
    if (!lBody) return "body does not parse\n";
    if (!lSchema) return "no schema " + UTF16ToUTF8(aSchema) + "\n";
    std::vector<std::string> lFaults;
    // "$" is the root of every fault path, and unknown members are checked at the top level.
    Validate(*lBody, *lSchema, "$", lFaults, true);
    std::string lResult;
    for (const auto& lFault : lFaults) lResult += lFault + "\n";
    return lResult;
  }

 private:
  using TFaults = std::vector<std::string>;

  // Looks the name up directly under components.schemas; returns null when it is absent.
  const TozkJSON* Named(std::u16string_view aName) const {
    TozkObjectJSON* lNode = FSchemas ? FSchemas->GetNode(aName) : nullptr;
    return lNode ? lNode->NestedJSON() : nullptr;
  }
  static TozkObjectJSON* Key(const TozkJSON& aSchema, std::u16string_view aName) {
    return aSchema.GetNode(aName);
  }
  // Unescaped text of a stored value. It is also used on booleans, which are compared as "true"
  // and "false".
  static std::u16string Text(const TozkObjectJSON& aMember) {
    return JSONUnescape(aMember.StoredValue().TextView());
  }
  static const TozkJSON* Nested(const TozkObjectJSON* aMember) {
    return aMember ? aMember->NestedJSON() : nullptr;
  }
  // Only the part of $ref after its last '/' is used, so "#/components/schemas/Foo" resolves to
  // "Foo". With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole text is used.
  // Returns null for an unknown name.
  const TozkJSON* Resolve(const TozkJSON& aSchema) const {
    TozkObjectJSON* lRef = Key(aSchema, u"$ref");
    if (!lRef) return &aSchema;
    std::u16string lName = Text(*lRef);
    return Named(lName.substr(lName.rfind(u'/') + 1));
  }
  // std::stod on the stored text; it throws std::invalid_argument when the text is not a number.
  static double Number(const TozkObjectJSON& aMember) {
    return std::stod(UTF16ToUTF8(aMember.StoredValue().AsString()));
  }

  // An integer is a number whose text has no '.', 'e' or 'E', so "3" passes while "3.0" and "1e2"
  // fail. A type name not listed here gives false, which counts as a fault.
  static bool HasType(const TozkObjectJSON& aValue, std::u16string_view aType) {
    TozkJSONtype lKind = aValue.JSONType();
    if (aType == u"object") return lKind == ozkJSONObject;
    if (aType == u"array") return lKind == ozkJSONList;
    if (aType == u"string") return lKind == ozkJSONString;
    if (aType == u"boolean") return lKind == ozkJSONBoolean;
    if (aType == u"null") return lKind == ozkJSONNull;
    if (aType == u"number") return lKind == ozkJSONNumber;
    if (aType == u"integer") {
      if (lKind != ozkJSONNumber) return false;
      std::u16string lText = aValue.StoredValue().AsString();
      return lText.find_first_of(u".eE") == std::u16string::npos;
    }
    return false;
  }

  // Strings are compared unescaped and other values by their stored text, so the numbers 1 and 1.0
  // differ.
  static bool SameValue(const TozkObjectJSON& aValue, const TozkObjectJSON& aAllowed) {
    if (aValue.JSONType() != aAllowed.JSONType()) return false;
    if (aValue.JSONType() == ozkJSONString) return Text(aValue) == Text(aAllowed);
    return aValue.StoredValue().AsString() == aAllowed.StoredValue().AsString();
  }

  // The members an object schema declares, its allOf parts included.
  void Known(const TozkJSON& aSchema, std::set<std::u16string>& aNames) const {
    // The schema is resolved first, so a $ref to an object schema contributes that schema's
    // members; an unresolved $ref contributes none.
    const TozkJSON* lSchema = Resolve(aSchema);
    if (!lSchema) return;
    if (const TozkJSON* lProps = Nested(Key(*lSchema, u"properties")))
      for (const auto& lProp : lProps->Members()) aNames.insert(lProp->Name());
    if (const TozkJSON* lAll = Nested(Key(*lSchema, u"allOf")))
      for (const auto& lPart : lAll->Members())
        if (lPart->NestedJSON()) Known(*lPart->NestedJSON(), aNames);
  }

  // aCheckUnknown is false for the parts of an allOf: their union is checked once above them.
  void Validate(const TozkObjectJSON& aValue, const TozkJSON& aSchema, const std::string& aPath,
                TFaults& aFaults, bool aCheckUnknown) const {
    // null passes at once when the schema is nullable, before type or any other keyword is looked
    // at.
    if (aValue.JSONType() == ozkJSONNull)
      if (TozkObjectJSON* lNullable = Key(aSchema, u"nullable"))
        if (Text(*lNullable) == u"true") return;
    // The target of a $ref is validated, and then this schema's own keywords still apply. An
    // unresolved $ref is reported and ends the check of this value.
    if (TozkObjectJSON* lRef = Key(aSchema, u"$ref")) {
      const TozkJSON* lTarget = Resolve(aSchema);
      if (!lTarget) {
        aFaults.push_back(aPath + ": unresolved " + UTF16ToUTF8(Text(*lRef)));
        return;
      }
      Validate(aValue, *lTarget, aPath, aFaults, aCheckUnknown);
    }
    // A wrong type returns at once, so enum, bounds, members and items are never checked on a
    // value of the wrong type.
    if (TozkObjectJSON* lType = Key(aSchema, u"type"))
      if (!HasType(aValue, Text(*lType))) {
        aFaults.push_back(aPath + ": not of type " + UTF16ToUTF8(Text(*lType)));
        return;
      }
    if (const TozkJSON* lEnum = Nested(Key(aSchema, u"enum"))) {
      bool lFound = false;
      // A value is accepted when it matches any enumerated member.
      for (const auto& lAllowed : lEnum->Members()) lFound = lFound || SameValue(aValue, *lAllowed);
      if (!lFound) aFaults.push_back(aPath + ": not one of the enumerated values");
    }
    if (TozkObjectJSON* lConst = Key(aSchema, u"const"))
      if (!SameValue(aValue, *lConst)) aFaults.push_back(aPath + ": not the constant value");
    CheckBounds(aValue, aSchema, aPath, aFaults);
    // allOf parts are checked with aCheckUnknown false; CheckObject at this level checks the union
    // of their members.
    if (const TozkJSON* lAll = Nested(Key(aSchema, u"allOf")))
      for (const auto& lPart : lAll->Members())
        if (lPart->NestedJSON()) Validate(aValue, *lPart->NestedJSON(), aPath, aFaults, false);
    // anyOf and oneOf are handled alike: passing any one branch is enough.
    for (std::u16string_view lKey : {u"anyOf", u"oneOf"})
      if (const TozkJSON* lAny = Nested(Key(aSchema, lKey)))
        CheckAny(aValue, *lAny, aPath, aFaults);
    if (aValue.JSONType() == ozkJSONObject)
      CheckObject(aValue, aSchema, aPath, aFaults, aCheckUnknown);
    // Every element is checked against "items", with its index added to the path, such as
    // "$.tools[1]".
    if (aValue.JSONType() == ozkJSONList)
      if (const TozkJSON* lItems = Nested(Key(aSchema, u"items")))
        if (const TozkJSON* lValues = aValue.NestedJSON())
          for (int i = 0; i < lValues->Count(); ++i)
            Validate(*lValues->GetItem(i), *lItems, aPath + "[" + std::to_string(i) + "]", aFaults,
                     true);
  }

  // Returns with no fault as soon as any branch passes. Otherwise it adds one summary fault
  // followed by the closest branch's faults, each indented by two spaces.
  void CheckAny(const TozkObjectJSON& aValue, const TozkJSON& aBranches, const std::string& aPath,
                TFaults& aFaults) const {
    // The closest branch is the one of the value's own type and "type" member with the
    // fewest faults; a branch of another shape tells nothing about what went wrong.
    auto lScore = [&](const TFaults& aBranchFaults) {
      // Each fault counts 1. A type fault at the value itself or at its "type" member adds 1000
      // more, so a branch with one wrong type scores 1001 and loses to a branch of the right shape
      // with three faults, which scores 3.
      size_t lScore = aBranchFaults.size();
      for (const auto& lFault : aBranchFaults)
        if (lFault.rfind(aPath + ": not of type", 0) == 0 || lFault.rfind(aPath + ".type:", 0) == 0)
          lScore += 1000;
      return lScore;
    };
    TFaults lBest;
    size_t lBestScore = 0;
    for (const auto& lBranch : aBranches.Members()) {
      if (!lBranch->NestedJSON()) continue;
      TFaults lFaults;
      Validate(aValue, *lBranch->NestedJSON(), aPath, lFaults, true);
      if (lFaults.empty()) return;
      // The first branch scored is always kept; on a tie the earlier branch stays.
      if (lBest.empty() || lScore(lFaults) < lBestScore) {
        lBestScore = lScore(lFaults);
        lBest = lFaults;
      }
    }
    // The count covers every member of the list, including members skipped because they were not
    // schemas.
    aFaults.push_back(aPath + ": matches none of " + std::to_string(aBranches.Count()) +
                      " alternatives; the closest says:");
    for (const auto& lFault : lBest) aFaults.push_back("  " + lFault);
  }

  void CheckObject(const TozkObjectJSON& aValue, const TozkJSON& aSchema, const std::string& aPath,
                   TFaults& aFaults, bool aCheckUnknown) const {
    // Required names are reported even when the value has no member list at all.
    const TozkJSON* lMembers = aValue.NestedJSON();
    const TozkJSON* lProps = Nested(Key(aSchema, u"properties"));
    if (const TozkJSON* lRequired = Nested(Key(aSchema, u"required")))
      for (const auto& lName : lRequired->Members())
        if (!lMembers || !lMembers->GetNode(Text(*lName)))
          aFaults.push_back(aPath + ": lacks required " + UTF16ToUTF8(Text(*lName)));
    if (TozkObjectJSON* lMax = Key(aSchema, u"maxProperties"))
      if (lMembers && lMembers->Count() > Number(*lMax))
        aFaults.push_back(aPath + ": too many members");
    // With no member list, there are no members to check beyond required and maxProperties.
    if (!lMembers) return;
    TozkObjectJSON* lAdditional = Key(aSchema, u"additionalProperties");
    std::set<std::u16string> lKnown;
    Known(aSchema, lKnown);
    // A schema that declares no members anywhere, such as a free-form object, is not strict about
    // unknown names.
    bool lDeclares = !lKnown.empty();
    for (const auto& lMember : lMembers->Members()) {
      std::string lPath = aPath + "." + UTF16ToUTF8(lMember->Name());
      // A member the schema itself declares is validated against its property schema.
      if (const TozkJSON* lProp = lProps ? Nested(lProps->GetNode(lMember->Name())) : nullptr) {
        Validate(*lMember, *lProp, lPath, aFaults, true);
        continue;
      }
      if (lKnown.count(lMember->Name())) continue; // declared by an allOf part, checked there
      // additionalProperties given as a schema validates each undeclared member. false faults each
      // one, and true allows it. When it is absent, an undeclared member is a fault only where
      // aCheckUnknown is set, so an allOf part never flags a sibling part's members.
      if (lAdditional && lAdditional->JSONType() == ozkJSONObject) {
        Validate(*lMember, *lAdditional->NestedJSON(), lPath, aFaults, true);
      } else if (lAdditional && lAdditional->JSONType() == ozkJSONBoolean) {
        if (Text(*lAdditional) == u"false") aFaults.push_back(lPath + ": not allowed");
      } else if (aCheckUnknown && lDeclares) {
        aFaults.push_back(lPath + ": not a member the schema declares");
      }
    }
  }

  void CheckBounds(const TozkObjectJSON& aValue, const TozkJSON& aSchema, const std::string& aPath,
                   TFaults& aFaults) const {
    auto lBound = [&](std::u16string_view aKey) { return Key(aSchema, aKey); };
    if (aValue.JSONType() == ozkJSONString) {
      // A string's length is counted in UTF-16 code units of its unescaped text.
      double lLength = static_cast<double>(Text(aValue).size());
      if (lBound(u"minLength") && lLength < Number(*lBound(u"minLength")))
        aFaults.push_back(aPath + ": too short");
      if (lBound(u"maxLength") && lLength > Number(*lBound(u"maxLength")))
        aFaults.push_back(aPath + ": too long");
    }
    if (aValue.JSONType() == ozkJSONList) {
      double lCount = static_cast<double>(aValue.Count());
      if (lBound(u"minItems") && lCount < Number(*lBound(u"minItems")))
        aFaults.push_back(aPath + ": too few items");
      if (lBound(u"maxItems") && lCount > Number(*lBound(u"maxItems")))
        aFaults.push_back(aPath + ": too many items");
    }
    if (aValue.JSONType() == ozkJSONNumber) {
      double lNumber = Number(aValue);
      if (lBound(u"minimum") && lNumber < Number(*lBound(u"minimum")))
        aFaults.push_back(aPath + ": below the minimum");
      if (lBound(u"maximum") && lNumber > Number(*lBound(u"maximum")))
        aFaults.push_back(aPath + ": above the maximum");
    }
  }

  // Owns the parsed document; FSchemas points into it and stays null when the file lacks
  // components.schemas.
  TozkJSON FDoc;
  TozkJSON* FSchemas = nullptr;
};

} // namespace ozktest
