/*
 * Builds a multipart/form-data request body a piece at a time as it is read, so no part's data is
 * collected in full before output. Read walks the fields in order. StartField puts each part's
 * header in FInternalBuffer; for a text value it also adds the already-encoded data and line end.
 * For a stream value, Read then copies the data through FInputStream and adds FTrailer. That
 * stream is either the field's own stream, capped at FRawRemaining bytes, or a base64 or
 * quoted-printable encoder that works on 64 KiB source blocks. The closing delimiter follows the
 * last field. Size sums each field's FieldSize, which also records the raw stream size that
 * StartField later copies, and Seek restarts with ResetReading and moves forward with Skip.
 */
#include "http/ozkIdMultipartFormData.h"

#include <algorithm>
#include <cstring>

#include "base/ozkFileUtils.h"
#include "base/ozkFormat.h"
#include "base/ozkText.h"
#include "http/ozkIdGlobalProtocols.h"

namespace {

const char16_t kUnsupportedObjectType[] =
    u"Unsupported object type. You can assign only one of the following types or their "
    u"descendants: TStrings, TStream.";
const uint8_t kCRLF[] = {'\r', '\n'};
const char kHex[] = "0123456789ABCDEF";

[[noreturn]] void UnsupportedOperation() {
  throw EStreamError(u"Unsupported operation.");
}

// A read-only stream that encodes another stream while it is read, holding only one block.
class TEncoderStream : public TStream {
 public:
  // The source is read from wherever it stands, in 64 KiB blocks; only Seek to the beginning
  // rewinds it.
  explicit TEncoderStream(TStream& ASource) : FSource(ASource), FIn(size_t{64} * 1024) {}

  // Encoded bytes are handed out from FOut; when FOut is used up, the next source block is read
  // and encoded into it. The result falls short of aCount only once the source is exhausted and
  // FOut is empty.
  int64_t Read(void* aBuffer, int64_t aCount) override {
    auto* out = static_cast<uint8_t*>(aBuffer);
    int64_t total = 0;
    while (total < aCount) {
      if (FOutPos < FOut.size()) {
        const size_t k =
            std::min<size_t>(FOut.size() - FOutPos, static_cast<size_t>(aCount - total));
        std::memcpy(out + total, FOut.data() + FOutPos, k);
        FOutPos += k;
        total += static_cast<int64_t>(k);
        continue;
      }
      if (FDone) break;
      FOut.clear();
      FOutPos = 0;
      const int64_t n = FSource.Read(FIn.data(), static_cast<int64_t>(FIn.size()));
      // A read of zero or less counts as the end of the source: Encode still runs once, with no
      // data and aLast set, so bytes it was holding back are flushed.
      if (n <= 0) FDone = true;
      Encode(FIn.data(), n > 0 ? static_cast<size_t>(n) : 0, FDone);
    }
    FProduced += total;
    return total;
  }
  int64_t Write(const void*, int64_t) override { UnsupportedOperation(); }
  // Only two forms are handled: offset 0 from the current position reports the encoded bytes
  // produced so far, and offset 0 from the beginning rewinds the source to its start and clears
  // all encoder state.
  int64_t Seek(int64_t aOffset, TSeekOrigin aOrigin) override {
    if (aOffset == 0 && aOrigin == TSeekOrigin::soCurrent) return FProduced;
    if (aOffset == 0 && aOrigin == TSeekOrigin::soBeginning) {
      FSource.Seek(0, TSeekOrigin::soBeginning);
      FOut.clear();
      FOutPos = 0;
      FDone = false;
      FProduced = 0;
      ResetState();
      return 0;
    }
    UnsupportedOperation();
  }

  // Number of bytes the source encodes to, counted by encoding it once from its start.
  int64_t CountAll() {
    Seek(0, TSeekOrigin::soBeginning);
    std::vector<uint8_t> sink(size_t{64} * 1024);
    int64_t total = 0, n;
    while ((n = Read(sink.data(), static_cast<int64_t>(sink.size()))) > 0) total += n;
    return total;
  }

