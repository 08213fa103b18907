// OpenAI object model, image generation, edits and variations: reading and writing.
#include "openai/ozkHTTP_API_OpenAI_Endpoints_Images.h"

#include "openai/ozkHTTP_API_OpenAI_Values.h"

// --- Images --------------------------------------------------------------------------------------

TozkOpenAIClass_Request_Image_Base::TozkOpenAIClass_Request_Image_Base() {
  // With these defaults, a fresh request already writes "n": 1 and "response_format": "url".
  FN = 1;
  FResponseFormat = u"url";
}

void TozkOpenAIClass_Request_Image_Base::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  // Any non-zero N is written, negatives included; only 0 leaves it out.
  if (FN != 0) lDoc->AddPair(u"n", FN);
  // The only way to omit "response_format" is SetResponseFormat with empty text, since the
  // constructor starts it at "url".
  if (!FResponseFormat.empty()) lDoc->AddPair(u"response_format", FResponseFormat);
  if (!FSize.empty()) lDoc->AddPair(u"size", FSize);
  if (!FUser.empty()) lDoc->AddPair(u"user", FUser);
  if (!FModel.empty()) WriteQuotedText(*lDoc, u"model", FModel);
  if (!FQuality.empty()) WriteQuotedText(*lDoc, u"quality", FQuality);
  if (!FOutputFormat.empty()) WriteQuotedText(*lDoc, u"output_format", FOutputFormat);
  if (!FBackground.empty()) WriteQuotedText(*lDoc, u"background", FBackground);
  // 0 is a real compression level and is written; only the default -1, or any other negative,
  // omits it.
  if (FOutputCompression >= 0) lDoc->AddPair(u"output_compression", FOutputCompression);
  if (!FStyle.empty()) WriteQuotedText(*lDoc, u"style", FStyle);
}

// The base members come first, then "prompt", so every derived writer that calls this keeps that
// order.
void TozkOpenAIClass_Request_Image::DoWriteJSON() {
  TozkOpenAIClass_Request_Image_Base::DoWriteJSON();
  if (!FPrompt.empty()) GetJSON()->AddPair(u"prompt", FPrompt);
}

void TozkOpenAIClass_Request_Image_Edit::DoWriteJSON() {
  // Chains through the image writer, so an edit carries the prompt and the base members, then adds
  // "image" and "mask".
  TozkOpenAIClass_Request_Image::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  if (!FImage.empty()) lDoc->AddPair(u"image", FImage);
  if (!FMask.empty()) lDoc->AddPair(u"mask", FMask);
}

void TozkOpenAIClass_Request_Image_Variation::DoWriteJSON() {
  // Calls the base writer directly, skipping TozkOpenAIClass_Request_Image, so a variation never
  // writes a prompt.
  TozkOpenAIClass_Request_Image_Base::DoWriteJSON();
  if (!FImage.empty()) GetJSON()->AddPair(u"image", FImage);
}

void TozkOpenAIClass_Response_Image_Data::DoReadJSON() {
  FUrl = ReadString(u"url");
  FB64_json = ReadString(u"b64_json");
}

void TozkOpenAIClass_Response_Image::DoReadJSON() {
  ReadObjectArray<TozkOpenAIClass_Response_Image_Data>(u"data", FData);
  FCreated = ReadInteger(u"created");
  FBackground = ReadString(u"background");
  FOutputFormat = ReadString(u"output_format");
  FSize = ReadString(u"size");
  FQuality = ReadString(u"quality");
  // Reset first, so rereading an answer that has no usage leaves Usage() null instead of keeping
  // an older object.
  FUsage.reset();
  // Only an object-typed "usage" creates the child; a null or any other kind leaves it absent.
  if (TozkObjectJSON* lUsage = FindMember(u"usage"); lUsage && lUsage->JSONType() == ozkJSONObject)
    FUsage = CreateFromMember<TozkOpenAIClass_Response_Image_Usage>(*this, *lUsage);
}

void TozkOpenAIClass_Response_Image_Usage::DoReadJSON() {
  // Each count is read as 64-bit through OpenAIReadInt64 rather than ReadInteger.
  FInputTokens = OpenAIReadInt64(*this, u"input_tokens");
  FOutputTokens = OpenAIReadInt64(*this, u"output_tokens");
  FTotalTokens = OpenAIReadInt64(*this, u"total_tokens");
  TozkObjectJSON* lDetails = FindMember(u"input_tokens_details");
  // Without "input_tokens_details", both detail counts are 0. With it, each is read from inside
  // that member rather than from this object.
  FTextTokens = lDetails ? OpenAIReadInt64(*this, u"text_tokens", lDetails) : 0;
  FImageTokens = lDetails ? OpenAIReadInt64(*this, u"image_tokens", lDetails) : 0;
}
