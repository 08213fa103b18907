// Attached files: what they are, by their first bytes, and their content as data URLs.
#include "ai/ozkAI_OpenAI_Attachments.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "base/ozkFileUtils.h"
#include "base/ozkText.h"
#include "http/ozkIdGlobalProtocols.h"

namespace {

// An image type by its signature: PNG, JPEG, GIF (87a and 89a) and WebP (RIFF....WEBP).
std::u16string ImageTypeOf(std::string_view aHead) {
  // The PNG signature is eight bytes; the read head holds twelve, so each check here fits in it.
  if (aHead.starts_with("\x89PNG\r\n\x1a\n")) return u"image/png";
  if (aHead.starts_with("\xFF\xD8\xFF")) return u"image/jpeg";
  if (aHead.starts_with("GIF87a") || aHead.starts_with("GIF89a")) return u"image/gif";
  // WebP needs all twelve bytes: "RIFF", four bytes of size, then "WEBP" at offset 8.
  if (aHead.size() >= 12 && aHead.starts_with("RIFF") && aHead.substr(8, 4) == "WEBP")
    return u"image/webp";
  return std::u16string();
}

// Only ASCII letters are lowered, which covers every extension compared against below.
std::u16string LowerExtension(const std::u16string& aPath) {
  std::u16string lExtension = ExtractFileExt(aPath);
  for (char16_t& c : lExtension)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return lExtension;
}

bool HasImageExtension(const std::u16string& aPath) {
  const std::u16string lExtension = LowerExtension(aPath);
  for (const char16_t* lImage : {u".png", u".jpg", u".jpeg", u".gif", u".webp"})
    if (lExtension == lImage) return true;
  return false;
}

// Chosen by extension alone; content plays no part for non-images.
std::u16string FileTypeOf(const std::u16string& aPath) {
  static constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 8> cTypes{{
      {u".pdf", u"application/pdf"},
      {u".txt", u"text/plain"},
      {u".md", u"text/markdown"},
      {u".csv", u"text/csv"},
      {u".json", u"application/json"},
      {u".html", u"text/html"},
      {u".xml", u"application/xml"},
      {u".docx", u"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
  }};
  const std::u16string lExtension = LowerExtension(aPath);
  for (const auto& [lKnown, lType] : cTypes)
    if (lExtension == lKnown) return std::u16string(lType);
  return u"application/octet-stream";
}

[[noreturn]] void Refuse(const std::u16string& aPath, const std::u16string& aWhy) {
  throw EozkAI_OpenAI_Attachment(u"cannot attach \"" + aPath + u"\": " + aWhy);
}

// Whole MiB rounded down: 20971520 bytes give "20 MiB", 33554431 give "31 MiB".
std::u16string MiB(uintmax_t aBytes) {
  return IntToStr(static_cast<int64_t>(aBytes / (uintmax_t{1024} * 1024))) + u" MiB";
}

} // namespace

// Stops at the first path that is refused and throws, so the caller gets either a description of
// every path or none.
std::vector<TozkAI_OpenAI_Attachment>
InspectAttachments(const std::vector<std::u16string>& aPaths) {
  std::vector<TozkAI_OpenAI_Attachment> lList;
  lList.reserve(aPaths.size());
  for (const std::u16string& lPath : aPaths) {
    const std::string lNative = UTF16ToUTF8(lPath);
    std::error_code lError;
    // Errors of this check are ignored: a missing path is not a directory and fails at the open
    // just below instead.
    if (std::filesystem::is_directory(lNative, lError)) Refuse(lPath, u"it is a directory");
    std::ifstream lFile(lNative, std::ios::binary);
    if (!lFile) Refuse(lPath, u"the file cannot be read");
    const uintmax_t lSize = std::filesystem::file_size(lNative, lError);
    if (lError) Refuse(lPath, u"its size cannot be read");
    // Twelve bytes cover the longest signature that ImageTypeOf checks, the WebP one.
    std::array<char, 12> lHead{};
    lFile.read(lHead.data(), lHead.size());
    // A file shorter than twelve bytes gives a shorter view; an empty file gives an empty view and
    // is never taken as an image.
    const std::string_view lRead(lHead.data(), static_cast<size_t>(lFile.gcount()));

    TozkAI_OpenAI_Attachment lAttachment;
    lAttachment.Path = lPath;
    lAttachment.FileName = ExtractFileName(lPath);
    lAttachment.Size = lSize;
    lAttachment.MediaType = ImageTypeOf(lRead);
    lAttachment.Image = !lAttachment.MediaType.empty();
    // Only this direction is refused: a file with image content under another extension is still
    // taken as an image.
    if (!lAttachment.Image && HasImageExtension(lPath))
      Refuse(lPath, u"it is named as an image but is not a PNG, JPEG, GIF or WebP image");
    // The size limit holds only for images; other files are checked against a limit when they are
    // read.
    if (lAttachment.Image && lSize > cMaxAttachedImageBytes)
      Refuse(lPath, u"the image is larger than " + MiB(cMaxAttachedImageBytes) + u" (" +
                        IntToStr(static_cast<int64_t>(lSize)) + u" bytes)");
    if (!lAttachment.Image) lAttachment.MediaType = FileTypeOf(lPath);
    lList.push_back(std::move(lAttachment));
  }
  return lList;
}

std::u16string ReadAttachmentDataURL(const TozkAI_OpenAI_Attachment& aAttachment,
                                     uintmax_t aLimit) {
  // Size and limit are checked again here, since the file may have changed after
  // InspectAttachments described it.
  const std::string lNative = UTF16ToUTF8(aAttachment.Path);
  std::error_code lError;
  const uintmax_t lSize = std::filesystem::file_size(lNative, lError);
  if (lError) Refuse(aAttachment.Path, u"the file cannot be read");
  if (lSize > aLimit)
    Refuse(aAttachment.Path, u"the file is larger than " + MiB(aLimit) + u" (" +
                                 IntToStr(static_cast<int64_t>(lSize)) + u" bytes)");
  std::ifstream lFile(lNative, std::ios::binary);
  if (!lFile) Refuse(aAttachment.Path, u"the file cannot be read");
  // One byte more than the size asks for: a file that changed meanwhile is refused, not read
  // in part or whole.
  TIdBytes lBytes(static_cast<size_t>(lSize) + 1);
  lFile.read(reinterpret_cast<char*>(lBytes.data()), static_cast<std::streamsize>(lBytes.size()));
  // On an unchanged file the extra byte makes the read reach end of file, which sets failbit but
  // not badbit, so only a real read error is refused here.
  if (lFile.bad()) Refuse(aAttachment.Path, u"reading the file failed");
  lBytes.resize(static_cast<size_t>(lFile.gcount()));
  // Fewer bytes than the size, or the extra byte read, both mean the file changed after its size
  // was taken.
  if (lBytes.size() != lSize) Refuse(aAttachment.Path, u"the file changed while it was read");
  // Encodes the whole file at once.
  return u"data:" + aAttachment.MediaType + u";base64," + EncodeBase64Text(lBytes);
}