 protected:
  // Appends the encoding of the next source block to FOut; aLast marks the end of the source.
  virtual void Encode(const uint8_t* aData, size_t aCount, bool aLast) = 0;
  virtual void ResetState() = 0;

  std::vector<uint8_t> FOut;

 private:
  TStream& FSource;
  std::vector<uint8_t> FIn;
  // Index of the next FOut byte not yet handed to the reader.
  size_t FOutPos = 0;
  bool FDone = false;
  int64_t FProduced = 0;
};

// Base64 in lines of 76 characters (57 source bytes) separated by CR LF, no line end after the
// last line.
class TBase64EncoderStream : public TEncoderStream {
 public:
  using TEncoderStream::TEncoderStream;
  static constexpr size_t kLineBytes = 57;

  // Every line but the last holds 57 bytes, a multiple of 3, so the padded characters of all lines
  // add up to (aCount + 2) / 3 * 4. For 100 bytes: 2 lines, 102 / 3 * 4 = 136 characters, plus one
  // CR LF, gives 138.
  static int64_t EncodedLength(int64_t aCount) {
    if (aCount <= 0) return 0;
    const int64_t lineBytes = static_cast<int64_t>(kLineBytes);
    const int64_t lines = (aCount + lineBytes - 1) / lineBytes;
    return (aCount + 2) / 3 * 4 + 2 * (lines - 1);
  }

 protected:
  // A 64 KiB block is not a multiple of 57 (65536 = 57 * 1149 + 43), so the 43 left over wait in
  // FPending and the next block first completes that line with 14 bytes. This keeps every line but
  // the last at exactly 57 bytes, as EncodedLength assumes.
  void Encode(const uint8_t* aData, size_t aCount, bool aLast) override {
    size_t i = 0;
    if (!FPending.empty()) {
      const size_t take = std::min(kLineBytes - FPending.size(), aCount);
      FPending.insert(FPending.end(), aData, aData + take);
      i = take;
      if (FPending.size() == kLineBytes) {
        EmitLine(FPending.data(), kLineBytes);
        FPending.clear();
      }
    }
    for (; i + kLineBytes <= aCount; i += kLineBytes) EmitLine(aData + i, kLineBytes);
    FPending.insert(FPending.end(), aData + i, aData + aCount);
    if (aLast && !FPending.empty()) {
      EmitLine(FPending.data(), FPending.size());
      FPending.clear();
    }
  }
  void ResetState() override {
    FPending.clear();
    FFirstLine = true;
  }

 private:
  // CR LF goes before every line except the first, so the output never ends with a line break;
  // space is reserved for the padded length of aCount bytes.
  void EmitLine(const uint8_t* aData, size_t aCount) {
    if (!FFirstLine) FOut.insert(FOut.end(), kCRLF, kCRLF + 2);
    FFirstLine = false;
    const size_t at = FOut.size();
    FOut.resize(at + (aCount + 2) / 3 * 4);
    Base64Encode(aData, aCount, FOut.data() + at);
  }

  std::vector<uint8_t> FPending;
  bool FFirstLine = true;
};

// Quoted-printable: source lines end at CR LF and each ends with CR LF in the output, the last
// one included (so an empty source gives one CR LF); "!".."~" except "=" are copied, a "." that
// starts an output line (or follows more than 69 characters of it) is encoded, a space or tab
// is copied unless it ends the line, every other byte is "=XX". A soft line break "=" CR LF
// follows as soon as an output line holds more than 69 characters and the source line goes on.
class TQuotedPrintableEncoderStream : public TEncoderStream {
 public:
  using TEncoderStream::TEncoderStream;

