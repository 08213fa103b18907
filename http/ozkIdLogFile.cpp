/*
 * Logs a connection's traffic as text records. Send and Receive turn each block into one character
 * per byte and mask credential header values and every secret learned so far. LogBlock then hands
 * the result to the sent or received record writer. TIdLogFile appends those records to a file
 * stream, one byte per character, and rotates files by size before a record would overflow the
 * current one. TozkIdLogFileBase serialises the writes with a recursive lock and can add a hex
 * dump of each masked block. FSecrets and the two stream maskers are shared by both directions and
 * guarded by FMaskLock, and Connect resets the maskers.
 */
#include "http/ozkIdLogFile.h"

#include <cerrno>
#include <cstdio>
#include <unistd.h>

#include "base/ozkFileUtils.h"
#include "base/ozkText.h"
#include "base/ozkTime.h"
#include "net/ozkIdException.h"

namespace {

const char16_t kCRLF[] = u"\r\n";

bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t';
}

// One line of a sent block with the secret of a credential header masked.
std::u16string MaskLine(std::u16string_view ALine) {
  const size_t colon = ALine.find(u':');
  // Lines without a colon, empty lines and continuation lines starting with a blank pass through
  // unchanged.
  if (colon == std::u16string_view::npos || ALine.empty() || IsBlank(ALine[0]))
    return std::u16string(ALine);
  if (!TozkHTTPSecrets::IsCredentialHeader(ALine.substr(0, colon))) return std::u16string(ALine);

  // The value is trimmed of blanks on both sides, and an all-blank value is left as is: in
  // "Authorization:  Bearer abc " the value runs from 'B' to 'c'.
  size_t valueStart = colon + 1;
  while (valueStart < ALine.size() && IsBlank(ALine[valueStart])) ++valueStart;
  size_t valueEnd = ALine.size();
  while (valueEnd > valueStart && IsBlank(ALine[valueEnd - 1])) --valueEnd;
  if (valueStart >= valueEnd) return std::u16string(ALine);

  // "Scheme credentials": the scheme word stays, the credentials are the secret.
  size_t secretStart = valueStart;
  size_t blank = valueStart;
  while (blank < valueEnd && !IsBlank(ALine[blank])) ++blank;
  // A blank inside the value marks the first word as the scheme, and the secret starts at the next
  // non-blank; a one-word value is masked whole. In "Bearer abc" the secret starts at 'a'.
  if (blank < valueEnd) {
    secretStart = blank;
    while (secretStart < valueEnd && IsBlank(ALine[secretStart])) ++secretStart;
  }
  const std::u16string_view secretText = ALine.substr(secretStart, valueEnd - secretStart);
  // Blanks after valueEnd are kept after the mask.
  return std::u16string(ALine.substr(0, secretStart)) + TozkHTTPSecrets::MaskOf(secretText) +
         std::u16string(ALine.substr(valueEnd));
}

// Gives two uppercase hex digits per byte, high nibble first, so byte 0x3C gives "3C".
std::u16string HexText(const TIdBytes& ABytes) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string r;
  r.reserve(ABytes.size() * 2);
  for (uint8_t b : ABytes) {
    r.push_back(kHex[b >> 4]);
    r.push_back(kHex[b & 15]);
  }
  return r;
}

} // namespace

std::u16string MaskSecretHeaderValues(std::u16string_view AText) {
  std::u16string out;
  out.reserve(AText.size());
  size_t i = 0;
  // The <= lets an empty text still pass one empty line through MaskLine. CR and LF each count as
  // a separator, so CR LF yields an empty line between them, which MaskLine returns unchanged.
  while (i <= AText.size()) {
    const size_t eol = AText.find_first_of(u"\r\n", i);
    const size_t lineEnd = eol == std::u16string_view::npos ? AText.size() : eol;
    out += MaskLine(AText.substr(i, lineEnd - i));
    if (lineEnd >= AText.size()) break;
    // The separator itself is copied, so the output keeps the input's line ends exactly.
    out.push_back(AText[lineEnd]);
    i = lineEnd + 1;
  }
  return out;
}

