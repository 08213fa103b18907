// An answer as the user should read it, whichever API gave it: the message's text decoded (the
// object model keeps JSON escapes in ContentText), file citations shown as numbered references
// "[1]", "[2]" in the text, and the cited files named in footnotes. The window and the terminal
// front-end show answers through this, so both show the same thing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "openai/ozkHTTP_API_OpenAI.h"

struct TozkAI_OpenAI_Citation {
  int Number = 0;
  std::u16string FileId;
  std::u16string FileName;
};

struct TozkAI_OpenAI_Answer {
  // Decoded, with LF line breaks as the service wrote them.
  std::u16string Text;
  // One per cited file, numbered from 1 in the order of first citation.
  std::vector<TozkAI_OpenAI_Citation> Citations;

  // "[n] FILENAME" for each cited file, each line followed by LF; empty without citations.
  std::u16string Footnotes() const;
};

// The file name of a cited file: aHint is what the citation itself says (a file name, or the
// marker text), the rest is up to the caller (the component asks the service, once per file).
using TozkAI_OpenAI_FileNameOf =
    std::function<std::u16string(const std::u16string& aFileId, const std::u16string& aHint)>;

// The text parts of aMessage one after the other, decoded. Each file citation becomes "[n]":
// a citation that spans a marker of the text ("【0:0†source】") replaces it, one at a position
// (as Responses gives them) is inserted there. Markers left without a citation are removed.
// aFileNameOf names the cited files; without it a citation is named by its file id.
TozkAI_OpenAI_Answer DecodeAnswer(const TozkOpenAIClass_Message& aMessage,
                                  const TozkAI_OpenAI_FileNameOf& aFileNameOf = nullptr);

// JSON escapes of aText decoded; text that is not a valid JSON string body is kept as it is.
std::u16string DecodeJSONText(const std::u16string& aText);
