// A strict JSON syntax check, and the "response_format" object of the answer format.
#include "ai/ozkAI_OpenAI_AnswerFormat.h"

#include "base/ozkText.h"

namespace {

// Recursive descent over the text with one cursor, FAt, that every method moves forward. Each
// method returns false on the first error, and FProblem keeps the message of the first Fail only.
class TSyntaxCheck {
 public:
  explicit TSyntaxCheck(std::u16string_view aText) : FText(aText) {}

  // The top value starts at depth 1; blanks are allowed before and after it. Any character left
  // after that value is reported, so "1 2" fails at character 3.
  std::u16string Problem() {
    Blanks();
    if (!Value(1)) return FProblem;
    Blanks();
    if (FAt < FText.size()) return Unexpected(u"after the JSON value");
    return std::u16string();
  }

 private:
  static constexpr int cMaxDepth = 512;

  // Callers return its false straight up, so the message recorded here is the one Problem returns;
  // later calls cannot overwrite it.
  bool Fail(std::u16string aWhat) {
    if (FProblem.empty()) FProblem = std::move(aWhat);
    return false;
  }
  std::u16string Where() const {
    // FAt is 0-based; the message counts from 1.
    return u" at character " + IntToStr(static_cast<int64_t>(FAt + 1));
  }
  std::u16string Unexpected(const char16_t* aContext = u"") {
    // At the end of the text there is no character to show, so no context or position is added.
    if (FAt >= FText.size()) return u"unexpected end of the text";
    std::u16string lWhat = u"unexpected '" + std::u16string(1, FText[FAt]) + u"'";
    if (*aContext) lWhat += std::u16string(u" ") + aContext;
    return lWhat + Where();
  }
  bool Expect(const char16_t* aContext) { return Fail(Unexpected(aContext)); }

  void Blanks() {
    while (FAt < FText.size() && (FText[FAt] == u' ' || FText[FAt] == u'\t' ||
                                  FText[FAt] == u'\n' || FText[FAt] == u'\r'))
      ++FAt;
  }
  bool Peek(char16_t c) const { return FAt < FText.size() && FText[FAt] == c; }
  bool Digit() const { return FAt < FText.size() && FText[FAt] >= u'0' && FText[FAt] <= u'9'; }

  bool Value(int aDepth) {
    // Each object or array adds one level, so this bounds the recursion as well: a text of 513
    // nested "[" is refused here before any further call.
    if (aDepth > cMaxDepth) return Fail(u"nesting deeper than 512" + Where());
    if (FAt >= FText.size()) return Fail(Unexpected());
    switch (FText[FAt]) {
    case u'{':
      return Object(aDepth);
    case u'[':
      return Array(aDepth);
    case u'"':
      return String();
    case u't':
      return Word(u"true");
    case u'f':
      return Word(u"false");
    case u'n':
      return Word(u"null");
    // Any other character, letters included, goes to Number, which reports it as unexpected when
    // it is not a minus sign or digit.
    default:
      return Number();
    }
  }

  bool Word(std::u16string_view aWord) {
    // substr stops at the end of the text, so a cut-off word such as "tru" compares unequal and is
    // reported.
    if (FText.substr(FAt, aWord.size()) != aWord) return Expect(u"");
    FAt += aWord.size();
    return true;
  }

  bool Number() {
    if (Peek(u'-')) ++FAt;
    // A leading zero takes no further digits: in "01" the number ends after "0", and the "1" is
    // then reported by the caller, for example as after the JSON value.
    if (Peek(u'0')) {
      ++FAt;
    } else if (Digit()) {
      while (Digit()) ++FAt;
    } else {
      return Expect(u"");
    }
    if (Peek(u'.')) {
      ++FAt;
      // A fraction needs at least one digit, so "1." fails here.
      if (!Digit()) return Expect(u"in a number");
      while (Digit()) ++FAt;
    }
    if (Peek(u'e') || Peek(u'E')) {
      ++FAt;
      if (Peek(u'+') || Peek(u'-')) ++FAt;
      // The exponent sign is optional but a digit must follow: "1e" and "1e+" fail.
      if (!Digit()) return Expect(u"in a number");
      while (Digit()) ++FAt;
    }
    return true;
  }