// --- TIdLogBase --------------------------------------------------------------------------------

TIdLogBase::TIdLogBase(TComponent* AOwner)
    : TIdConnectionIntercept(AOwner), FSentMasker(FSecrets), FReceivedMasker(FSecrets) {}

// Subclasses close what they opened in their own destructors; here only the flag goes.
TIdLogBase::~TIdLogBase() {
  FActive = false;
}

void TIdLogBase::SetActive(bool AValue) {
  // Outside loading and designing, a change opens or closes the log; the flag is stored in every
  // case so that Loaded can act on it later.
  if ((ComponentState() & (csLoading | csDesigning)) == 0 && AValue != FActive) {
    if (AValue)
      Open();
    else
      Close();
  }
  FActive = AValue;
}

void TIdLogBase::Loaded() {
  // Opens only when a stored Active flag is true and the component is not being designed.
  if (FActive && (ComponentState() & csDesigning) == 0) Open();
}

void TIdLogBase::Open() {}

void TIdLogBase::Close() {}

std::u16string TIdLogBase::DateTimeText() {
  const TLocalDateTime n = LocalNow();
  return Format(u"%04d-%02d-%02d %02d:%02d:%02d", n.Year, n.Month, n.Day, n.Hour, n.Minute,
                n.Second);
}

std::u16string TIdLogBase::TimeStamp() const {
  return FLogTime ? DateTimeText() : std::u16string();
}

std::u16string TIdLogBase::ReplaceLineEnds(std::u16string_view AText) {
  std::u16string r;
  r.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const char16_t c = AText[i];
    // A CR followed by LF counts as one line end and skips the LF: "a\r\nb\rc" becomes
    // "a<EOL>b<CR>c".
    if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') {
      r += u"<EOL>";
      ++i;
    } else if (c == u'\r') {
      r += u"<CR>";
    } else if (c == u'\n') {
      r += u"<LF>";
    } else {
      r.push_back(c);
    }
  }
  return r;
}

std::u16string TIdLogBase::MaskedBlock(const TIdBytes& ABuffer, bool ASent) {
  // Runs under FMaskLock because sent and received blocks arrive on different threads and share
  // FSecrets.
  std::u16string text = BytesToRawText(ABuffer);
  std::lock_guard<std::mutex> guard(FMaskLock);
  if (ASent) {
    // The request head names the secrets before any answer can echo them.
    FSecrets.AddFromHeaders(text);
    text = MaskSecretHeaderValues(text);
  }
  // Each direction has its own stream masker, so a secret split over consecutive blocks of one
  // direction is still masked.
  return (ASent ? FSentMasker : FReceivedMasker).Mask(text);
}

std::u16string TIdLogBase::MaskText(std::u16string_view AText) {
  std::lock_guard<std::mutex> guard(FMaskLock);
  // Masks header values first, then every known secret; the stream maskers are not used, so caller
  // text leaves the block state untouched.
  return FSecrets.Mask(MaskSecretHeaderValues(AText));
}

void TIdLogBase::AddSecrets(const TozkHTTPSecrets& ASecrets) {
  std::lock_guard<std::mutex> guard(FMaskLock);
  for (const std::u16string& s : ASecrets.Values()) FSecrets.Add(s);
}

void TIdLogBase::LogBlock(bool ASent, const std::u16string& AMasked) {
  // Without LogTime the time stamp is empty, giving records such as "Recv : ...".
  const std::u16string text = FReplaceCRLF ? ReplaceLineEnds(AMasked) : AMasked;
  if (ASent)
    LogSentBlock(TimeStamp(), text);
  else
    LogReceivedBlock(TimeStamp(), text);
}

void TIdLogBase::Connect(TComponent* AConnection) {
  TIdConnectionIntercept::Connect(AConnection);
  FDisconnectLogged = false;
  {
    // A block split across two connections is no block.
    std::lock_guard<std::mutex> guard(FMaskLock);
    FSentMasker.Reset();
    FReceivedMasker.Reset();
  }
  if (FActive) LogStatusLine(u"Connected.");
}