 protected:
  // Each byte is held in FHeld until the next one is known, because pairing CR with LF and
  // deciding whether a space or tab ends a line both depend on the following byte. The held byte
  // carries over from one block to the next.
  void Encode(const uint8_t* aData, size_t aCount, bool aLast) override {
    for (size_t i = 0; i < aCount; ++i) {
      if (FHeld < 0) {
        FHeld = aData[i];
        continue;
      }
      const bool consumed = Process(static_cast<uint8_t>(FHeld), aData[i]);
      FHeld = consumed ? -1 : aData[i];
    }
    if (aLast) {
      // At the end, the held byte is processed with no successor, so a final space or tab becomes
      // "=20" or "=09"; the closing CR LF is added in every case.
      if (FHeld >= 0) Process(static_cast<uint8_t>(FHeld), -1);
      FHeld = -1;
      FOut.insert(FOut.end(), kCRLF, kCRLF + 2);
    }
  }
  void ResetState() override {
    FHeld = -1;
    FLineLength = 0;
  }

 private:
  // Encodes b given the byte after it (-1 at the end); true when that byte was used too.
  bool Process(uint8_t b, int aNext) {
    // Only CR directly followed by LF is a line break; a lone CR or LF is written as "=0D" or
    // "=0A".
    if (b == '\r' && aNext == '\n') {
      FOut.insert(FOut.end(), kCRLF, kCRLF + 2);
      FLineLength = 0;
      return true;
    }
    bool literal;
    // For "a b", the space is followed by 'b' and copied; in "a " followed by CR LF, it is
    // followed by CR and becomes "=20".
    if (b >= '!' && b <= '~' && b != '=')
      literal = !(b == '.' && (FLineLength == 0 || FLineLength > 69));
    else if (b == ' ' || b == '\t')
      literal = aNext >= 0 && aNext != '\r';
    else
      literal = false;
    if (literal) {
      FOut.push_back(b);
      FLineLength += 1;
    } else {
      FOut.push_back('=');
      FOut.push_back(static_cast<uint8_t>(kHex[b >> 4]));
      FOut.push_back(static_cast<uint8_t>(kHex[b & 15]));
      FLineLength += 3;
    }
    // The check runs after each byte, so an output line reaches at most 72 characters before its
    // "="; no soft break is added when the source line ends there.
    if (FLineLength > 69 && aNext >= 0 && aNext != '\r') {
      FOut.push_back('=');
      FOut.insert(FOut.end(), kCRLF, kCRLF + 2);
      FLineLength = 0;
    }
    return false;
  }

  // -1 means no byte is held; otherwise it holds the byte value 0..255.
  int FHeld = -1;
  int FLineLength = 0;
};

// Drains the encoder from the source's current position to its end.
TIdBytes EncodeBytes(TEncoderStream& AEncoder) {
  TIdBytes r;
  uint8_t buf[4096];
  int64_t n;
  while ((n = AEncoder.Read(buf, sizeof buf)) > 0) r.insert(r.end(), buf, buf + n);
  return r;
}

// Header text goes out as UTF-8; names outside printable ASCII were already turned into encoded
// words by EncodeName.
TIdBytes ToBytes(std::u16string_view AText) {
  const std::string utf8 = UTF16ToUTF8(AText);
  return TIdBytes(utf8.begin(), utf8.end());
}

void Append(TIdBytes& ADest, const TIdBytes& ASource) {
  ADest.insert(ADest.end(), ASource.begin(), ASource.end());
}

} // namespace

// --- TIdFormDataField --------------------------------------------------------------------------

TIdFormDataField::TIdFormDataField(TIdFormDataFields* ACollection) : FCollection(ACollection) {}

TIdFormDataField::~TIdFormDataField() = default;

// Switching to a text value also drops a recorded raw size, so FieldSize measures afresh.
void TIdFormDataField::SetFieldValue(const std::u16string& AValue) {
  FAnnouncedStreamSize = -1;
  FFieldStream = nullptr;
  FOwnedFieldStream.reset();
  FFieldValue = AValue;
}

