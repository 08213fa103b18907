// The families beside the catalogue end to end against the bundled service: a file uploaded in
// parts, a batch run to completion with its output lines read, a fine-tuning job to success
// with its events paged, speech written as a WAV file, a search with a filter on attributes,
// embeddings shortened and sent as base64, a transcription streamed, and the pager across
// three pages of files.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Paging.h"
#include "support/ozkTestService.h"

namespace {

std::u16string U16(const std::string& aText) {
  return UTF8ToUTF16(aText);
}

// Only the key, base URL and read timeout are set; every test builds its client through this from
// the fixture.
void Configure(TozkHTTP_API_OpenAI& aClient, const ozktest::TTestService& aService) {
  TozkHTTPOpenAI_Options& lOptions = aClient.OpenAIOptions();
  lOptions.SetApiKey(u"sk-test");
  lOptions.SetBaseURL(U16(aService.BaseURL()));
  lOptions.HttpOptions().SetReadTimeout(10000);
}

struct TTempDir {
  // mkdtemp needs a writable template; each fixture gets a new folder that its destructor removes
  // with all its files.
  TTempDir() {
    char lTemplate[] = "/tmp/ozk_families_svc_XXXXXX";
    Path = ::mkdtemp(lTemplate);
  }
  ~TTempDir() { std::filesystem::remove_all(Path); }
  // Writes the bytes in binary mode and returns the path as UTF-16, the form the client's file
  // setters take.
  std::u16string File(const std::string& aName, const std::string& aData) const {
    std::ofstream(Path + "/" + aName, std::ios::binary)
        .write(aData.data(), static_cast<long>(aData.size()));
    return U16(Path + "/" + aName);
  }
  std::string Path;
};

// Wraps a single-request upload built from a path and a purpose, and returns the service's file
// object.
std::unique_ptr<TozkOpenAIClass_Response_File>
Upload(TozkHTTP_API_OpenAI& aClient, const std::u16string& aPath, const std::u16string& aPurpose) {
  TozkOpenAIClass_Request_UploadFile lRequest;
  lRequest.SetFile(aPath);
  lRequest.SetPurpose(aPurpose);
  return aClient.UploadFile(lRequest);
}

class FamiliesService : public ::testing::Test {
 protected:
  // Members are built in declaration order, so the service exists before Configure reads its base
  // URL.
  FamiliesService() { Configure(FClient, FService); }
  ozktest::TTestService FService;
  TozkHTTP_API_OpenAI FClient;
  TTempDir FDir;
};

TEST_F(FamiliesService, UploadInPartsBecomesTheFile) {
  std::string lData;
  // Builds a little over 250000 bytes of ASCII lines, so a 100000-byte part size gives three
  // parts: 100000, 100000 and the rest.
  for (int i = 0; lData.size() < 250000; ++i) lData += "line " + std::to_string(i) + "\n";
  const std::u16string lPath = FDir.File("parts.txt", lData);
  auto lUpload = FClient.UploadFileInParts(lPath, u"assistants", u"text/plain", 100000);
  EXPECT_EQ(lUpload->Status(), u"completed");
  ASSERT_NE(lUpload->File(), nullptr);
  EXPECT_EQ(lUpload->File()->Bytes(), static_cast<int64_t>(lData.size()));
  EXPECT_EQ(lUpload->File()->FileName(), u"parts.txt");
  // The data is ASCII, so the UTF-16 comparison matches byte for byte with what was split and
  // sent.
  EXPECT_EQ(FClient.RetrieveFileContent(lUpload->File()->Id()), U16(lData));

  // A part past the declared size is refused; the upload is cancelled and the error passes on.
  TozkOpenAIClass_Request_Upload lSmall;
  lSmall.SetFileName(u"small.bin");
  lSmall.SetPurpose(u"assistants");
  // Declares a 2-byte upload; the 3-byte part below goes past that size.
  lSmall.SetBytes(2);
  lSmall.SetMimeType(u"application/octet-stream");
  auto lPending = FClient.CreateUpload(lSmall);
  try {
    FClient.AddUploadPart(lPending->Id(), TIdBytes{1, 2, 3});
    // Reached only if AddUploadPart returned normally.
    ADD_FAILURE() << "an oversized part was taken";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 400);
  }
  // The pending upload is still open after the refused part, and it can be cancelled.
  EXPECT_EQ(FClient.CancelUpload(lPending->Id())->Status(), u"cancelled");
}