void TIdLogBase::Disconnect() {
  TIdConnectionIntercept::Disconnect();
  // A handler closes again when it is destroyed after a disconnect or a failed open; one
  // connection end gets one record.
  if (FActive && !FDisconnectLogged) {
    LogStatusLine(u"Disconnected.");
    FDisconnectLogged = true;
  }
}

void TIdLogBase::Receive(TIdBytes& VBuffer) {
  TIdConnectionIntercept::Receive(VBuffer);
  // The record shows VBuffer as the base Receive left it.
  if (FActive) LogBlock(false, MaskedBlock(VBuffer, false));
}

void TIdLogBase::Send(TIdBytes& VBuffer) {
  // Logged before the base Send, so the record shows the buffer as this intercept got it.
  if (FActive) LogBlock(true, MaskedBlock(VBuffer, true));
  TIdConnectionIntercept::Send(VBuffer);
}

// --- TIdLogFile --------------------------------------------------------------------------------

TIdLogFile::TIdLogFile(TComponent* AOwner) : TIdLogBase(AOwner) {}

TIdLogFile::~TIdLogFile() {
  FFileStream.reset();
  FActive = false;
}

void TIdLogFile::SetFilename(const std::u16string& AValue) {
  // Refusing the change while open keeps the stream and FFilename naming the same file.
  if (FFileStream) throw EIdException(u"Unable to set Filename while log file is open.");
  FFilename = AValue;
}

void TIdLogFile::Open() {
  if (IsDesigning()) return;
  // The traffic holds request heads: a new log file is private to its owner.
  FFileStream = std::make_unique<TIdAppendFileStream>(FFilename, FileRights);
}

void TIdLogFile::Close() {
  FFileStream.reset();
}

