// Local files attached to a user message: checked before anything is sent (readable, an image
// recognised by its first bytes, an image within the size the service takes), and read as
// base64 data URLs for the APIs that carry them inline.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/ozkException.h"

// A file that cannot be attached; the message names the file and says why.
class EozkAI_OpenAI_Attachment : public Exception {
 public:
  using Exception::Exception;
};

// The largest image the service takes (20 MiB).
inline constexpr uintmax_t cMaxAttachedImageBytes = uintmax_t{20} * 1024 * 1024;
// The largest other file read into a request as inline data (Chat Completions); a larger one
// is refused rather than held whole in memory.
inline constexpr uintmax_t cMaxInlineFileBytes = uintmax_t{32} * 1024 * 1024;

// One attached file. Path, FileName, MediaType, Image and Size come from InspectAttachments;
// a backend fills DataURL or FileId as its request carries the file.
struct TozkAI_OpenAI_Attachment {
  std::u16string Path;
  // The last part of the path, as the service is told the file's name.
  std::u16string FileName;
  // "image/png", "image/jpeg", "image/gif", "image/webp" for images; for other files by their
  // extension ("application/pdf", "text/plain", ...), else "application/octet-stream".
  std::u16string MediaType;
  bool Image = false;
  uintmax_t Size = 0;
  // "data:MEDIATYPE;base64,..." when sent inline.
  std::u16string DataURL;
  // The id of the uploaded copy when sent by id.
  std::u16string FileId;
};

// Checks every path in order and describes each file; raises EozkAI_OpenAI_Attachment for the
// first that cannot be read, that has an image's extension but not an image's content, or
// that is an image over cMaxAttachedImageBytes. Reads only the first bytes of each file.
std::vector<TozkAI_OpenAI_Attachment> InspectAttachments(const std::vector<std::u16string>& aPaths);

// The file's content as a base64 data URL of its MediaType. Raises EozkAI_OpenAI_Attachment
// when the file cannot be read (any more) or is larger than aLimit bytes.
std::u16string ReadAttachmentDataURL(const TozkAI_OpenAI_Attachment& aAttachment, uintmax_t aLimit);