TEST_F(FamiliesService, BatchRunsToCompletionWithItsOutputLines) {
  TozkOpenAIArray_BatchInputLines lLines;
  for (const char16_t* lId : {u"first", u"second"}) {
    auto lLine = std::make_unique<TozkOpenAIClass_BatchInputLine>();
    lLine->SetCustomId(lId);
    lLine->SetUrl(u"/v1/embeddings");
    // Each line asks for a 4-dimension embedding, which the output check below reads back.
    lLine->SetBody(u"{\"model\":\"text-embedding-3-small\",\"input\":\"hello\",\"dimensions\":4}");
    lLines.push_back(std::move(lLine));
  }
  // Serializes the lines into a file named requests.jsonl, which must come back with purpose
  // "batch".
  auto lInput = FClient.UploadBatchInput(lLines, u"requests.jsonl");
  EXPECT_EQ(lInput->Purpose(), u"batch");
  EXPECT_EQ(lInput->FileName(), u"requests.jsonl");
  TozkOpenAIClass_Request_Batch lRequest;
  lRequest.SetInputFileId(lInput->Id());
  lRequest.SetEndpoint(u"/v1/embeddings");
  auto lBatch = FClient.CreateBatch(lRequest);
  EXPECT_EQ(lBatch->Status(), u"validating");
  // Polls at most ten times with no wait in between, stopping early once the status reads
  // completed; the ASSERT then fails if it never does.
  for (int i = 0; i < 10 && lBatch->Status() != u"completed"; ++i)
    lBatch = FClient.RetrieveBatch(lBatch->Id());
  ASSERT_EQ(lBatch->Status(), u"completed");
  EXPECT_EQ(lBatch->RequestCounts()->Completed(), 2);
  // Output lines come back in input order, which the custom ids below check.
  auto lOutput = FClient.RetrieveBatchLines(lBatch->OutputFileId());
  ASSERT_EQ(lOutput.size(), 2u);
  EXPECT_EQ(lOutput[0]->CustomId(), u"first");
  EXPECT_EQ(lOutput[1]->CustomId(), u"second");
  EXPECT_EQ(lOutput[1]->StatusCode(), 200);
  // A line's body parses with the same class as a direct embeddings answer.
  TozkOpenAIClass_Response_Embeddings lAnswer(lOutput[1]->Body());
  ASSERT_EQ(lAnswer.Data().size(), 1u);
  EXPECT_EQ(lAnswer.Data()[0]->Embedding().size(), 4u);
  auto lListed = FClient.ListBatches();
  ASSERT_EQ(lListed->Data().size(), 1u);
  EXPECT_EQ(lListed->Data()[0]->Id(), lBatch->Id());
}