  bool String() {
    // Only called when the cursor is on a quote.
    ++FAt; // the opening quote
    while (FAt < FText.size()) {
      const char16_t c = FText[FAt];
      if (c == u'"') {
        ++FAt;
        return true;
      }
      // Raw characters below 0x20, tab and line feed included, are refused inside a string; they
      // must be escaped.
      if (c < 0x20) return Fail(u"a control character in a string" + Where());
      if (c == u'\\') {
        ++FAt;
        // A backslash at the very end breaks out of the loop and is reported as a string without
        // its closing quote.
        if (FAt >= FText.size()) break;
        const char16_t e = FText[FAt];
        if (e == u'u') {
          // The loop leaves FAt on the fourth hex digit; the step below the branch moves past it.
          for (int i = 0; i < 4; ++i) {
            ++FAt;
            if (FAt >= FText.size()) return Fail(u"unexpected end of the text");
            const char16_t h = FText[FAt];
            const bool lHex =
                (h >= u'0' && h <= u'9') || (h >= u'a' && h <= u'f') || (h >= u'A' && h <= u'F');
            if (!lHex) return Expect(u"in a \\u escape");
          }
        } else if (std::u16string_view(u"\"\\/bfnrt").find(e) == std::u16string_view::npos) {
          return Expect(u"after a backslash");
        }
      }
      ++FAt;
    }
    return Fail(u"a string without its closing quote");
  }

  bool Object(int aDepth) {
    ++FAt;
    Blanks();
    if (Peek(u'}')) {
      ++FAt;
      return true;
    }
    for (;;) {
      Blanks();
      // Also where a trailing comma ends up: in {"a":1,} the '}' is reported as unexpected where a
      // member name belongs.
      if (!Peek(u'"')) return Expect(u"where a member name belongs");
      if (!String()) return false;
      Blanks();
      if (!Peek(u':')) return Expect(u"where ':' belongs");
      ++FAt;
      Blanks();
      if (!Value(aDepth + 1)) return false;
      Blanks();
      if (Peek(u'}')) {
        ++FAt;
        return true;
      }
      if (!Peek(u',')) return Expect(u"where ',' or '}' belongs");
      ++FAt;
    }
  }

  bool Array(int aDepth) {
    ++FAt;
    Blanks();
    if (Peek(u']')) {
      ++FAt;
      return true;
    }
    for (;;) {
      Blanks();
      // The element's own errors are already recorded by Value, so only false is passed up.
      if (!Value(aDepth + 1)) return false;
      Blanks();
      if (Peek(u']')) {
        ++FAt;
        return true;
      }
      if (!Peek(u',')) return Expect(u"where ',' or ']' belongs");
      ++FAt;
    }
  }

  std::u16string_view FText;
  size_t FAt = 0;
  std::u16string FProblem;
};

} // namespace

std::u16string JSONSyntaxProblem(std::u16string_view aText) {
  return TSyntaxCheck(aText).Problem();
}

// aName and aSchema are put into the text as they are, without escaping or checking.
std::u16string ResponseFormatJSON(TozkAI_OpenAI_AnswerFormat aFormat, const std::u16string& aName,
                                  const std::u16string& aSchema) {
  switch (aFormat) {
  case oaafJSONObject:
    return u"{\"type\":\"json_object\"}";
  case oaafJSONSchema:
    return u"{\"type\":\"json_schema\",\"json_schema\":{\"name\":\"" + aName + u"\",\"schema\":" +
           aSchema + u",\"strict\":true}}";
  case oaafText:
    break;
  }
  return std::u16string();
}
