// OpenAI object model, responses family: reading and writing of the function, web search, remote
// server and custom tools, and the tool-choice texts that name tools.
#include "openai/ozkHTTP_API_OpenAI_ResponsesTools.h"

#include "json/ozkJSON.h"

namespace {

// name=value entries into the object aName, as WriteMetaData does for "metadata".
void WritePairs(TozkJSON& aDoc, std::u16string_view aName, const TStringList& aList) {
  // Each entry is split at its first '=', so "X-Trace=a=b" gives the name "X-Trace" and the value
  // "a=b". The object is added even for an empty aList, which is why callers check Count first.
  TozkJSON* lObject = aDoc.AddObject(aName, u"")->JSONObject();
  for (const auto& lLine : aList) {
    size_t lSep = lLine.find(u'=');
    std::u16string_view lView(lLine);
    // An entry with no '=' leaves lSep at npos, so substr(0, npos) takes the whole line as the
    // name and the value is an empty view.
    lObject->AddPair(lView.substr(0, lSep),
                     lSep == std::u16string::npos ? std::u16string_view() : lView.substr(lSep + 1));
  }
}

} // namespace

// --- Function ------------------------------------------------------------------------------------

void TozkOpenAIClass_ResponseTool_Function::DoReadJSON() {
  // The base reads its part first; the typed fields below then take their members from the same
  // document.
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  F_Name = ReadText(u"name");
  FDescription = ReadText(u"description");
  FParameters = ReadText(u"parameters");
  FStrict = ReadBoolean(u"strict");
}

void TozkOpenAIClass_ResponseTool_Function::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"name", F_Name);
  // The description goes through WriteQuotedText, so free text becomes a JSON string. The
  // parameters text goes to AddPair as it stands.
  if (!FDescription.empty()) WriteQuotedText(*lDoc, u"description", FDescription);
  if (FParameters.empty())
    lDoc->AddPair(u"parameters");
  else
    lDoc->AddPair(u"parameters", FParameters);
  // Written even when false, so a tool built with SetStrict(false) states it rather than leaving
  // the member out.
  lDoc->AddPair(u"strict", FStrict);
}

// --- Web search ----------------------------------------------------------------------------------

TStringList* TozkOpenAIClass_ResponseTool_WebSearch::AllowedDomains() {
  // DoWriteJSON tests FAllowedDomains directly instead of calling this, so writing a tool whose
  // list was never asked for creates no list.
  return Lazy(FAllowedDomains);
}

void TozkOpenAIClass_ResponseTool_WebSearch::DoReadJSON() {
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  FSearchContextSize = ReadText(u"search_context_size");
  TozkObjectJSON* lFilters = FindMember(u"filters");
  // Cleared before the read so a second DoReadJSON keeps no domains from the first; without a
  // "filters" object the list stays empty.
  AllowedDomains()->Clear();
  if (lFilters && lFilters->JSONType() == ozkJSONObject)
    ReadStringList(u"allowed_domains", *AllowedDomains(), lFilters);
  TozkObjectJSON* lWhere = FindMember(u"user_location");
  // A "user_location" that is missing or not an object clears all four parts, so values from an
  // earlier read or from the setters do not survive.
  bool lObject = lWhere && lWhere->JSONType() == ozkJSONObject;
  FCountry = lObject ? ReadText(u"country", lWhere) : std::u16string();
  FRegion = lObject ? ReadText(u"region", lWhere) : std::u16string();
  FCity = lObject ? ReadText(u"city", lWhere) : std::u16string();
  FTimezone = lObject ? ReadText(u"timezone", lWhere) : std::u16string();
}

void TozkOpenAIClass_ResponseTool_WebSearch::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  if (FAllowedDomains && FAllowedDomains->Count() > 0) {
    TozkJSON* lFilters = lDoc->AddObject(u"filters", u"")->JSONObject();
    WriteList(*lFilters, u"allowed_domains", *FAllowedDomains);
  }
  if (!FCountry.empty() || !FRegion.empty() || !FCity.empty() || !FTimezone.empty()) {
    TozkJSON* lWhere = lDoc->AddObject(u"user_location", u"")->JSONObject();
    // Written as the constant "approximate"; DoReadJSON reads no type for the location.
    lWhere->AddPair(u"type", u"approximate");
    if (!FCountry.empty()) WriteQuotedText(*lWhere, u"country", FCountry);
    if (!FRegion.empty()) WriteQuotedText(*lWhere, u"region", FRegion);
    if (!FCity.empty()) WriteQuotedText(*lWhere, u"city", FCity);
    if (!FTimezone.empty()) WriteQuotedText(*lWhere, u"timezone", FTimezone);
  }
  if (!FSearchContextSize.empty()) lDoc->AddPair(u"search_context_size", FSearchContextSize);
}

// --- Remote tool server --------------------------------------------------------------------------

TStringList* TozkOpenAIClass_ResponseTool_Mcp::Headers() {
  return Lazy(FHeaders);
}

void TozkOpenAIClass_ResponseTool_Mcp::DoReadJSON() {
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  FServerLabel = ReadText(u"server_label");
  FServerUrl = ReadText(u"server_url");
  FConnectorId = ReadText(u"connector_id");
  FAuthorization = ReadText(u"authorization");
  FServerDescription = ReadText(u"server_description");
  FAllowedTools = ReadText(u"allowed_tools");
  FRequireApproval = ReadText(u"require_approval");
  // Cleared first so ReadMetaData fills in only this document's headers, as name=value entries
  // that WritePairs splits again on writing.
  Headers()->Clear();
  ReadMetaData(u"headers", Headers());
}