void TIdFormDataField::SetFieldStream(TStream* AValue) {
  // Passing the stream the field already owns keeps it owned; any other pointer frees the owned
  // stream first.
  if (AValue != FOwnedFieldStream.get()) FOwnedFieldStream.reset();
  FAnnouncedStreamSize = -1;
  FFieldStream = AValue;
  FFieldValue.clear();
}

void TIdFormDataField::SetOwnedFieldStream(std::unique_ptr<TStream> AValue) {
  FAnnouncedStreamSize = -1;
  FFieldStream = AValue.get();
  FOwnedFieldStream = std::move(AValue);
  FFieldValue.clear();
}

// Case and surrounding spaces are ignored. Any other value, including "binary" and the empty
// string, sends the data unencoded.
TIdFormDataField::TDataKind TIdFormDataField::DataKind() const {
  const std::u16string t = LowerCase(Trim(FContentTransfer));
  if (t == u"quoted-printable") return TDataKind::QuotedPrintable;
  if (t == u"base64") return TDataKind::Base64;
  return TDataKind::Raw;
}

// "7bit" picks the 8-bit text encoding. Empty transfer and empty charset give UTF-8, and every
// other case looks up FCharset.
TIdBytes TIdFormDataField::TextBytes() const {
  const std::u16string t = LowerCase(Trim(FContentTransfer));
  IIdTextEncodingPtr enc;
  if (t == u"7bit")
    enc = TextEncodingOfKind(tek8Bit);
  else if (t.empty() && FCharset.empty())
    enc = TextEncodingOfKind(tekUTF8); // a form field's text without a charset is UTF-8 (RFC 7578)
  else
    enc = TextEncodingOfCharset(FCharset);
  return TextToBytes(FFieldValue, enc);
}

// One character outside printable ASCII, or a quote or backslash, makes the whole name an RFC 2047
// encoded word in FHeaderCharSet with FHeaderEncoding; otherwise the name is used as it is.
std::u16string TIdFormDataField::EncodeName(const std::u16string& AName) const {
  // A quote, a backslash or a line break cannot stand as such inside the quoted name either.
  for (char16_t c : AName)
    if (c < 32 || c > 126 || c == u'"' || c == u'\\')
      return EncodeHeaderWords(AName, FHeaderCharSet, FHeaderEncoding);
  return AName;
}

TIdBytes TIdFormDataField::FormatHeader() const {
  // A field with no collection, or a collection with no parent stream, gets an empty boundary in
  // its delimiter line.
  const std::u16string boundary = FCollection && FCollection->MultipartFormDataStream()
                                      ? FCollection->MultipartFormDataStream()->Boundary()
                                      : std::u16string();
  std::u16string h = u"--" + boundary + u"\r\n";
  h += u"Content-Disposition: form-data; name=\"" + EncodeName(FFieldName) + u"\"";
  if (!FFileName.empty()) h += u"; filename=\"" + EncodeName(FFileName) + u"\"";
  h += u"\r\n";
  if (!FContentType.empty()) {
    h += u"Content-Type: " + FContentType;
    if (!FCharset.empty()) h += u"; charset=\"" + FCharset + u"\"";
    h += u"\r\n";
  }
  if (!FContentTransfer.empty()) h += u"Content-Transfer-Encoding: " + FContentTransfer + u"\r\n";
  h += u"\r\n";
  return ToBytes(h);
}