TEST_F(FamiliesService, FineTuningJobSucceedsWithEventsAndCheckpoints) {
  std::string lTraining;
  for (int i = 0; i < 5; ++i)
    lTraining += "{\"messages\":[{\"role\":\"user\",\"content\":\"q" + std::to_string(i) +
                 "\"},{\"role\":\"assistant\",\"content\":\"a\"}]}\n";
  auto lFile = Upload(FClient, FDir.File("train.jsonl", lTraining), u"fine-tune");
  TozkOpenAIClass_Request_FineTuningJob lRequest;
  lRequest.SetModel(u"gpt-4o-mini");
  lRequest.SetTrainingFile(lFile->Id());
  lRequest.SetSuffix(u"tutor");
  lRequest.SetMethodType(u"supervised");
  // Sent as a number but read back below as the text "2" from the job's hyperparameters.
  lRequest.SetNEpochs(2);
  auto lJob = FClient.CreateFineTuningJob(lRequest);
  EXPECT_EQ(lJob->Status(), u"validating_files");
  // Pausing reports "queued". The resume result is not checked directly; the event listing below
  // must contain a "resumed" message.
  EXPECT_EQ(FClient.PauseFineTuningJob(lJob->Id())->Status(), u"queued");
  FClient.ResumeFineTuningJob(lJob->Id());
  for (int i = 0; i < 10 && lJob->Status() != u"succeeded"; ++i)
    lJob = FClient.RetrieveFineTuningJob(lJob->Id());
  ASSERT_EQ(lJob->Status(), u"succeeded");
  EXPECT_NE(lJob->FineTunedModel().find(u"tutor"), std::u16string::npos);
  EXPECT_EQ(lJob->Hyperparameters()->NEpochs(), u"2");
  EXPECT_EQ(lJob->MethodType(), u"supervised");

  // Every event, two at a time.
  std::vector<std::u16string> lMessages;
  // The callback receives the cursor of the last item seen and fetches two events per page; the
  // pager keeps calling it while pages remain.
  auto lEvents = OpenAIPager([&](const std::u16string& aAfter) {
    return FClient.ListFineTuningJobEvents(lJob->Id(), aAfter, 2);
  });
  for (TozkOpenAIClass_FineTuningJobEvent& lEvent : lEvents) lMessages.push_back(lEvent._Message());
  EXPECT_GE(lEvents.Pages(), 3);
  // Compares the paged total with one listing of up to 100 events, so the pager must neither drop
  // nor repeat events.
  EXPECT_EQ(lMessages.size(), FClient.ListFineTuningJobEvents(lJob->Id(), u"", 100)->Data().size());
  bool lResumed = false;
  for (const auto& lMessage : lMessages)
    lResumed = lResumed || lMessage.find(u"resumed") != std::u16string::npos;
  EXPECT_TRUE(lResumed);
  auto lCheckpoints = FClient.ListFineTuningJobCheckpoints(lJob->Id());
  ASSERT_EQ(lCheckpoints->Data().size(), 2u);
  EXPECT_GT(lCheckpoints->Data()[0]->TrainLoss(), 0);
  EXPECT_EQ(FClient.ListFineTuningJobs()->Data().size(), 1u);
}

