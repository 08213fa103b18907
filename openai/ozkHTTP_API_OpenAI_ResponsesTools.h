// OpenAI object model, responses family: the tools a response may use beyond file search and the
// code interpreter (functions of the caller, web search, remote tool servers, free-form custom
// tools, computer use, image generation), and the texts of "tool_choice" that name tools.
//
// A tool of any other type ("local_shell", "shell", "apply_patch", "namespace", ...) is kept as
// a TozkOpenAIClass_ResponseTool that holds its whole JSON: written back, it gives the members it
// was read with. So do the typed tools for the members they have no field for.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_Responses.h"

// A function of the caller that the model may call. "name", "parameters" and "strict" are always
// written (the service requires them); "description" when not empty.
class TozkOpenAIClass_ResponseTool_Function : public TozkOpenAIClass_ResponseTool {
 public:
  TozkOpenAIClass_ResponseTool_Function() { Set_Type(u"function"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseTool_Function, TozkOpenAIClass_ResponseTool)

  const std::u16string& _Name() const { return F_Name; }
  void Set_Name(std::u16string aValue) { F_Name = std::move(aValue); }
  // Free text, written as a JSON string.
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string aValue) { FDescription = std::move(aValue); }
  // The JSON schema of the arguments as JSON text; empty is written as null.
  const std::u16string& Parameters() const { return FParameters; }
  void SetParameters(std::u16string aValue) { FParameters = std::move(aValue); }
  // Whether the model must keep to the schema exactly. The plain constructor sets true, as the
  // service assumes when it is absent; null reads as false.
  bool Strict() const { return FStrict; }
  void SetStrict(bool aValue) { FStrict = aValue; }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string F_Name;
  std::u16string FDescription;
  std::u16string FParameters;
  bool FStrict = true;
};

