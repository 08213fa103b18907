// Decoding an answer for display: the text parts, their file citations as numbered references,
// and the cited files' names.
#include "ai/ozkAI_OpenAI_Answer.h"

#include <algorithm>

#include "base/ozkText.h"
#include "json/ozkJSON.h"

namespace {

constexpr char16_t cMarkerOpen = u'\u3010';   // 【
constexpr char16_t cMarkerClose = u'\u3011';  // 】
constexpr char16_t cMarkerDagger = u'\u2020'; // †
// A marker is short ("【0:0†source】", "【4:2†manual.txt】"); a longer bracketed span is the
// user's text, not a marker.
constexpr size_t cMaxMarkerLength = 64;

bool IsMarker(std::u16string_view aText) {
  return aText.size() >= 3 && aText.size() <= cMaxMarkerLength && aText.front() == cMarkerOpen &&
         aText.back() == cMarkerClose && aText.find(cMarkerDagger) != std::u16string_view::npos;
}

// aText without the citation markers that no citation replaced, and without the space before
// each one.
std::u16string WithoutMarkers(const std::u16string& aText) {
  std::u16string lText;
  lText.reserve(aText.size());
  for (size_t i = 0; i < aText.size(); ++i) {
    if (aText[i] == cMarkerOpen) {
      const size_t lClose = aText.find(cMarkerClose, i);
      if (lClose != std::u16string::npos &&
          IsMarker(std::u16string_view(aText).substr(i, lClose - i + 1))) {
        if (!lText.empty() && lText.back() == u' ') lText.pop_back();
        i = lClose;
        continue;
      }
    }
    lText += aText[i];
  }
  return lText;
}

struct TPlacedCitation {
  size_t Start;
  size_t End; // Start when the citation marks a position
  std::u16string FileId;
  std::u16string Hint;
};

class TCitationNumbers {
 public:
  explicit TCitationNumbers(std::vector<TozkAI_OpenAI_Citation>& aList) : FList(aList) {}
  // The number of aFileId, given on its first citation.
  int NumberOf(const std::u16string& aFileId, const std::u16string& aHint) {
    for (const TozkAI_OpenAI_Citation& lCitation : FList)
      if (lCitation.FileId == aFileId) return lCitation.Number;
    TozkAI_OpenAI_Citation lNew;
    lNew.Number = static_cast<int>(FList.size()) + 1;
    lNew.FileId = aFileId;
    lNew.FileName = aHint; // named by the caller afterwards
    FList.push_back(std::move(lNew));
    return FList.back().Number;
  }

 private:
  std::vector<TozkAI_OpenAI_Citation>& FList;
};

// One text part with its citations in place.
std::u16string PartText(const TozkOpenAIClass_MessageContent_Text& aPart,
                        TCitationNumbers& aNumbers) {
  const std::u16string& lValue = aPart.Value();
  std::vector<TPlacedCitation> lPlaced;
  for (const auto& lNote : aPart.Annotations()) {
    auto* lCitation = dynamic_cast<const TozkOpenAIClass_Annotation_FileCitation*>(lNote.get());
    if (!lCitation) continue;
    const size_t lStart =
        std::min(static_cast<size_t>(std::max(lCitation->StartIndex(), 0)), lValue.size());
    size_t lEnd = std::min(static_cast<size_t>(std::max(lCitation->EndIndex(), 0)), lValue.size());
    // A span is replaced only when it holds the marker the citation names; anything else is a
    // position, and the citation's text may name the file.
    const bool lSpan =
        lEnd > lStart && lValue.compare(lStart, lEnd - lStart, lCitation->Text()) == 0;
    if (!lSpan) lEnd = lStart;
    const bool lNamesFile = !lSpan && !IsMarker(lCitation->Text());
    lPlaced.push_back(
        {lStart, lEnd, lCitation->FileId(), lNamesFile ? lCitation->Text() : std::u16string()});
  }
  std::stable_sort(
      lPlaced.begin(), lPlaced.end(),
      [](const TPlacedCitation& a, const TPlacedCitation& b) { return a.Start < b.Start; });

  std::u16string lText;
  size_t lAt = 0;
  for (const TPlacedCitation& lCitation : lPlaced) {
    const size_t lStart = std::max(lCitation.Start, lAt);
    lText.append(lValue, lAt, lStart - lAt);
    if (!lText.empty() && lText.back() != u' ' && lText.back() != u'\n') lText += u' ';
    lText += u"[" + IntToStr(aNumbers.NumberOf(lCitation.FileId, lCitation.Hint)) + u"]";
    lAt = std::max(lCitation.End, lStart);
  }
  lText.append(lValue, lAt, std::u16string::npos);
  return WithoutMarkers(lText);
}

} // namespace

std::u16string DecodeJSONText(const std::u16string& aText) {
  try {
    return JSONUnescape(aText);
  } catch (const EozkJSONError&) {
    return aText;
  }
}

std::u16string TozkAI_OpenAI_Answer::Footnotes() const {
  std::u16string lLines;
  for (const TozkAI_OpenAI_Citation& lCitation : Citations)
    lLines += u"[" + IntToStr(lCitation.Number) + u"] " + lCitation.FileName + u"\n";
  return lLines;
}

TozkAI_OpenAI_Answer DecodeAnswer(const TozkOpenAIClass_Message& aMessage,
                                  const TozkAI_OpenAI_FileNameOf& aFileNameOf) {
  TozkAI_OpenAI_Answer lAnswer;
  TCitationNumbers lNumbers(lAnswer.Citations);
  bool lHasTextPart = false;
  for (const auto& lPart : aMessage.Content()) {
    auto* lText = dynamic_cast<const TozkOpenAIClass_MessageContent_Text*>(lPart.get());
    if (!lText) continue;
    lHasTextPart = true;
    lAnswer.Text += PartText(*lText, lNumbers);
  }
  if (!lHasTextPart) lAnswer.Text = WithoutMarkers(DecodeJSONText(aMessage.ContentText()));
  for (TozkAI_OpenAI_Citation& lCitation : lAnswer.Citations) {
    if (aFileNameOf)
      lCitation.FileName = aFileNameOf(lCitation.FileId, lCitation.FileName);
    else if (lCitation.FileName.empty())
      lCitation.FileName = lCitation.FileId;
  }
  return lAnswer;
}