TEST_F(FamiliesService, SpeechIsAWavFileThatGrowsWithTheText) {
  std::vector<uintmax_t> lSizes;
  // A short and a longer text; the second file must come out larger.
  for (const char16_t* lText : {u"Hello", u"Hello there, how are you today?"}) {
    TozkOpenAIClass_Request_Speech lRequest;
    lRequest.SetModel(u"gpt-4o-mini-tts");
    lRequest.SetInput(lText);
    lRequest.SetVoice(u"alloy");
    lRequest.SetResponseFormat(u"wav");
    const std::u16string lPath =
        U16(FDir.Path + "/speech" + std::to_string(lSizes.size()) + ".wav");
    ASSERT_TRUE(FClient.CreateSpeechToFile(lRequest, lPath));
    std::ifstream lFile(UTF16ToUTF8(lPath), std::ios::binary);
    // Reads the 44-byte canonical WAV header: "RIFF" at 0, "WAVEfmt " at 8, and "data" at 36.
    std::string lHead(44, '\0');
    lFile.read(lHead.data(), 44);
    EXPECT_EQ(lHead.substr(0, 4), "RIFF");
    EXPECT_EQ(lHead.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(lHead.substr(36, 4), "data");
    const uintmax_t lSize = std::filesystem::file_size(UTF16ToUTF8(lPath));
    // The RIFF size names the rest of the file: nothing was cut off.
    const uint32_t lRiff = uint8_t(lHead[4]) | uint8_t(lHead[5]) << 8 | uint8_t(lHead[6]) << 16 |
                           uint32_t(uint8_t(lHead[7])) << 24;
    EXPECT_EQ(lRiff + 8u, lSize);
    lSizes.push_back(lSize);
  }
  EXPECT_GT(lSizes[1], lSizes[0]);
  // The service's default format is refused with a clear 400, and no file appears.
  TozkOpenAIClass_Request_Speech lMp3;
  lMp3.SetModel(u"tts-1");
  lMp3.SetInput(u"hi");
  lMp3.SetVoice(u"alloy");
  const std::u16string lNone = U16(FDir.Path + "/none.mp3");
  EXPECT_THROW(FClient.CreateSpeechToFile(lMp3, lNone), EIdHTTPProtocolException);
  // A refused request must leave no partial file behind.
  EXPECT_FALSE(std::filesystem::exists(UTF16ToUTF8(lNone)));
}

TEST_F(FamiliesService, SearchWithAFilterOnAttributes) {
  auto lStore = FClient._CreateVectorStore(u"docs");
  // The basic method returns the raw answer; wrapping it in the class gives the store's id.
  const std::u16string lStoreId = TozkOpenAIClass_VectorStore(lStore).Id();
  struct TDoc {
    const char* Name;
    const char* Text;
    const char16_t* Topic;
    // Double because SetNumber takes a number. Both texts contain "derivative", so the unfiltered
    // search finds both files.
    double Year;
  } lDocs[] = {{"calc.txt", "A derivative measures how a function changes.", u"maths", 2024},
               {"bio.txt", "A derivative of a cell line is a new culture.", u"biology", 2020}};
  for (const TDoc& lDoc : lDocs) {
    auto lFile = Upload(FClient, FDir.File(lDoc.Name, lDoc.Text), u"assistants");
    TozkOpenAIClass_Request_VectorStoreFile lAttach;
    lAttach.SetFileId(lFile->Id());
    // Static chunking of at most 100 tokens with a 10-token overlap; each short text fits in one
    // chunk.
    lAttach.ChunkingStrategy().Set_Type(u"static");
    lAttach.ChunkingStrategy().SetMaxChunkSizeTokens(100);
    lAttach.ChunkingStrategy().SetChunkOverlapTokens(10);
    lAttach.Attributes()->SetText(u"topic", lDoc.Topic);
    lAttach.Attributes()->SetNumber(u"year", lDoc.Year);
    auto lAttached = FClient.CreateVectorStoreFile(lStoreId, lAttach);
    EXPECT_EQ(lAttached->Attributes()->Text(u"topic"), lDoc.Topic);
    EXPECT_EQ(FClient.RetrieveVectorStoreFile(lStoreId, lFile->Id())->Status(), u"completed");
  }
  TozkOpenAIClass_Request_VectorStoreSearch lSearch;
  lSearch.SetQuery(u"derivative");
  auto lAll = FClient.SearchVectorStore(lStoreId, lSearch);
  EXPECT_EQ(lAll->Data().size(), 2u);

  // Both conditions must hold: topic equals "maths" and year is at least 2021. calc.txt (maths,
  // 2024) passes, while bio.txt (biology, 2020) fails both.
  auto lFilter = std::make_unique<TozkOpenAIClass_CompoundFilter>(u"and");
  auto lTopic = std::make_unique<TozkOpenAIClass_ComparisonFilter>(u"eq", u"topic");
  lTopic->SetText(u"maths");
  lFilter->Add(std::move(lTopic));
  auto lYear = std::make_unique<TozkOpenAIClass_ComparisonFilter>(u"gte", u"year");
  lYear->SetNumber(2021);
  lFilter->Add(std::move(lYear));
  lSearch.SetFilters(std::move(lFilter));
  lSearch.SetMaxNumResults(5);
  auto lFound = FClient.SearchVectorStore(lStoreId, lSearch);
  ASSERT_EQ(lFound->Data().size(), 1u);
  // A reference into lFound's data, valid while lFound is alive.
  auto& lHit = *lFound->Data()[0];
  EXPECT_EQ(lHit.FileName(), u"calc.txt");
  EXPECT_GT(lHit.Score(), 0);
  EXPECT_EQ(lHit.Attributes()->Number(u"year"), 2024);
  ASSERT_FALSE(lHit.Content().empty());
  EXPECT_NE(lHit.Content()[0]->Text().find(u"derivative"), std::u16string::npos);

  // The attributes change, and the content of the file reads back.
  TozkOpenAIClass_Request_VectorStoreFileAttributes lUpdate;
  // Only topic is sent; year is gone afterwards, so the update replaces the attribute set rather
  // than merging into it.
  lUpdate.Attributes()->SetText(u"topic", u"physics");
  auto lUpdated = FClient.UpdateVectorStoreFileAttributes(lStoreId, lHit.FileId(), lUpdate);
  EXPECT_EQ(lUpdated->Attributes()->Text(u"topic"), u"physics");
  EXPECT_FALSE(lUpdated->Attributes()->Has(u"year"));
  // The same filter now finds nothing, because topic no longer equals "maths".
  EXPECT_EQ(FClient.SearchVectorStore(lStoreId, lSearch)->Data().size(), 0u);
  EXPECT_EQ(FClient.RetrieveVectorStoreFileContent(lStoreId, lHit.FileId())->Text(),
            u"A derivative measures how a function changes.");
}

TEST_F(FamiliesService, EmbeddingsWithDimensionsInBase64) {
  std::vector<std::vector<double>> lVectors;
  // The same request twice: first as plain floats, then as base64 that the client decodes into
  // doubles.
  for (const char16_t* lFormat : {u"float", u"base64"}) {
    TozkOpenAIClass_Request_Embeddings lRequest;
    lRequest.SetModel(u"text-embedding-3-small");
    lRequest.SetInput(u"the same words");
    lRequest.SetDimensions(16);
    lRequest.SetEncodingFormat(lFormat);
    auto lAnswer = FClient.CreateEmbeddings(lRequest);
    ASSERT_EQ(lAnswer->Data().size(), 1u);
    lVectors.push_back(lAnswer->Data()[0]->Embedding());
  }
  ASSERT_EQ(lVectors[1].size(), 16u);
  ASSERT_EQ(lVectors[0].size(), 16u);
  // The tolerance allows for the float32 values against the decimal numbers of the float answer.
  for (size_t i = 0; i < 16; ++i)
    EXPECT_NEAR(lVectors[1][i], lVectors[0][i], 1e-6) << i; // float32 against its decimal form
}

TEST_F(FamiliesService, StreamedTranscriptionOfSpokenText) {
  // Produces a WAV file to transcribe, since the test needs real spoken audio as input.
  TozkOpenAIClass_Request_Speech lSpeech;
  lSpeech.SetModel(u"tts-1");
  lSpeech.SetInput(u"one two three");
  lSpeech.SetVoice(u"alloy");
  lSpeech.SetResponseFormat(u"wav");
  const std::u16string lWav = U16(FDir.Path + "/said.wav");
  ASSERT_TRUE(FClient.CreateSpeechToFile(lSpeech, lWav));
  TozkOpenAIClass_Request_Transcription lRequest;
  lRequest.SetModel(u"gpt-4o-mini-transcribe");
  lRequest.SetFile(lWav);
  // Asks for log probabilities, which every delta event must then carry.
  lRequest.Include().push_back(u"logprobs");
  std::u16string lJoined;
  int lDeltas = 0;
  auto lDone = FClient.CreateTranscriptionStream(
      lRequest, [&](const TozkOpenAIClass_TranscriptionStreamEvent& aEvent) {
        // Other event types, such as the final done event, are skipped; only delta events are
        // counted and joined.
        if (aEvent._Type() != u"transcript.text.delta") return;
        ++lDeltas;
        lJoined += aEvent.Delta();
        EXPECT_FALSE(aEvent.Logprobs().empty());
      });
  EXPECT_GT(lDeltas, 1);
  EXPECT_FALSE(lDone->Text().empty());
  // The joined deltas must equal the final text exactly, so no piece may be lost or repeated.
  EXPECT_EQ(lJoined, lDone->Text());
  // The same request without streaming, with word timestamps.
  lRequest.SetResponseFormat(u"verbose_json");
  // Clears the logprobs include before asking for word timestamps in verbose_json.
  lRequest.Include().clear();
  lRequest.TimestampGranularities() = {u"word"};
  auto lVerbose = FClient.CreateTranscriptionFromFile(lRequest);
  EXPECT_EQ(lVerbose->Text(), lDone->Text());
  EXPECT_FALSE(lVerbose->Words().empty());
}

TEST_F(FamiliesService, PagerAcrossThreePagesOfFiles) {
  std::vector<std::u16string> lIds;
  // Five files of purpose "assistants" are uploaded in order, then one batch file that the
  // filtered listing must skip.
  lIds.reserve(5);
  for (int i = 0; i < 5; ++i)
    lIds.push_back(
        Upload(FClient, FDir.File("f" + std::to_string(i) + ".txt", "x"), u"assistants")->Id());
  Upload(FClient, FDir.File("other.jsonl", "{}\n"), u"batch");
  std::vector<std::u16string> lSeen;
  auto lPager = OpenAIPager([&](const std::u16string& aAfter) {
    // Two per page in ascending order gives pages of 2, 2 and 1, so three pages; the seen ids must
    // equal upload order.
    return FClient.ListFiles(u"assistants", 2, u"asc", aAfter);
  });
  for (TozkOpenAIClass_Response_File& lFile : lPager) lSeen.push_back(lFile.Id());
  EXPECT_EQ(lSeen, lIds);
  EXPECT_EQ(lPager.Pages(), 3);
  // The listing without parameters still lists them all, the batch file too.
  EXPECT_EQ(FClient.ListFiles()->Data().size(), 6u);
}

} // namespace