// The total has to equal what StartField and Read emit for this field. Raw and base64 data are
// followed by a 2-byte CR LF trailer; quoted-printable gets none because its output already ends
// with CR LF.
int64_t TIdFormDataField::FieldSize() {
  const int64_t header = static_cast<int64_t>(FormatHeader().size());
  const TDataKind kind = DataKind();
  if (FFieldStream) {
    if (kind == TDataKind::Raw) {
      // StartField copies exactly this many bytes, so bytes added to the stream after Size was
      // taken do not change the body's length.
      FAnnouncedStreamSize = FFieldStream->Size();
      return header + FAnnouncedStreamSize + 2;
    }
    if (kind == TDataKind::Base64)
      return header + TBase64EncoderStream::EncodedLength(FFieldStream->Size()) + 2;
    // Quoted-printable length depends on the content, so the stream is encoded in full just to
    // count it, and its position is put back afterwards.
    const int64_t saved = FFieldStream->Position();
    TQuotedPrintableEncoderStream counter(*FFieldStream);
    const int64_t length = counter.CountAll();
    FFieldStream->Seek(saved, TSeekOrigin::soBeginning);
    return header + length;
  }
  const TIdBytes bytes = TextBytes();
  if (kind == TDataKind::Raw) return header + static_cast<int64_t>(bytes.size()) + 2;
  if (kind == TDataKind::Base64)
    return header + TBase64EncoderStream::EncodedLength(static_cast<int64_t>(bytes.size())) + 2;
  // CountAll rewinds this stream, so its position after Write needs no reset here.
  TMemoryStream source;
  source.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  TQuotedPrintableEncoderStream counter(source);
  return header + counter.CountAll();
}

// --- TIdFormDataFields -------------------------------------------------------------------------

TIdFormDataFields::TIdFormDataFields(TIdMultiPartFormDataStream* AMPStream)
    : FParentStream(AMPStream) {}

TIdFormDataFields::~TIdFormDataFields() = default;

// The new field points back at this collection, which is how FormatHeader reaches the boundary.
TIdFormDataField& TIdFormDataFields::Add() {
  FItems.push_back(std::make_unique<TIdFormDataField>(this));
  return *FItems.back();
}

// An index out of range is ignored.
void TIdFormDataFields::Delete(int AIndex) {
  if (AIndex >= 0 && AIndex < Count()) FItems.erase(FItems.begin() + AIndex);
}

// --- TIdMultiPartFormDataStream ----------------------------------------------------------------

std::u16string TIdMultiPartFormDataStream::GenerateUniqueBoundary(const TLocalDateTime& ATime) {
  // Eight dashes then 15 digits: two each for month, day, two-digit year, hour, minute and second,
  // then three for milliseconds, 23 characters in all.
  return u"--------" + Format(u"%02d%02d%02d%02d%02d%02d%03d", ATime.Month, ATime.Day,
                              ATime.Year % 100, ATime.Hour, ATime.Minute, ATime.Second,
                              ATime.Millisecond);
}

// FBoundary is declared before FRequestContentType, so it is already built when the content type
// uses it.
TIdMultiPartFormDataStream::TIdMultiPartFormDataStream()
    : FBoundary(GenerateUniqueBoundary(LocalNow())),
      FRequestContentType(u"multipart/form-data; boundary=" + FBoundary),
      FFields(std::make_unique<TIdFormDataFields>(this)) {}

TIdMultiPartFormDataStream::~TIdMultiPartFormDataStream() {
  // Drop the encoder (it refers to a field's stream) before the fields go.
  FOwnedInputStream.reset();
  FInputStream = nullptr;
}

int64_t TIdMultiPartFormDataStream::Write(const void*, int64_t) {
  UnsupportedOperation();
}

void TIdMultiPartFormDataStream::SetSize(int64_t) {
  UnsupportedOperation();
}

// The encoder is freed before the field's stream is rewound, and the rewind lets a later FieldSize
// or read find the stream at its start. FRawRemaining goes to 0 so Skip cannot take the raw-seek
// path.
void TIdMultiPartFormDataStream::CloseInputStream() {
  FOwnedInputStream.reset();
  if (FFieldSource) FFieldSource->Seek(0, TSeekOrigin::soBeginning);
  FFieldSource = nullptr;
  FInputStream = nullptr;
  FFreeInputStream = false;
  FRawRemaining = 0;
}