void TIdLogFile::LogText(const std::u16string& AText) {
  if (!FFileStream || AText.empty()) return;
  // Characters above 255 become '?', and the others become their low byte, matching the
  // one-character-per-byte text of the masking step.
  std::string bytes(AText.size(), '?');
  for (size_t i = 0; i < AText.size(); ++i)
    if (AText[i] <= 0xFF) bytes[i] = static_cast<char>(AText[i]);
  if (FMaxFileSize > 0) {
    const int64_t used = FFileStream->Position();
    // The used > 0 check keeps an empty file from rotating, so an oversized record lands alone in
    // a fresh file. With MaxFileSize 1000, position 950 and a 100-byte record, 1050 > 1000
    // rotates. If Rotate fails, the write goes to the current stream.
    if (used > 0 && used + static_cast<int64_t>(bytes.size()) > FMaxFileSize) Rotate();
  }
  FFileStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::u16string TIdLogFile::RotatedFileName(const std::u16string& AFilename, int AIndex) {
  // An index of 0 or below yields the name itself.
  if (AIndex <= 0) return AFilename;
  const std::u16string ext = ExtractFileExt(AFilename);
  const std::u16string number = u"." + IntToStr(AIndex);
  if (ext.empty()) return AFilename + number;
  // The number goes before the extension: "log.txt" with index 2 gives "log.2.txt".
  return AFilename.substr(0, AFilename.size() - ext.size()) + number + ext;
}

bool TIdLogFile::Rotate() {
  auto path = [this](int AIndex) { return UTF16ToUTF8(RotatedFileName(FFilename, AIndex)); };
  // Oldest first, so no file is overwritten before it moved on. A missing one is a gap that
  // closes by itself (Filename itself is missing when an earlier rotation renamed it but could
  // not create the new one: the file in use then moves on with the others).
  if (FMaxFiles == 1) {
    // With one file kept, the full file is deleted and then opened anew; a failing unlink stops
    // the rotation.
    if (::unlink(path(0).c_str()) != 0) return false;
  } else {
    for (int k = FMaxFiles - 1; k >= 1; --k) {
      // With MaxFiles 3, name.1 moves to name.2, then name moves to name.1, and the rename
      // replaces the old name.2. A missing source (ENOENT) is skipped.
      if (::rename(path(k - 1).c_str(), path(k).c_str()) != 0 && errno != ENOENT) return false;
    }
  }
  // The open file keeps its lock under its new name until the new one holds the name's.
  try {
    // The new stream is built before the old one is replaced, so a failure leaves FFileStream on
    // the renamed file and LogText writes there.
    auto next = std::make_unique<TIdAppendFileStream>(FFilename, FileRights);
    FFileStream = std::move(next);
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

void TIdLogFile::LogStatusLine(const std::u16string& AText) {
  LogText(u"Stat " + AText + kCRLF);
}

void TIdLogFile::LogReceivedBlock(const std::u16string& ATimeStamp, const std::u16string& AText) {
  LogText(u"Recv " + ATimeStamp + u": " + AText + kCRLF);
}

void TIdLogFile::LogSentBlock(const std::u16string& ATimeStamp, const std::u16string& AText) {
  LogText(u"Sent " + ATimeStamp + u": " + AText + kCRLF);
}

void TIdLogFile::LogFormatted(std::u16string_view AFormat,
                              std::initializer_list<TFormatArg> AArgs) {
  // Turning the log on opens the file unless the component is loading or being designed.
  if (!FActive) SetActive(true);
  std::u16string text = FormatArgs(AFormat, AArgs);
  if (FReplaceCRLF) text = ReplaceLineEnds(text);
  LogText((FLogTime ? DateTimeText() + u" " : std::u16string()) + text + kCRLF);
}

// --- TozkIdLogFileBase -------------------------------------------------------------------------

TozkIdLogFileBase::TozkIdLogFileBase(TComponent* AOwner) : TIdLogFile(AOwner) {}

TozkIdLogFileBase::~TozkIdLogFileBase() = default;

void TozkIdLogFileBase::LogBlock(bool ASent, const std::u16string& AMasked) {
  // The raw dump shows the block as masked, never the bytes themselves. A received block's hex
  // record precedes its normal record, a sent block's follows it.
  auto hex = [&] {
    // Each character keeps only its low byte.
    TIdBytes bytes(AMasked.size());
    for (size_t i = 0; i < AMasked.size(); ++i) bytes[i] = static_cast<uint8_t>(AMasked[i]);
    return HexText(bytes);
  };
  // The recursive lock lets nested calls reach the overridden LogText, LogStatusLine and
  // LogSentBlock and take FLock again on the same thread.
  std::lock_guard<std::recursive_mutex> lock(FLock);
  // Hex records always carry the local time, whatever LogTime says.
  if (FRaw && !ASent) LogReceivedBlock(DateTimeText(), u"[ozkHexRCV]" + hex());
  TIdLogFile::LogBlock(ASent, AMasked);
  if (FRaw && ASent) LogSentBlock(DateTimeText(), u"[ozkHexSND]" + hex());
}

void TozkIdLogFileBase::LogText(const std::u16string& AText) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TIdLogFile::LogText(AText);
}

void TozkIdLogFileBase::LogStatusLine(const std::u16string& AText) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TIdLogFile::LogStatusLine(AText);
}

void TozkIdLogFileBase::LogSentBlock(const std::u16string& ATimeStamp,
                                     const std::u16string& AText) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  TIdLogFile::LogSentBlock(ATimeStamp, AText);
}

void TozkIdLogFileBase::LogSendString(const std::u16string& AText) {
  // Writes "Sent <time>: text" through LogSentBlock, while the decoded variant builds the same
  // line itself and calls LogText.
  LogSentBlock(DateTimeText(), MaskText(AText));
}

void TozkIdLogFileBase::LogSendDecodedString(const std::u16string& AText) {
  LogText(u"Sent " + DateTimeText() + u": " + MaskText(AText) + kCRLF);
}

void TozkIdLogFileBase::LogRecvString(const std::u16string& AText) {
  // Mirrors LogSendString for received text, through the "Recv" record writer.
  LogReceivedBlock(DateTimeText(), MaskText(AText));
}

void TozkIdLogFileBase::LogRecvDecodedString(const std::u16string& AText) {
  LogText(u"Recv " + DateTimeText() + u": " + MaskText(AText) + kCRLF);
}
