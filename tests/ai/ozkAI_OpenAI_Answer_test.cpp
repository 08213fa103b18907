// Answers as the user reads them: decoded text, file citations numbered per file with the files
// named, markers without a citation removed.
#include "ai/ozkAI_OpenAI_Answer.h"

#include <gtest/gtest.h>

#include "base/ozkText.h"

namespace {

// An assistants message with one text part; aAnnotations is the JSON of its annotations.
TozkOpenAIClass_Message Message(const std::u16string& aValueJSON,
                                const std::u16string& aAnnotations = u"[]") {
  // aValueJSON goes between the quotes of the JSON unescaped, so each case writes its value
  // already JSON-escaped, and the decoder is expected to undo those escapes.
  return TozkOpenAIClass_Message(
      u"{\"id\":\"msg_1\",\"object\":\"thread.message\",\"role\":\"assistant\",\"content\":[{"
      u"\"type\":\"text\",\"text\":{\"value\":\"" +
      aValueJSON + u"\",\"annotations\":" + aAnnotations + u"}}]}");
}

// Builds one file_citation annotation; aText goes into the JSON unescaped, which suits the marker
// and the plain file name used here.
std::u16string Citation(const std::u16string& aText, int aStart, int aEnd,
                        const std::u16string& aFileId) {
  return u"{\"type\":\"file_citation\",\"text\":\"" + aText + u"\",\"start_index\":" +
         IntToStr(aStart) + u",\"end_index\":" + IntToStr(aEnd) +
         u",\"file_citation\":{\"file_id\":\"" + aFileId + u"\"}}";
}

const std::u16string cMarker = u"\u30100:0\u2020source\u3011";

} // namespace

// Markers such as "【0:0†source】" reached the user raw, and \", \t, \u00e9 stayed escaped.
TEST(DecodeAnswer, CitationsAreNumberedPerFileAndTheTextDecoded) {
  const struct {
    const char* Name;
    std::u16string Value;
    // Indices count UTF-16 units: the marker is 12 long, so after "Open at nine. " (14 units) it
    // spans 14 to 26; three markers span 2–14, 17–29 and 32–44, and the third cites file-a again
    // and so reuses [1].
    std::u16string Annotations;
    std::u16string Text;
    std::u16string Footnotes;
  } lCases[] = {
      {"escapes decoded", u"Say \\\"caf\\u00e9\\\"\\tnow\\n\\\\ done", u"[]",
       u"Say \"caf\u00e9\"\tnow\n\\ done", u""},
      {"an assistants marker becomes [1]", u"Open at nine. " + cMarker,
       u"[" + Citation(cMarker, 14, 26, u"file-a") + u"]", u"Open at nine. [1]",
       u"[1] name of file-a\n"},
      {"two files, the first cited twice", u"A " + cMarker + u" B " + cMarker + u" C " + cMarker,
       u"[" + Citation(cMarker, 2, 14, u"file-a") + u"," + Citation(cMarker, 17, 29, u"file-b") +
           u"," + Citation(cMarker, 32, 44, u"file-a") + u"]",
       u"A [1] B [2] C [1]", u"[1] name of file-a\n[2] name of file-b\n"},
      {"a position, as Responses gives it, names its file", u"Open at nine.",
       u"[" + Citation(u"hours.txt", 13, 13, u"file-h") + u"]", u"Open at nine. [1]",
       u"[1] hours.txt\n"},
      {"a marker without a citation is removed", u"Open at nine. " + cMarker + u".", u"[]",
       u"Open at nine..", u""},
      {"brackets of the user's own stay", u"\u3010note\u3011 kept", u"[]", u"\u3010note\u3011 kept",
       u""},
      {"indices past the end are placed at the end", u"Short",
       u"[" + Citation(cMarker, 90, 99, u"file-a") + u"]", u"Short [1]", u"[1] name of file-a\n"},
  };
  for (const auto& c : lCases) {
    SCOPED_TRACE(c.Name);
    const TozkAI_OpenAI_Answer lAnswer =
        DecodeAnswer(Message(c.Value, c.Annotations),
                     [](const std::u16string& aFileId, const std::u16string& aHint) {
                       // Names by the hint when one is given, otherwise "name of " plus the id;
                       // the expectations show marker citations arrive with an empty hint and the
                       // zero-width one with "hours.txt".
                       return aHint.empty() ? u"name of " + aFileId : aHint;
                     });
    // Printed as UTF-8 so a failure shows readable text.
    EXPECT_EQ(lAnswer.Text, c.Text) << UTF16ToUTF8(lAnswer.Text);
    EXPECT_EQ(lAnswer.Footnotes(), c.Footnotes) << UTF16ToUTF8(lAnswer.Footnotes());
  }
}

TEST(DecodeAnswer, AMessageWithoutTextPartsDecodesItsContentText) {
  TozkOpenAIClass_Message lMessage;
  lMessage.SetContentText(u"x = 3\\n\\\"ok\\\"");
  EXPECT_EQ(DecodeAnswer(lMessage).Text, u"x = 3\n\"ok\"");
  // Without a namer a cited file is named by its id.
  const TozkAI_OpenAI_Answer lAnswer =
      DecodeAnswer(Message(u"See " + cMarker, u"[" + Citation(cMarker, 4, 16, u"file-z") + u"]"));
  // Without a namer the footnote carries the bare id.
  EXPECT_EQ(lAnswer.Footnotes(), u"[1] file-z\n");
}