// The next Read starts again at the first field's header, with the position back at 0.
void TIdMultiPartFormDataStream::ResetReading() {
  CloseInputStream();
  FInitialized = false;
  FFinished = false;
  FCurrentItem = 0;
  FInternalBuffer.clear();
  FBufferPos = 0;
  FPosition = 0;
}

void TIdMultiPartFormDataStream::Clear() {
  ResetReading();
  FFields->Clear();
}

// For a stream value, the buffer holds only the header; Read moves FCurrentItem on once the stream
// ends. A text value's whole part, data and line end included, goes into the buffer, and the item
// is advanced at once.
void TIdMultiPartFormDataStream::StartField(TIdFormDataField& AField) {
  FInternalBuffer = AField.FormatHeader();
  FBufferPos = 0;
  const auto kind = AField.DataKind();
  if (TStream* src = AField.FieldStream()) {
    // The stream is read from its start whatever its position, matching FieldSize, which measures
    // the whole stream.
    src->Seek(0, TSeekOrigin::soBeginning);
    FFieldSource = src;
    if (kind == TIdFormDataField::TDataKind::Raw) {
      // Copied straight into the reader's buffer, bounded by the size the body announced.
      FInputStream = src;
      FFreeInputStream = false;
      // -1 means FieldSize has not measured this stream since its value was last set, so its
      // current size is used instead.
      FRawRemaining = AField.FAnnouncedStreamSize >= 0 ? AField.FAnnouncedStreamSize : src->Size();
      FTrailer.assign(kCRLF, kCRLF + 2);
    } else {
      if (kind == TIdFormDataField::TDataKind::Base64) {
        FOwnedInputStream = std::make_unique<TBase64EncoderStream>(*src);
        FTrailer.assign(kCRLF, kCRLF + 2);
      } else {
        FOwnedInputStream = std::make_unique<TQuotedPrintableEncoderStream>(*src);
        FTrailer.clear(); // quoted-printable output ends with its own CR LF
      }
      FInputStream = FOwnedInputStream.get();
      FFreeInputStream = true;
      // -1 means no cap: an encoder is read until it reports its end.
      FRawRemaining = -1;
    }
    return;
  }
  // Text values are small: their data joins the header in the buffer.
  const TIdBytes bytes = AField.TextBytes();
  if (kind == TIdFormDataField::TDataKind::Raw) {
    Append(FInternalBuffer, bytes);
    FInternalBuffer.insert(FInternalBuffer.end(), kCRLF, kCRLF + 2);
  } else {
    TMemoryStream source;
    source.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    source.SetPosition(0);
    if (kind == TIdFormDataField::TDataKind::Base64) {
      TBase64EncoderStream encoder(source);
      Append(FInternalBuffer, EncodeBytes(encoder));
      FInternalBuffer.insert(FInternalBuffer.end(), kCRLF, kCRLF + 2);
    } else {
      TQuotedPrintableEncoderStream encoder(source);
      Append(FInternalBuffer, EncodeBytes(encoder));
    }
  }
  ++FCurrentItem;
}