void TozkOpenAIClass_ResponseTool_Mcp::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  lDoc->AddPair(u"server_label", FServerLabel);
  // URL and connector are tested one by one, so a tool with both set writes both.
  if (!FServerUrl.empty()) lDoc->AddPair(u"server_url", FServerUrl);
  if (!FConnectorId.empty()) lDoc->AddPair(u"connector_id", FConnectorId);
  if (!FAuthorization.empty()) lDoc->AddPair(u"authorization", FAuthorization);
  if (!FServerDescription.empty())
    WriteQuotedText(*lDoc, u"server_description", FServerDescription);
  // Count is checked because WritePairs adds the "headers" object even for an empty list.
  if (FHeaders && FHeaders->Count() > 0) WritePairs(*lDoc, u"headers", *FHeaders);
  if (!FAllowedTools.empty()) lDoc->AddPair(u"allowed_tools", FAllowedTools);
  if (!FRequireApproval.empty()) lDoc->AddPair(u"require_approval", FRequireApproval);
}

// --- Custom --------------------------------------------------------------------------------------

void TozkOpenAIClass_ResponseTool_Custom::DoReadJSON() {
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  F_Name = ReadText(u"name");
  FDescription = ReadText(u"description");
  FFormat = ReadText(u"format");
}

void TozkOpenAIClass_ResponseTool_Custom::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  // As for functions, the name is written even when empty. Description and format are written only
  // when set, and the format text goes to AddPair as it stands.
  lDoc->AddPair(u"name", F_Name);
  if (!FDescription.empty()) WriteQuotedText(*lDoc, u"description", FDescription);
  if (!FFormat.empty()) lDoc->AddPair(u"format", FFormat);
}

// --- Computer use and image generation ----------------------------------------------------------

void TozkOpenAIClass_ResponseTool_ComputerUsePreview::DoReadJSON() {
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  FEnvironment = ReadText(u"environment");
  FDisplayWidth = ReadInteger(u"display_width");
  FDisplayHeight = ReadInteger(u"display_height");
}

void TozkOpenAIClass_ResponseTool_ComputerUsePreview::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  // All three go out even at their defaults: an empty environment and 0 by 0.
  lDoc->AddPair(u"environment", FEnvironment);
  lDoc->AddPair(u"display_width", FDisplayWidth);
  lDoc->AddPair(u"display_height", FDisplayHeight);
}

void TozkOpenAIClass_ResponseTool_ImageGeneration::DoReadJSON() {
  TozkOpenAIClass_ResponseTool::DoReadJSON();
  FModel = ReadText(u"model");
  FQuality = ReadText(u"quality");
  FSize = ReadText(u"size");
  FOutputFormat = ReadText(u"output_format");
  FBackground = ReadText(u"background");
  FModeration = ReadText(u"moderation");
  // Absent stays absent when written back.
  FPartialImages = FindMember(u"partial_images") ? ReadInteger(u"partial_images") : -1;
  // Same rule as partial_images: a present 0 reads as 0 and is written back; only absence maps to
  // -1.
  FOutputCompression = FindMember(u"output_compression") ? ReadInteger(u"output_compression") : -1;
}

void TozkOpenAIClass_ResponseTool_ImageGeneration::DoWriteJSON() {
  TozkOpenAIClass_ResponseTool::DoWriteJSON();
  TozkJSON* lDoc = GetJSON();
  if (!FModel.empty()) lDoc->AddPair(u"model", FModel);
  if (!FQuality.empty()) lDoc->AddPair(u"quality", FQuality);
  if (!FSize.empty()) lDoc->AddPair(u"size", FSize);
  if (!FOutputFormat.empty()) lDoc->AddPair(u"output_format", FOutputFormat);
  // Example: an output_compression of 0 that was read in is written back as 0. When absent it was
  // read as -1 and is left out, as is any negative value set later.
  if (FOutputCompression >= 0) lDoc->AddPair(u"output_compression", FOutputCompression);
  if (!FModeration.empty()) lDoc->AddPair(u"moderation", FModeration);
  if (!FBackground.empty()) lDoc->AddPair(u"background", FBackground);
  if (FPartialImages >= 0) lDoc->AddPair(u"partial_images", FPartialImages);
}

// --- Tool choice ---------------------------------------------------------------------------------

std::u16string OpenAIToolChoiceFunction(std::u16string_view aName) {
  // Only the name is escaped; the "type" text is fixed.
  return u"{\"type\":\"function\",\"name\":\"" + JSONEscape(aName) + u"\"}";
}

std::u16string OpenAIToolChoiceAllowed(std::u16string_view aMode, const TStringList& aNames) {
  std::u16string lText =
      u"{\"type\":\"allowed_tools\",\"mode\":\"" + JSONEscape(aMode) + u"\",\"tools\":[";
  // A comma goes before every entry but the first. Names a and b give [{...a},{...b}], and an
  // empty list gives "tools":[].
  for (int i = 0; i < aNames.Count(); ++i) {
    if (i > 0) lText += u',';
    lText += OpenAIToolChoiceFunction(aNames[i]);
  }
  return lText + u"]}";
}