// Web search: "web_search", "web_search_preview" and their dated forms (the type is kept as
// read). The approximate location is written when one of its parts is set, "filters" when
// AllowedDomains has entries, "search_context_size" when not empty.
class TozkOpenAIClass_ResponseTool_WebSearch : public TozkOpenAIClass_ResponseTool {
 public:
  TozkOpenAIClass_ResponseTool_WebSearch() { Set_Type(u"web_search"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseTool_WebSearch, TozkOpenAIClass_ResponseTool)

  // "low", "medium" or "high".
  const std::u16string& SearchContextSize() const { return FSearchContextSize; }
  void SetSearchContextSize(std::u16string aValue) { FSearchContextSize = std::move(aValue); }
  // "filters.allowed_domains".
  TStringList* AllowedDomains();
  // The parts of "user_location"; free text, written as JSON strings.
  const std::u16string& Country() const { return FCountry; }
  void SetCountry(std::u16string aValue) { FCountry = std::move(aValue); }
  const std::u16string& Region() const { return FRegion; }
  void SetRegion(std::u16string aValue) { FRegion = std::move(aValue); }
  const std::u16string& City() const { return FCity; }
  void SetCity(std::u16string aValue) { FCity = std::move(aValue); }
  const std::u16string& Timezone() const { return FTimezone; }
  void SetTimezone(std::u16string aValue) { FTimezone = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FSearchContextSize;
  std::unique_ptr<TStringList> FAllowedDomains;
  std::u16string FCountry;
  std::u16string FRegion;
  std::u16string FCity;
  std::u16string FTimezone;
};

// A remote tool server ("mcp"): reached by its URL or a connector. "server_label" is always
// written, the rest when not empty. AllowedTools and RequireApproval are text or JSON text
// ("never", ["a","b"], {"never":{...}}); text beginning with "{" or "[" is written as JSON.
class TozkOpenAIClass_ResponseTool_Mcp : public TozkOpenAIClass_ResponseTool {
 public:
  TozkOpenAIClass_ResponseTool_Mcp() { Set_Type(u"mcp"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseTool_Mcp, TozkOpenAIClass_ResponseTool)

  const std::u16string& ServerLabel() const { return FServerLabel; }
  void SetServerLabel(std::u16string aValue) { FServerLabel = std::move(aValue); }
  const std::u16string& ServerUrl() const { return FServerUrl; }
  void SetServerUrl(std::u16string aValue) { FServerUrl = std::move(aValue); }
  const std::u16string& ConnectorId() const { return FConnectorId; }
  void SetConnectorId(std::u16string aValue) { FConnectorId = std::move(aValue); }
  const std::u16string& Authorization() const { return FAuthorization; }
  void SetAuthorization(std::u16string aValue) { FAuthorization = std::move(aValue); }
  // Free text, written as a JSON string.
  const std::u16string& ServerDescription() const { return FServerDescription; }
  void SetServerDescription(std::u16string aValue) { FServerDescription = std::move(aValue); }
  const std::u16string& AllowedTools() const { return FAllowedTools; }
  void SetAllowedTools(std::u16string aValue) { FAllowedTools = std::move(aValue); }
  const std::u16string& RequireApproval() const { return FRequireApproval; }
  void SetRequireApproval(std::u16string aValue) { FRequireApproval = std::move(aValue); }
  // "headers" as name=value entries (values as they stand in the text).
  TStringList* Headers();

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FServerLabel;
  std::u16string FServerUrl;
  std::u16string FConnectorId;
  std::u16string FAuthorization;
  std::u16string FServerDescription;
  std::u16string FAllowedTools;
  std::u16string FRequireApproval;
  std::unique_ptr<TStringList> FHeaders;
};

// A custom tool whose input is free text ("custom"). "name" is always written; "description"
// and "format" (JSON text: {"type":"text"} or a grammar) when not empty.
class TozkOpenAIClass_ResponseTool_Custom : public TozkOpenAIClass_ResponseTool {
 public:
  TozkOpenAIClass_ResponseTool_Custom() { Set_Type(u"custom"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseTool_Custom, TozkOpenAIClass_ResponseTool)

  const std::u16string& _Name() const { return F_Name; }
  void Set_Name(std::u16string aValue) { F_Name = std::move(aValue); }
  // Free text, written as a JSON string.
  const std::u16string& Description() const { return FDescription; }
  void SetDescription(std::u16string aValue) { FDescription = std::move(aValue); }
  const std::u16string& Format() const { return FFormat; }
  void SetFormat(std::u16string aValue) { FFormat = std::move(aValue); }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string F_Name;
  std::u16string FDescription;
  std::u16string FFormat;
};

// Computer use: the screen the model works on. Every member is written (the service requires
// them all).
class TozkOpenAIClass_ResponseTool_ComputerUsePreview : public TozkOpenAIClass_ResponseTool {
 public:
  TozkOpenAIClass_ResponseTool_ComputerUsePreview() { Set_Type(u"computer_use_preview"); }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseTool_ComputerUsePreview,
                          TozkOpenAIClass_ResponseTool)

  // "windows", "mac", "linux", "ubuntu" or "browser".
  const std::u16string& Environment() const { return FEnvironment; }
  void SetEnvironment(std::u16string aValue) { FEnvironment = std::move(aValue); }
  int32_t DisplayWidth() const { return FDisplayWidth; }
  void SetDisplayWidth(int32_t aValue) { FDisplayWidth = aValue; }
  int32_t DisplayHeight() const { return FDisplayHeight; }
  void SetDisplayHeight(int32_t aValue) { FDisplayHeight = aValue; }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FEnvironment;
  int32_t FDisplayWidth = 0;
  int32_t FDisplayHeight = 0;
};

// Image generation by the model. Text members are written when not empty, PartialImages and
// OutputCompression when at least 0 (the plain constructor sets -1, which leaves them out).
class TozkOpenAIClass_ResponseTool_ImageGeneration : public TozkOpenAIClass_ResponseTool {
 public:
  TozkOpenAIClass_ResponseTool_ImageGeneration() {
    Set_Type(u"image_generation");
    FPartialImages = -1;
    FOutputCompression = -1;
  }
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_ResponseTool_ImageGeneration,
                          TozkOpenAIClass_ResponseTool)

  const std::u16string& Model() const { return FModel; }
  void SetModel(std::u16string aValue) { FModel = std::move(aValue); }
  // "low", "medium", "high" or "auto".
  const std::u16string& Quality() const { return FQuality; }
  void SetQuality(std::u16string aValue) { FQuality = std::move(aValue); }
  // "1024x1024", "1024x1536", "1536x1024" or "auto".
  const std::u16string& Size() const { return FSize; }
  void SetSize(std::u16string aValue) { FSize = std::move(aValue); }
  // "png", "webp" or "jpeg".
  const std::u16string& OutputFormat() const { return FOutputFormat; }
  void SetOutputFormat(std::u16string aValue) { FOutputFormat = std::move(aValue); }
  // "transparent", "opaque" or "auto".
  const std::u16string& Background() const { return FBackground; }
  void SetBackground(std::u16string aValue) { FBackground = std::move(aValue); }
  // "auto" or "low".
  const std::u16string& Moderation() const { return FModeration; }
  void SetModeration(std::u16string aValue) { FModeration = std::move(aValue); }
  // 0 to 3 partial images streamed before the final one.
  int32_t PartialImages() const { return FPartialImages; }
  void SetPartialImages(int32_t aValue) { FPartialImages = aValue; }
  // 0 to 100.
  int32_t OutputCompression() const { return FOutputCompression; }
  void SetOutputCompression(int32_t aValue) { FOutputCompression = aValue; }

 protected:
  void DoReadJSON() override;
  void DoWriteJSON() override;

 private:
  std::u16string FModel;
  std::u16string FQuality;
  std::u16string FSize;
  std::u16string FOutputFormat;
  std::u16string FBackground;
  std::u16string FModeration;
  int32_t FPartialImages = 0;
  int32_t FOutputCompression = 0;
};

// The texts of "tool_choice" that name tools, for SetToolChoice ("auto", "none" and "required"
// are plain text). Names are escaped here (JSONEscape).
//   OpenAIToolChoiceFunction(u"get_weather") gives {"type":"function","name":"get_weather"};
//   OpenAIToolChoiceAllowed(u"auto", names) gives {"type":"allowed_tools","mode":"auto",
//   "tools":[{"type":"function","name":...},...]}.
std::u16string OpenAIToolChoiceFunction(std::u16string_view aName);
std::u16string OpenAIToolChoiceAllowed(std::u16string_view aMode, const TStringList& aNames);
