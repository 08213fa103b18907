// Fuzz target: every class of the object model read from arbitrary JSON. Byte 0 picks the
// class; the rest is the text. Reading either succeeds or raises an error of the system; an
// object that read its text writes the same text twice in a row, and reading nested members in
// place gives the same object as reading them through their text.
#include <string>

#include "base/ozkText.h"
#include "fuzz/ozkFuzzCheck.h"
#include "openai/ozkHTTP_API_OpenAI_ChatStream.h"
#include "openai/ozkHTTP_API_OpenAI_Model.h"

namespace {

// The outcome of one reading: Failed is set when reading raised an Exception, and Written then
// stays empty. Check compares both fields across the two routes, so two failures compare equal
// however far they got.
struct TRead {
  bool Failed = false;
  std::u16string Written;
};

// Reads aText as a T under one nested-read mode and checks that writing is stable. Only Exception
// is caught, so any other exception type leaves the fuzz target and ends the run as a finding.
template <class T> TRead ReadAs(const std::u16string& aText, bool aThroughText) {
  // The mode is set on the class, not on an object, and before T is built, because the constructor
  // is what reads the nested members.
  TozkOpenAIClass::SetNestedReadThroughText(aThroughText);
  TRead read;
  try {
    // The constructor reads aText. If it raises, neither write happens and Written keeps its empty
    // value.
    T object(aText);
    read.Written = object.AsString();
    // A second write must give the first write's text, so the written form depends only on what
    // was read. A mismatch is reported through ozkfuzz::Fail.
    if (object.AsString() != read.Written) ozkfuzz::Fail("two writes in a row differ");
  } catch (const Exception&) {
    // Only the fact of failing is kept, not the message. Check demands that both routes fail
    // together.
    read.Failed = true;
  }
  return read;
}

// Reads aText first with nested members read in place, then through their text, and requires the
// same outcome. For example, if the in-place read writes {"id":"x"} and the through-text read
// raises, or writes something else, the input is reported along with both written texts.
template <class T> void Check(const std::u16string& aText) {
  const TRead inPlace = ReadAs<T>(aText, false);
  const TRead throughText = ReadAs<T>(aText, true);
  // A failed read has an empty Written. So a failure on one route and an empty write on the other
  // still differ through the Failed flag.
  if (inPlace.Failed != throughText.Failed || inPlace.Written != throughText.Written)
    ozkfuzz::Fail("nested members read in place and through text differ",
                  "\n  in place:     " + UTF16ToUTF8(inPlace.Written) +
                      "\n  through text: " + UTF16ToUTF8(throughText.Written));
}

using TCheck = void (*)(const std::u16string&);

// One checker per class. Each entry's index is what the selector byte picks. A byte b is taken
// modulo the entry count, so a b smaller than the count picks entry b: byte 3 picks
// TozkOpenAIClass_Assistant. New classes go at the end because then every seed whose byte is below
// the old count keeps its class.
const TCheck kClasses[] = {
    &Check<TozkOpenAIClass_Additional_Messages>,
    &Check<TozkOpenAIClass_Annotation_FileCitation>,
    &Check<TozkOpenAIClass_Annotation_FilePath>,
    &Check<TozkOpenAIClass_Assistant>,
    &Check<TozkOpenAIClass_Assistant_Base>,
    &Check<TozkOpenAIClass_Assistant_Resources>,
    &Check<TozkOpenAIClass_Assistant_Resources_CodeInterpreter>,
    &Check<TozkOpenAIClass_Assistant_Resources_FileSearch>,
    &Check<TozkOpenAIClass_Assistant_Tool>,
    &Check<TozkOpenAIClass_Assistant_Tool_CodeInterpreter>,
    &Check<TozkOpenAIClass_Assistant_Tool_FileSearch>,
    &Check<TozkOpenAIClass_Assistant_Tool_Function>,
    &Check<TozkOpenAIClass_ChatCompletion_Annotation>,
    &Check<TozkOpenAIClass_ChatCompletion_Chunk>,
    &Check<TozkOpenAIClass_ChatCompletion_ContentPart>,
    &Check<TozkOpenAIClass_ChatCompletion_Delta>,
    &Check<TozkOpenAIClass_ChatCompletion_Logprobs>,
    &Check<TozkOpenAIClass_ChatCompletion_Tool>,
    &Check<TozkOpenAIClass_ChatCompletion_ToolCall>,
    &Check<TozkOpenAIClass_ChatCompletion_Usage>,
    &Check<TozkOpenAIClass_Conversation>,
    &Check<TozkOpenAIClass_FileCounts>,
    &Check<TozkOpenAIClass_Message>,
    &Check<TozkOpenAIClass_MessageContent_Base>,
    &Check<TozkOpenAIClass_MessageContent_ImageFile>,
    &Check<TozkOpenAIClass_MessageContent_ImageUrl>,
    &Check<TozkOpenAIClass_MessageContent_Text>,
    &Check<TozkOpenAIClass_Message_Attachment>,
    &Check<TozkOpenAIClass_Message_Base>,
    &Check<TozkOpenAIClass_Request_Assistant>,
    &Check<TozkOpenAIClass_Request_ChatCompletion>,
    &Check<TozkOpenAIClass_Request_ChatCompletion_Function>,
    &Check<TozkOpenAIClass_Request_ChatCompletion_Function_Parameter>,
    &Check<TozkOpenAIClass_Request_ChatCompletion_Function_Parameter_Object>,
    &Check<TozkOpenAIClass_Request_Completion>,
    &Check<TozkOpenAIClass_Request_Completion_Message>,
    &Check<TozkOpenAIClass_Request_Conversation>,
    &Check<TozkOpenAIClass_Request_ConversationItems>,
    &Check<TozkOpenAIClass_Request_ConversationUpdate>,
    &Check<TozkOpenAIClass_Request_Edit>,
    &Check<TozkOpenAIClass_Request_Embeddings>,
    &Check<TozkOpenAIClass_Request_FineTune>,
    &Check<TozkOpenAIClass_Request_Image>,
    &Check<TozkOpenAIClass_Request_Image_Base>,
    &Check<TozkOpenAIClass_Request_Image_Edit>,
    &Check<TozkOpenAIClass_Request_Image_Variation>,
    &Check<TozkOpenAIClass_Request_Message>,
    &Check<TozkOpenAIClass_Request_Moderation>,
    &Check<TozkOpenAIClass_Request_Response>,
    &Check<TozkOpenAIClass_Request_Run>,
    &Check<TozkOpenAIClass_Request_Thread>,
    &Check<TozkOpenAIClass_Request_ToolOutputs>,
    &Check<TozkOpenAIClass_Request_Transcription>,
    &Check<TozkOpenAIClass_Request_Translation>,
    &Check<TozkOpenAIClass_Request_UploadFile>,
    &Check<TozkOpenAIClass_Request_VectorStore>,
    &Check<TozkOpenAIClass_Response>,
    &Check<TozkOpenAIClass_ResponseAnnotation>,
    &Check<TozkOpenAIClass_ResponseAnnotation_FileCitation>,
    &Check<TozkOpenAIClass_ResponseAnnotation_FilePath>,
    &Check<TozkOpenAIClass_ResponseAnnotation_UrlCitation>,
    &Check<TozkOpenAIClass_ResponseContent>,
    &Check<TozkOpenAIClass_ResponseItem>,
    &Check<TozkOpenAIClass_ResponseItem_CodeInterpreterCall>,
    &Check<TozkOpenAIClass_ResponseItem_FileSearchCall>,
    &Check<TozkOpenAIClass_ResponseItem_Message>,
    &Check<TozkOpenAIClass_ResponseStreamEvent>,
    &Check<TozkOpenAIClass_ResponseTool>,
    &Check<TozkOpenAIClass_ResponseTool_CodeInterpreter>,
    &Check<TozkOpenAIClass_ResponseTool_FileSearch>,
    &Check<TozkOpenAIClass_ResponseUsage>,
    &Check<TozkOpenAIClass_Response_Base>,
    &Check<TozkOpenAIClass_Response_ChatCompletion>,
    &Check<TozkOpenAIClass_Response_ChatCompletion_Choices>,
    &Check<TozkOpenAIClass_Response_ChatCompletion_Choices_Message>,
    &Check<TozkOpenAIClass_Response_Completion>,
    &Check<TozkOpenAIClass_Response_Completion_Choices>,
    &Check<TozkOpenAIClass_Response_Delete>,
    &Check<TozkOpenAIClass_Response_Delete_Status>,
    &Check<TozkOpenAIClass_Response_Edit>,
    &Check<TozkOpenAIClass_Response_Edit_Choices>,
    &Check<TozkOpenAIClass_Response_Embeddings>,
    &Check<TozkOpenAIClass_Response_Embeddings_Data>,
    &Check<TozkOpenAIClass_Response_Embeddings_Usage>,
    &Check<TozkOpenAIClass_Response_File>,
    &Check<TozkOpenAIClass_Response_Files>,
    &Check<TozkOpenAIClass_Response_FineTune>,
    &Check<TozkOpenAIClass_Response_FineTune_Event>,
    &Check<TozkOpenAIClass_Response_FineTune_Events>,
    &Check<TozkOpenAIClass_Response_FineTune_HyperParams>,
    &Check<TozkOpenAIClass_Response_FineTunes>,
    &Check<TozkOpenAIClass_Response_Image>,
    &Check<TozkOpenAIClass_Response_Image_Data>,
    &Check<TozkOpenAIClass_Response_Image_Edit>,
    &Check<TozkOpenAIClass_Response_Image_Variation>,
    &Check<TozkOpenAIClass_Response_List_Assistants>,
    &Check<TozkOpenAIClass_Response_List_Items>,
    &Check<TozkOpenAIClass_Response_List_Messages>,
    &Check<TozkOpenAIClass_Response_List_RunSteps>,
    &Check<TozkOpenAIClass_Response_List_Runs>,
    &Check<TozkOpenAIClass_Response_List_VectorStoreFiles>,
    &Check<TozkOpenAIClass_Response_List_VectorStoreFilesBatch>,
    &Check<TozkOpenAIClass_Response_List_VectorStores>,
    &Check<TozkOpenAIClass_Response_Model_Data>,
    &Check<TozkOpenAIClass_Response_Model_Permission>,
    &Check<TozkOpenAIClass_Response_Models>,
    &Check<TozkOpenAIClass_Response_Moderation>,
    &Check<TozkOpenAIClass_Response_Moderation_Results>,
    &Check<TozkOpenAIClass_Response_Moderation_Results_Categories>,
    &Check<TozkOpenAIClass_Response_Moderation_Results_CategoryScores>,
    &Check<TozkOpenAIClass_Response_Transcription>,
    &Check<TozkOpenAIClass_Response_Translation>,
    &Check<TozkOpenAIClass_Run>,
    &Check<TozkOpenAIClass_RunStepDetail_Details>,
    &Check<TozkOpenAIClass_RunStepDetail_Details_MessageCreation>,
    &Check<TozkOpenAIClass_RunStepDetail_Details_ToolCalls>,
    &Check<TozkOpenAIClass_RunStepDetail_Details_ToolCalls_CodeInterpreter>,
    &Check<TozkOpenAIClass_RunStepDetail_Details_ToolCalls_CodeInterpreter_Outputs>,
    &Check<TozkOpenAIClass_RunStepDetail_Details_ToolCalls_FileSearch>,
    &Check<TozkOpenAIClass_RunStepDetail_Details_ToolCalls_Function>,
    &Check<TozkOpenAIClass_RunSteps>,
    &Check<TozkOpenAIClass_Run_Base>,
    &Check<TozkOpenAIClass_Thread>,
    &Check<TozkOpenAIClass_TruncationStrategy>,
    &Check<TozkOpenAIClass_VectorStore>,
    &Check<TozkOpenAIClass_VectorStoreFile>,
    &Check<TozkOpenAIClass_VectorStoreFileBatch>,
    &Check<TozkOpenAIClass_VectorStore_Base>,
    &Check<TozkOpenAI_ExpiresAfter>,
    &Check<TozkOpenAI_Response_Model_Class>,
    &Check<TozkOpenaIClass_Annotation>,
    // Appended, so that the seeds above keep their classes.
    &Check<TozkOpenAIClass_ResponseContent_File>,
    &Check<TozkOpenAIClass_ResponseContent_Image>,
    &Check<TozkOpenAIClass_ResponseItem_CustomToolCall>,
    &Check<TozkOpenAIClass_ResponseItem_FunctionCall>,
    &Check<TozkOpenAIClass_ResponseItem_FunctionCallOutput>,
    &Check<TozkOpenAIClass_ResponseItem_Reasoning>,
    &Check<TozkOpenAIClass_ResponseItem_WebSearchCall>,
    &Check<TozkOpenAIClass_ResponseReasoning>,
    &Check<TozkOpenAIClass_ResponseTextFormat>,
    &Check<TozkOpenAIClass_ResponseTool_ComputerUsePreview>,
    &Check<TozkOpenAIClass_ResponseTool_Custom>,
    &Check<TozkOpenAIClass_ResponseTool_Function>,
    &Check<TozkOpenAIClass_ResponseTool_ImageGeneration>,
    &Check<TozkOpenAIClass_ResponseTool_Mcp>,
    &Check<TozkOpenAIClass_ResponseTool_WebSearch>,
};

} // namespace

// The libFuzzer entry point. It always returns 0, and problems surface only through ozkfuzz::Fail
// or an escaping exception.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  // An empty input has no selector byte, so nothing is read.
  if (aSize < 1) return 0;
  // The count comes from the array at compile time, so appended entries join the selection with no
  // other change.
  constexpr size_t count = sizeof(kClasses) / sizeof(kClasses[0]);
  // aData[0] is 0 to 255 and picks the class. The remaining bytes are decoded from UTF-8 to UTF-16
  // and become the JSON text. For example, the input byte 3 followed by "{}" reads "{}" as a
  // TozkOpenAIClass_Assistant on both routes.
  kClasses[aData[0] % count](UTF8ToUTF16(aData + 1, aSize - 1));
  return 0;
}