// Each pass takes the first available step: bytes left in the buffer, then the current input
// stream, then the next field, then the closing delimiter once, and after that nothing.
int64_t TIdMultiPartFormDataStream::Read(void* aBuffer, int64_t aCount) {
  if (!FInitialized) {
    ResetReading();
    FInitialized = true;
  }
  auto* out = static_cast<uint8_t*>(aBuffer);
  int64_t total = 0;
  while (total < aCount) {
    if (FBufferPos < FInternalBuffer.size()) {
      const size_t k = std::min<size_t>(FInternalBuffer.size() - FBufferPos,
                                        static_cast<size_t>(aCount - total));
      std::memcpy(out + total, FInternalBuffer.data() + FBufferPos, k);
      FBufferPos += k;
      total += static_cast<int64_t>(k);
      continue;
    }
    if (FInputStream) {
      int64_t want = aCount - total;
      // When the cap reaches 0, want is 0 and no read is made, so bytes beyond the announced size
      // are left out.
      if (FRawRemaining >= 0) want = std::min(want, FRawRemaining);
      const int64_t n = want > 0 ? FInputStream->Read(out + total, want) : 0;
      if (n > 0) {
        total += n;
        if (FRawRemaining >= 0) FRawRemaining -= n;
        continue;
      }
      // A file that shrank under us would make the body shorter than announced.
      if (FRawRemaining > 0) throw EReadError(u"Stream read error");
      // The end of encoded data, or a raw cap reached exactly, closes the input and queues the
      // trailer.
      CloseInputStream();
      // CR LF for raw and base64 data, empty for quoted-printable.
      FInternalBuffer = FTrailer;
      FBufferPos = 0;
      ++FCurrentItem;
      continue;
    }
    if (FCurrentItem < FFields->Count()) {
      StartField(FFields->Items(FCurrentItem));
      continue;
    }
    // FFinished makes later reads return 0 instead of repeating the delimiter.
    if (!FFinished) {
      FInternalBuffer = ToBytes(u"--" + FBoundary + u"--\r\n");
      FBufferPos = 0;
      FFinished = true;
      continue;
    }
    break;
  }
  FPosition += total;
  return total;
}

// Buffered and raw bytes are passed over here, with FPosition moved directly. The fallback Read
// call moves FPosition itself, so its count only goes into skipped.
int64_t TIdMultiPartFormDataStream::Skip(int64_t ACount) {
  if (!FInitialized) {
    ResetReading();
    FInitialized = true;
  }
  std::vector<uint8_t> scratch;
  int64_t skipped = 0;
  while (skipped < ACount) {
    const int64_t left = ACount - skipped;
    if (FBufferPos < FInternalBuffer.size()) {
      const size_t k =
          std::min<size_t>(FInternalBuffer.size() - FBufferPos, static_cast<size_t>(left));
      FBufferPos += k;
      FPosition += static_cast<int64_t>(k);
      skipped += static_cast<int64_t>(k);
      continue;
    }
    // Encoders have FRawRemaining of -1 and support no relative seek, so only raw field data takes
    // this path.
    if (FInputStream && FRawRemaining > 0) {
      // Raw data is skipped by moving in the source, not by reading it.
      const int64_t k = std::min(left, FRawRemaining);
      FInputStream->Seek(k, TSeekOrigin::soCurrent);
      FRawRemaining -= k;
      FPosition += k;
      skipped += k;
      continue;
    }
    // The 64 KiB scratch buffer is allocated only when the encoded data or the next part has to be
    // produced to skip it.
    if (scratch.empty()) scratch.resize(size_t{64} * 1024);
    const int64_t n =
        Read(scratch.data(), std::min<int64_t>(left, static_cast<int64_t>(scratch.size())));
    if (n <= 0) break;
    skipped += n;
  }
  return skipped;
}

// Offsets from the end call Size, which measures every field again and encodes each
// quoted-printable stream to count it.
int64_t TIdMultiPartFormDataStream::Seek(int64_t aOffset, TSeekOrigin aOrigin) {
  int64_t target = aOffset;
  if (aOrigin == TSeekOrigin::soCurrent)
    target = FPosition + aOffset;
  else if (aOrigin == TSeekOrigin::soEnd)
    target = Size() + aOffset;
  // Targets below 0 are treated as 0.
  if (target < 0) target = 0;
  // Seek(0, soBeginning) always restarts the body, even when already at 0; any other seek to the
  // current position does nothing.
  if (target == FPosition && (target != 0 || aOrigin != TSeekOrigin::soBeginning)) return FPosition;
  // Moving backwards restarts from 0 and then skips forward to the target.
  if (target <= FPosition) ResetReading();
  if (target > FPosition) Skip(target - FPosition);
  return FPosition;
}

int64_t TIdMultiPartFormDataStream::Size() {
  int64_t total = 0;
  for (int i = 0; i < FFields->Count(); ++i) total += FFields->Items(i).FieldSize();
  // The 6 extra bytes are the closing delimiter's "--" before and "--" CR LF after the boundary,
  // so a 23-character boundary adds 29.
  FSize = total + static_cast<int64_t>(FBoundary.size()) + 6;
  return FSize;
}

TIdFormDataField& TIdMultiPartFormDataStream::AddFile(const std::u16string& AFieldName,
                                                      const std::u16string& AFileName,
                                                      const std::u16string& AContentType) {
  // The file is opened before a field is added, so a failed open leaves the field list unchanged.
  auto file = std::make_unique<TIdReadFileExclusiveStream>(AFileName);
  const std::u16string contentType =
      AContentType.empty() ? GetMIMETypeFromFile(AFileName) : AContentType;
  TIdFormDataField& field = FFields->Add();
  field.SetFieldName(AFieldName);
  field.SetFileName(ExtractFileName(AFileName));
  field.SetOwnedFieldStream(std::move(file));
  field.SetContentType(contentType);
  // "binary" is not an encoding DataKind knows, so the file's bytes go out as they are.
  field.SetContentTransfer(u"binary");
  return field;
}

TIdFormDataField& TIdMultiPartFormDataStream::AddFormField(const std::u16string& AFieldName,
                                                           const std::u16string& AFieldValue,
                                                           const std::u16string& ACharset,
                                                           const std::u16string& AContentType,
                                                           const std::u16string& AFileName) {
  TIdFormDataField& field = FFields->Add();
  field.SetFieldName(AFieldName);
  field.SetFieldValue(AFieldValue);
  field.SetFileName(ExtractFileName(AFileName));
  field.SetContentType(AContentType.empty() ? std::u16string(u"text/plain") : AContentType);
  if (!ACharset.empty()) field.SetCharset(ACharset);
  // RFC 7578 has no transfer encodings for form data: receivers take the part's bytes as the
  // text, so an encoded value would arrive encoded ("two%20words" or "=3D").
  field.SetContentTransfer(std::u16string());
  return field;
}

TIdFormDataField& TIdMultiPartFormDataStream::AddFormField(const std::u16string& AFieldName,
                                                           const std::u16string& AContentType,
                                                           const std::u16string& ACharset,
                                                           TStream* AFieldValue,
                                                           const std::u16string& AFileName) {
  // The check comes before Add, so a null stream adds no field.
  if (!AFieldValue) throw EIdInvalidObjectType(kUnsupportedObjectType);
  const std::u16string contentType =
      AContentType.empty() ? GetMIMETypeFromFile(AFileName) : AContentType;
  TIdFormDataField& field = FFields->Add();
  field.SetFieldName(AFieldName);
  // The field only points at the stream; the caller keeps ownership.
  field.SetFieldStream(AFieldValue);
  field.SetFileName(ExtractFileName(AFileName));
  field.SetContentType(contentType);
  if (!ACharset.empty()) field.SetCharset(ACharset);
  field.SetContentTransfer(u"binary");
  return field;
}

TIdFormDataField& TIdMultiPartFormDataStream::AddObject(const std::u16string& AFieldName,
                                                        const std::u16string& AContentType,
                                                        const std::u16string& ACharset,
                                                        TStream* AFileData,
                                                        const std::u16string& AFileName) {
  // Forwards with the arguments in the same order.
  return AddFormField(AFieldName, AContentType, ACharset, AFileData, AFileName);
}

TIdFormDataField& TIdMultiPartFormDataStream::AddObject(const std::u16string&,
                                                        const std::u16string&,
                                                        const std::u16string&, TPersistent*,
                                                        const std::u16string&) {
  // Raises for every object passed, whatever its type.
  throw EIdInvalidObjectType(kUnsupportedObjectType);
}
