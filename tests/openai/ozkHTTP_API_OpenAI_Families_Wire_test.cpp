// Wire tests of the families beside the catalogue against the loopback recording server, for
// OpenAI (with and without an organization) and Azure: method, target, header lines and body
// of every new method, JSON bodies checked against the API description's request schemas and
// multipart bodies parsed back by Python's email parser. Then what only a scripted answer
// shows: speech into a file that appears whole or not at all, a streamed transcription, and
// the pager across pages.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Paging.h"
#include "openai/ozkHTTP_API_OpenAI_SchemaCheck.h"
#include "openai/ozkOpenAITestServer.h"
#include "openai/ozkOpenAIWireSetup.h"

using ozktest::TCannedResponse;
using ozktest::TOpenAIRecordingServer;
using ozktest::TProviderSetup;
using ozktest::TRecordedRequest;

namespace {

// Converts UTF-16 text to the UTF-8 std::string form that recorded requests, trace messages and
// file paths use here.
std::string U8(const std::u16string& aText) {
  return UTF16ToUTF8(aText);
}

// A function-local static, so the schema file is read once, on first use, and shared by every test
// in this file; each test asserts Loaded() first because Check on an unloaded checker would prove
// nothing.
const ozktest::TSchemaChecker& Schemas() {
  static const ozktest::TSchemaChecker lChecker(OZK_OPENAI_TEST_DIR
                                                "/families_request_schemas.json");
  return lChecker;
}

// A fresh folder, removed afterwards.
struct TTempDir {
  // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array rather
  // than a string literal; Path keeps a copy of the created folder's name.
  TTempDir() {
    char lTemplate[] = "/tmp/ozk_families_XXXXXX";
    Path = ::mkdtemp(lTemplate);
  }
  // Removes the folder and everything in it, including files the client under test wrote there.
  ~TTempDir() { std::filesystem::remove_all(Path); }
  // Writes aData byte for byte in binary mode, replacing any file of that name; the temporary
  // stream is closed at the end of the full expression, so the file is complete before its path is
  // returned.
  std::string File(const std::string& aName, const std::string& aData) const {
    std::ofstream(Path + "/" + aName, std::ios::binary)
        .write(aData.data(), static_cast<long>(aData.size()));
    return Path + "/" + aName;
  }
  // Lists plain file names in directory order, which is unspecified; the tests compare it only
  // with one-element vectors, so a single stray file, such as a leftover partial download, makes
  // the comparison fail.
  std::vector<std::string> Names() const {
    std::vector<std::string> lNames;
    for (const auto& lEntry : std::filesystem::directory_iterator(Path))
      lNames.push_back(lEntry.path().filename().string());
    return lNames;
  }
  std::string Path;
};

using A = TozkHTTP_API_OpenAI;
using TCall = std::function<void(A&, const TTempDir&)>;

// How a case's body must look: none, a JSON body satisfying Schema, or a form.
struct TWireCase {
  // Shown by SCOPED_TRACE and used as the key into ExpectedParts for form cases.
  const char* Name;
  // Must send exactly one request, since the test pairs the n-th case with the n-th recorded
  // request.
  TCall Call;
  const char* Method;
  std::string Path; // below the base URL, query included
  // When set, the request must carry the OpenAI-Beta line as well.
  bool Beta;
  const char* Schema; // JSON body: the request schema; "" no body; "form" a multipart form
  // Substrings that must appear verbatim in the raw body, for what a schema cannot pin down: exact
  // numbers, key order, nesting and escaping.
  std::vector<std::string> BodyHolds = {};
};

// Builds and(eq topic "maths", or(gte year 2020, in tag ["a","b"]), ne draft true), mixing text,
// number, list and boolean values two levels deep. Add hands back a pointer to the child it now
// owns, which lets the or-filter be filled after it was moved in. The child order here is the
// order the SearchVectorStore case expects in the body.
std::unique_ptr<TozkOpenAIClass_CompoundFilter> NestedFilter() {
  auto lAll = std::make_unique<TozkOpenAIClass_CompoundFilter>(u"and");
  auto lTopic = std::make_unique<TozkOpenAIClass_ComparisonFilter>(u"eq", u"topic");
  lTopic->SetText(u"maths");
  lAll->Add(std::move(lTopic));
  auto lEither = lAll->Add(std::make_unique<TozkOpenAIClass_CompoundFilter>(u"or"));
  auto lYear = std::make_unique<TozkOpenAIClass_ComparisonFilter>(u"gte", u"year");
  lYear->SetNumber(2020);
  lEither->Add(std::move(lYear));
  auto lTags = std::make_unique<TozkOpenAIClass_ComparisonFilter>(u"in", u"tag");
  lTags->SetTexts({u"a", u"b"});
  lEither->Add(std::move(lTags));
  auto lDraft = std::make_unique<TozkOpenAIClass_ComparisonFilter>(u"ne", u"draft");
  lDraft->SetBoolean(true);
  lAll->Add(std::move(lDraft));
  return lAll;
}

// The cases run in this order against one client and one server, so a case's position is also the
// index of its recorded request. Paths are given relative to the base URL; Target turns them into
// the provider's form.
std::vector<TWireCase> WireCases() {
  return {
      {"ListFiles", [](A& c, const TTempDir&) { c.ListFiles(); }, "GET", "/files", false, ""},
      {"ListFilesWithParameters",
       [](A& c, const TTempDir&) { c.ListFiles(u"batch", 2, u"asc", u"file-1"); }, "GET",
       "/files?purpose=batch&limit=2&order=asc&after=file-1", false, ""},
      {"CreateUpload",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_Upload r;
         r.SetFileName(u"big.jsonl");
         r.SetPurpose(u"batch");
         r.SetBytes(5000000000); // past 32 bits
         r.SetMimeType(u"text/jsonl");
         r.SetExpiresAfterSeconds(7200);
         c.CreateUpload(r);
       },
       "POST",
       "/uploads",
       false,
       "CreateUploadRequest",
       {"\"bytes\":5000000000"}},
      {"AddUploadPart",
       [](A& c, const TTempDir&) {
         // The bytes include a zero byte and 0xFF, so ExpectedParts can tell whether the part data
         // was sent as raw bytes.
         c.AddUploadPart(u"upload_1", TIdBytes{0, 1, 2, 0xFF});
       },
       "POST", "/uploads/upload_1/parts", false, "form"},
      {"CompleteUpload",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_CompleteUpload r;
         // BodyHolds checks that the ids keep the order in which they were added.
         r.PartIds()->Add(u"part_1");
         r.PartIds()->Add(u"part_2");
         r.SetMd5(u"0123456789abcdef0123456789abcdef");
         c.CompleteUpload(u"upload_1", r);
       },
       "POST",
       "/uploads/upload_1/complete",
       false,
       "CompleteUploadRequest",
       {"\"part_ids\":[\"part_1\",\"part_2\"]"}},
      {"CancelUpload", [](A& c, const TTempDir&) { c.CancelUpload(u"upload_1"); }, "POST",
       "/uploads/upload_1/cancel", false, ""},
      {"CreateBatch",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_Batch r;
         r.SetInputFileId(u"file-in");
         r.SetEndpoint(u"/v1/chat/completions");
         r.MetaData()->Add(u"run=nightly");
         r.SetOutputExpiresAfterSeconds(3600);
         // completion_window is never set on the request, yet BodyHolds expects "24h", so the
         // client has to supply it.
         c.CreateBatch(r);
       },
       "POST",
       "/batches",
       false,
       "CreateBatchRequest",
       {"\"completion_window\":\"24h\""}},
      {"RetrieveBatch", [](A& c, const TTempDir&) { c.RetrieveBatch(u"batch 1"); }, "GET",
       "/batches/batch%201", false, ""},
      {"CancelBatch", [](A& c, const TTempDir&) { c.CancelBatch(u"batch_1"); }, "POST",
       "/batches/batch_1/cancel", false, ""},
      {"ListBatches", [](A& c, const TTempDir&) { c.ListBatches(u"batch_0", 5); }, "GET",
       "/batches?after=batch_0&limit=5", false, ""},
      {"CreateFineTuningJob",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_FineTuningJob r;
         r.SetModel(u"gpt-4o-mini");
         r.SetTrainingFile(u"file-train");
         r.SetValidationFile(u"file-valid");
         r.SetSuffix(u"tutor");
         r.SetSeed(42);
         // With a method type set, the expected body nests the hyperparameters under
         // method.supervised; the next case, which sets none, expects them at the top level
         // instead.
         r.SetMethodType(u"supervised");
         r.SetNEpochs(3);
         r.SetLearningRateMultiplier(0.5);
         r.MetaData()->Add(u"team=core");
         c.CreateFineTuningJob(r);
       },
       "POST",
       "/fine_tuning/jobs",
       false,
       "CreateFineTuningJobRequest",
       {"\"method\":{\"type\":\"supervised\",\"supervised\":{\"hyperparameters\":"}},
      {"CreateFineTuningJobTopLevelHyperparameters",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_FineTuningJob r;
         r.SetModel(u"gpt-4o-mini");
         r.SetTrainingFile(u"file-train");
         r.SetBatchSize(8);
         c.CreateFineTuningJob(r);
       },
       "POST",
       "/fine_tuning/jobs",
       false,
       "CreateFineTuningJobRequest",
       {"\"hyperparameters\":{\"batch_size\":8}"}},
      {"ListFineTuningJobs", [](A& c, const TTempDir&) { c.ListFineTuningJobs(); }, "GET",
       "/fine_tuning/jobs", false, ""},
      {"RetrieveFineTuningJob", [](A& c, const TTempDir&) { c.RetrieveFineTuningJob(u"ftjob-1"); },
       "GET", "/fine_tuning/jobs/ftjob-1", false, ""},
      {"CancelFineTuningJob", [](A& c, const TTempDir&) { c.CancelFineTuningJob(u"ftjob-1"); },
       "POST", "/fine_tuning/jobs/ftjob-1/cancel", false, ""},
      {"PauseFineTuningJob", [](A& c, const TTempDir&) { c.PauseFineTuningJob(u"ftjob-1"); },
       "POST", "/fine_tuning/jobs/ftjob-1/pause", false, ""},
      {"ResumeFineTuningJob", [](A& c, const TTempDir&) { c.ResumeFineTuningJob(u"ftjob-1"); },
       "POST", "/fine_tuning/jobs/ftjob-1/resume", false, ""},
      {"ListFineTuningJobEvents",
       [](A& c, const TTempDir&) { c.ListFineTuningJobEvents(u"ftjob-1", u"ftevent-9", 2); }, "GET",
       "/fine_tuning/jobs/ftjob-1/events?after=ftevent-9&limit=2", false, ""},
      {"ListFineTuningJobCheckpoints",
       [](A& c, const TTempDir&) { c.ListFineTuningJobCheckpoints(u"ftjob-1", u"", 3); }, "GET",
       "/fine_tuning/jobs/ftjob-1/checkpoints?limit=3", false, ""},
      {"CreateSpeech",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_Speech r;
         r.SetModel(u"gpt-4o-mini-tts");
         // The input is escaped before it is handed over, and the expected body has the quotes
         // escaped only once, so the case requires the input to be written as given, with no
         // second escaping.
         r.SetInput(EscapeJSONString(u"[Say] \"hi\""));
         r.SetVoice(u"alloy");
         r.SetInstructions(u"Calm.");
         r.SetResponseFormat(u"wav");
         r.SetSpeed(1.25);
         TMemoryStream lAudio;
         c.CreateSpeech(r, lAudio);
       },
       "POST",
       "/audio/speech",
       false,
       "CreateSpeechRequest",
       {"\"input\":\"[Say] \\\"hi\\\"\""}},
      {"SearchVectorStore",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_VectorStoreSearch r;
         // A query that starts with a bracket has to arrive as a JSON string; the schema check
         // rejects the body otherwise.
         r.SetQuery(u"[what] is a derivative");
         r.SetRewriteQuery(true);
         r.SetMaxNumResults(5);
         r.SetFilters(NestedFilter());
         r.SetRanker(u"auto");
         r.SetScoreThreshold(0.25);
         c.SearchVectorStore(u"vs_1", r);
       },
       "POST",
       "/vector_stores/vs_1/search",
       true,
       "VectorStoreSearchRequest",
       {"\"filters\":{\"type\":\"and\",\"filters\":[{\"type\":\"eq\",\"key\":\"topic\","
        "\"value\":\"maths\"},{\"type\":\"or\",\"filters\":[{\"type\":\"gte\",\"key\":\"year\","
        "\"value\":2020},{\"type\":\"in\",\"key\":\"tag\",\"value\":[\"a\",\"b\"]}]},"
        "{\"type\":\"ne\",\"key\":\"draft\",\"value\":true}]}"}},
      {"SearchVectorStoreQueries",
       [](A& c, const TTempDir&) {
         // Several queries go into a single "query" array, and "{two}" has to come out quoted
         // rather than as raw JSON.
         TozkOpenAIClass_Request_VectorStoreSearch r;
         r.Queries()->Add(u"one");
         r.Queries()->Add(u"{two}");
         c.SearchVectorStore(u"vs_1", r);
       },
       "POST",
       "/vector_stores/vs_1/search",
       true,
       "VectorStoreSearchRequest",
       {"\"query\":[\"one\",\"{two}\"]"}},
      {"CreateVectorStoreFileWithAttributes",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_VectorStoreFile r;
         r.SetFileId(u"file-1");
         r.ChunkingStrategy().Set_Type(u"static");
         r.ChunkingStrategy().SetMaxChunkSizeTokens(200);
         r.ChunkingStrategy().SetChunkOverlapTokens(50);
         // Attributes of text, number and boolean type are expected in insertion order, with false
         // written out rather than dropped.
         r.Attributes()->SetText(u"topic", u"maths");
         r.Attributes()->SetNumber(u"year", 2024);
         r.Attributes()->SetBoolean(u"draft", false);
         c.CreateVectorStoreFile(u"vs_1", r);
       },
       "POST",
       "/vector_stores/vs_1/files",
       true,
       "CreateVectorStoreFileRequest",
       {"\"attributes\":{\"topic\":\"maths\",\"year\":2024,\"draft\":false}"}},
      {"UpdateVectorStoreFileAttributes",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_VectorStoreFileAttributes r;
         r.Attributes()->SetText(u"topic", u"physics");
         c.UpdateVectorStoreFileAttributes(u"vs_1", u"file-1", r);
       },
       "POST", "/vector_stores/vs_1/files/file-1", true, "UpdateVectorStoreFileAttributesRequest"},
      {"RetrieveVectorStoreFileContent",
       [](A& c, const TTempDir&) { c.RetrieveVectorStoreFileContent(u"vs_1", u"file-1"); }, "GET",
       "/vector_stores/vs_1/files/file-1/content", true, ""},
      {"CreateEmbeddingsDimensionsBase64",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_Embeddings r;
         r.SetModel(u"text-embedding-3-small");
         r.SetInput(u"hello");
         r.SetDimensions(8);
         r.SetEncodingFormat(u"base64");
         c.CreateEmbeddings(r);
       },
       "POST",
       "/embeddings",
       false,
       "CreateEmbeddingRequest",
       {"\"dimensions\":8", "\"encoding_format\":\"base64\""}},
      {"CreateImageToday",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_Image r;
         r.SetPrompt(u"a red kite");
         r.SetResponseFormat(u"");
         r.SetModel(u"gpt-image-1");
         r.SetQuality(u"high");
         r.SetOutputFormat(u"webp");
         r.SetBackground(u"transparent");
         // A compression of zero must still be written; BodyHolds looks for
         // "output_compression":0.
         r.SetOutputCompression(0);
         r.SetSize(u"1024x1536");
         c.CreateImage(r);
       },
       "POST",
       "/images/generations",
       false,
       "CreateImageRequest",
       {"\"output_compression\":0"}},
      {"CreateImageStyle",
       [](A& c, const TTempDir&) {
         TozkOpenAIClass_Request_Image r;
         r.SetPrompt(u"a kite");
         r.SetModel(u"dall-e-3");
         r.SetStyle(u"natural");
         r.SetQuality(u"hd");
         c.CreateImage(r);
       },
       "POST",
       "/images/generations",
       false,
       "CreateImageRequest",
       {"\"style\":\"natural\""}},
      {"CreateTranscriptionToday",
       [](A& c, const TTempDir& d) {
         TozkOpenAIClass_Request_Transcription r;
         r.SetModel(u"gpt-4o-transcribe");
         // The request gets the full path of a file in the temporary folder, while the form part
         // is expected to carry only its name, "voice.wav".
         r.SetFile(UTF8ToUTF16(d.File("voice.wav", "RIFF....WAVE")));
         r.SetResponseFormat(u"verbose_json");
         r.Include().push_back(u"logprobs");
         // Two granularities must yield two repeated "timestamp_granularities[]" parts, in this
         // order.
         r.TimestampGranularities() = {u"word", u"segment"};
         r.SetChunkingStrategy(u"auto");
         c.CreateTranscriptionFromFile(r);
       },
       "POST", "/audio/transcriptions", false, "form"},
  };
}

// The parts each form case must carry, in order: name, file name (empty for a plain field),
// data.
std::vector<std::vector<std::string>> ExpectedParts(const std::string& aCase) {
  // The expected data is built with an explicit length of 4 because it begins with a zero byte,
  // which a C-string constructor would take as the end, leaving an empty string.
  if (aCase == "AddUploadPart") return {{"data", "part", std::string("\0\1\2\xFF", 4)}};
  if (aCase == "CreateTranscriptionToday")
    return {{"model", "", "gpt-4o-transcribe"},        {"file", "voice.wav", "RIFF....WAVE"},
            {"response_format", "", "verbose_json"},   {"include[]", "", "logprobs"},
            {"timestamp_granularities[]", "", "word"}, {"timestamp_granularities[]", "", "segment"},
            {"chunking_strategy", "", "auto"}};
  // Non-form cases never ask. A form case missing here gets no parts, so its size assertion fails.
  return {};
}

// Parameterised by provider setup; gtest builds a fresh fixture for each test, so every
// instantiation has its own server and temporary folder.
class WireFamilies : public ::testing::TestWithParam<TProviderSetup> {
 protected:
  // On OpenAI, "/v1" is prefixed. On Azure, paths go under the "dep-1" deployment with api-version
  // joined by "&" if a query exists, else by "?". For example, "/batches?after=batch_0&limit=5"
  // becomes "/openai/deployments/dep-1/batches?after=batch_0&limit=5&api-version=…". Image
  // generation alone takes a separate target outside the deployment.
  std::string Target(const std::string& aPath) const {
    if (GetParam().Provider == oapvOpenAI) return "/v1" + aPath;
    if (aPath == "/images/generations")
      return "/openai/images/generations:submit?api-version=2024-05-15";
    const char* lJoin = aPath.find('?') == std::string::npos ? "?" : "&";
    return "/openai/deployments/dep-1" + aPath + lJoin + "api-version=2024-05-15";
  }

  // Lists the header lines expected in order: Azure's api-key, or OpenAI's bearer token plus the
  // organization when one is set, then the beta line, then a JSON Content-Type only for JSON
  // bodies. A form's Content-Type is removed by the test and checked through multipart parsing
  // instead.
  std::vector<std::string> ExpectedLines(const TWireCase& aCase) const {
    std::vector<std::string> lLines;
    if (GetParam().Provider == oapvAzure) {
      lLines.push_back("api-key: sk-test");
    } else {
      lLines.push_back("Authorization: Bearer sk-test");
      if (!GetParam().Organization.empty())
        lLines.push_back("OpenAI-Organization: " + U8(GetParam().Organization));
    }
    if (aCase.Beta) lLines.push_back("OpenAI-Beta: assistants=v2");
    const std::string lSchema = aCase.Schema;
    if (!lSchema.empty() && lSchema != "form") lLines.push_back("Content-Type: application/json");
    return lLines;
  }

  // Records every request this fixture's client sends; its Origin is what the client is pointed
  // at.
  TOpenAIRecordingServer FServer;
  TTempDir FDir;
};

TEST_P(WireFamilies, EveryNewMethod) {
  ASSERT_TRUE(Schemas().Loaded());
  TozkHTTP_API_OpenAI lClient;
  ozktest::ConfigureForServer(lClient, GetParam(), FServer.Origin());
  // Only lines with these names are compared, so host, length and other transport headers do not
  // affect the test.
  const std::vector<std::string> lNames = {"Authorization", "OpenAI-Organization", "api-key",
                                           "OpenAI-Beta", "Content-Type"};
  int lIndex = 0;
  for (const TWireCase& lCase : WireCases()) {
    SCOPED_TRACE(lCase.Name);
    lCase.Call(lClient, FDir);
    // An assertion rather than an expectation: if a case sent no request or two, every later case
    // would be matched with the wrong recorded request.
    ASSERT_EQ(FServer.Count(), lIndex + 1);
    const TRecordedRequest lRequest = FServer.Request(lIndex++);
    EXPECT_EQ(lRequest.Method, lCase.Method);
    EXPECT_EQ(lRequest.Target, Target(lCase.Path));
    std::vector<std::string> lLines = lRequest.LinesNamed(lNames);
    const std::string lSchema = lCase.Schema;
    if (lSchema == "form") {
      // rfind with position 0 tests for the prefix, so only the Content-Type line is removed.
      std::erase_if(lLines, [](const std::string& l) { return l.rfind("Content-Type:", 0) == 0; });
      // The boundary comes from the recorded Content-Type header, so a header that disagrees with
      // the body shows up as wrong or missing parts.
      const auto lParts = ozktest::ParseMultipart(lRequest.Body, lRequest.Header("Content-Type"));
      const auto lExpected = ExpectedParts(lCase.Name);
      ASSERT_EQ(lParts.size(), lExpected.size());
      for (size_t i = 0; i < lParts.size(); ++i) {
        EXPECT_EQ(lParts[i].Name, lExpected[i][0]);
        EXPECT_EQ(lParts[i].FileName, lExpected[i][1]);
        EXPECT_EQ(lParts[i].Data, lExpected[i][2]);
      }
    } else if (lSchema.empty()) {
      EXPECT_EQ(lRequest.Body, "");
    } else {
      // Check returns an empty string when the body satisfies the named schema, otherwise a
      // message; the body is printed when it fails.
      EXPECT_EQ(Schemas().Check(UTF8ToUTF16(lRequest.Body), UTF8ToUTF16(lSchema)), "")
          << lRequest.Body;
    }
    for (const std::string& lHeld : lCase.BodyHolds)
      EXPECT_NE(lRequest.Body.find(lHeld), std::string::npos) << lRequest.Body;
    EXPECT_EQ(lLines, ExpectedLines(lCase));
  }
}

// Three setups: plain OpenAI, OpenAI with an organization (which adds one header line), and Azure
// (different authentication and targets). The lambda turns each setup's Name into the test name
// suffix.
INSTANTIATE_TEST_SUITE_P(Providers, WireFamilies,
                         ::testing::Values(TProviderSetup{"OpenAI", oapvOpenAI, u""},
                                           TProviderSetup{"OpenAIWithOrganization", oapvOpenAI,
                                                          u"org-7"},
                                           TProviderSetup{"Azure", oapvAzure, u""}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// The checker must catch what the bodies above could get wrong, or their checks prove nothing.
TEST(FamiliesSchemaCheck, CatchesFaultsOfTheNewBodies) {
  ASSERT_TRUE(Schemas().Loaded());
  // Each body breaks one rule the client's bodies could break: an unknown comparison "like" nested
  // two filters deep, 51 results, an upload with no byte count, a learning-rate multiplier of 0,
  // an over-long attribute name, and a speed of 5.
  struct TCase {
    const char* Schema;
    std::u16string Body;
  } lCases[] = {
      // A nested filter of an unknown comparison, two levels down.
      {"VectorStoreSearchRequest",
       u"{\"query\":\"q\",\"filters\":{\"type\":\"and\",\"filters\":[{\"type\":\"or\","
       u"\"filters\":[{\"type\":\"like\",\"key\":\"k\",\"value\":1}]}]}}"},
      {"VectorStoreSearchRequest", u"{\"query\":\"q\",\"max_num_results\":51}"},
      {"CreateUploadRequest", u"{\"filename\":\"f\",\"purpose\":\"batch\",\"mime_type\":\"t\"}"},
      {"CreateFineTuningJobRequest",
       u"{\"model\":\"m\",\"training_file\":\"f\",\"hyperparameters\":"
       u"{\"learning_rate_multiplier\":0}}"},
      {"UpdateVectorStoreFileAttributesRequest",
       u"{\"attributes\":{\"a-name-far-longer-than-sixty-four-characters-which-the-api-refuses-"
       u"xx\":1}}"},
      {"CreateSpeechRequest", u"{\"model\":\"m\",\"input\":\"i\",\"voice\":\"alloy\",\"speed\":5}"},
  };
  // Every one of these must be rejected, which means a non-empty message from Check.
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(U8(lCase.Body));
    EXPECT_NE(Schemas().Check(lCase.Body, UTF8ToUTF16(lCase.Schema)), "");
  }
}

// --- Speech into a file ------------------------------------------------------------------------

TEST(FamiliesSpeechFile, WholeFileOrNoFile) {
  // Sixteen header bytes, given an explicit length because they include zero bytes, followed by 64
  // bytes of 0x7f, for 80 bytes in all; the file must come back identical, zero bytes included.
  const std::string lWav = std::string("RIFF\x24\0\0\0WAVEfmt ", 16) + std::string(64, '\x7f');
  // Captured by reference in the handler, so changing it switches every later answer between the
  // audio and an error.
  int lStatus = 200;
  TOpenAIRecordingServer lServer([&](const TRecordedRequest&, int) {
    TCannedResponse lAnswer;
    lAnswer.Status = lStatus;
    lAnswer.Reason = lStatus == 200 ? "OK" : "Bad Request";
    lAnswer.Body = lStatus == 200 ? lWav : "{\"error\":{\"message\":\"no voice\"}}";
    lAnswer.ContentType = lStatus == 200 ? "audio/wav" : "application/json";
    return lAnswer;
  });
  TozkHTTP_API_OpenAI lClient;
  ozktest::ConfigureForServer(lClient, {"OpenAI", oapvOpenAI, u""}, lServer.Origin());
  TTempDir lDir;
  const std::u16string lTarget = UTF8ToUTF16(lDir.Path + "/speech.wav");
  TozkOpenAIClass_Request_Speech lRequest;
  lRequest.SetModel(u"tts-1");
  lRequest.SetInput(u"hello");
  lRequest.SetVoice(u"alloy");

  // Success returns true, the file holds exactly the body, and the folder holds nothing else, so
  // no partial file is left behind.
  ASSERT_TRUE(lClient.CreateSpeechToFile(lRequest, lTarget));
  EXPECT_EQ(ozktest::ReadFileBytes(U8(lTarget)), lWav);
  EXPECT_EQ(lDir.Names(), std::vector<std::string>{"speech.wav"});

  lStatus = 400;
  const std::u16string lOther = UTF8ToUTF16(lDir.Path + "/other.wav");
  // With no error handler set, the HTTP error is thrown to the caller, and no other.wav appears.
  EXPECT_THROW(lClient.CreateSpeechToFile(lRequest, lOther), EIdHTTPProtocolException);
  // A failed answer leaves neither the file nor its partial form, and the older file is kept.
  EXPECT_THROW(lClient.CreateSpeechToFile(lRequest, lTarget), EIdHTTPProtocolException);
  EXPECT_EQ(lDir.Names(), std::vector<std::string>{"speech.wav"});
  EXPECT_EQ(ozktest::ReadFileBytes(U8(lTarget)), lWav);
  // A failure the error event takes: no file, and false says so.
  lClient.OnHTTPAPIException = [](TozkHTTPAPI_client*, Exception&) {};
  EXPECT_FALSE(lClient.CreateSpeechToFile(lRequest, lOther));
  EXPECT_EQ(lDir.Names(), std::vector<std::string>{"speech.wav"});
  // A folder that does not exist fails before any request, naming the file.
  lClient.OnHTTPAPIException = nullptr;
  // An unchanged count afterwards shows the folder was checked before anything was sent.
  const int lBefore = lServer.Count();
  EXPECT_THROW(lClient.CreateSpeechToFile(lRequest, UTF8ToUTF16(lDir.Path + "/no/such.wav")),
               Exception);
  EXPECT_EQ(lServer.Count(), lBefore);
}

// --- Upload in parts --------------------------------------------------------------------------

TEST(FamiliesUploadInParts, SlicesInOrderAndACancelAfterAFailedPart) {
  // 10 bytes in parts of 4: the third part would be the last two bytes.
  for (bool lFailSecond : {false, true}) {
    SCOPED_TRACE(lFailSecond ? "second part fails" : "all parts taken");
    // Answers part requests with ids built from the request index. The create request has index 0,
    // so the parts get part_1, part_2 and part_3. When lFailSecond is set, index 2, the second
    // part, gets a 500. Create, complete and cancel all get the same upload_1 answer.
    TOpenAIRecordingServer lServer([&](const TRecordedRequest& aRequest, int aIndex) {
      if (aRequest.Target.find("/parts") != std::string::npos) {
        if (lFailSecond && aIndex == 2) return TCannedResponse{500, "Server Error", "{}"};
        return TCannedResponse{200, "OK", "{\"id\":\"part_" + std::to_string(aIndex) + "\"}"};
      }
      return TCannedResponse{200, "OK", "{\"id\":\"upload_1\",\"status\":\"pending\"}"};
    });
    TozkHTTP_API_OpenAI lClient;
    ozktest::ConfigureForServer(lClient, {"OpenAI", oapvOpenAI, u""}, lServer.Origin());
    TTempDir lDir;
    // Ten bytes in chunks of 4 give slices "0123", "4567" and "89".
    const std::string lPath = lDir.File("ten.bin", "0123456789");
    if (lFailSecond) {
      EXPECT_THROW(lClient.UploadFileInParts(UTF8ToUTF16(lPath), u"assistants", u"x/y", 4),
                   EIdHTTPProtocolException);
    } else {
      lClient.UploadFileInParts(UTF8ToUTF16(lPath), u"assistants", u"x/y", 4);
    }
    std::vector<std::string> lTargets;
    std::vector<std::string> lData;
    // Records every target in order, along with the data of the single part each parts request
    // carries.
    for (int i = 0; i < lServer.Count(); ++i) {
      const TRecordedRequest lRequest = lServer.Request(i);
      lTargets.push_back(lRequest.Target);
      if (lRequest.Target.find("/parts") != std::string::npos)
        lData.push_back(
            ozktest::ParseMultipart(lRequest.Body, lRequest.Header("Content-Type"))[0].Data);
    }
    // The create request must state the total size, 10, before any part is sent.
    EXPECT_NE(lServer.Request(0).Body.find("\"bytes\":10"), std::string::npos);
    if (lFailSecond) {
      // After the failed second part no third part is sent, and a cancel for the same upload
      // follows.
      EXPECT_EQ(lTargets, (std::vector<std::string>{"/v1/uploads", "/v1/uploads/upload_1/parts",
                                                    "/v1/uploads/upload_1/parts",
                                                    "/v1/uploads/upload_1/cancel"}));
      EXPECT_EQ(lData, (std::vector<std::string>{"0123", "4567"}));
    } else {
      EXPECT_EQ(lTargets.back(), "/v1/uploads/upload_1/complete");
      EXPECT_EQ(lData, (std::vector<std::string>{"0123", "4567", "89"}));
      // Request 4 is the complete call: request 0 was the create and 1 to 3 were the parts. It
      // must list the part ids in the order the parts were sent.
      EXPECT_NE(lServer.Request(4).Body.find("\"part_ids\":[\"part_1\",\"part_2\",\"part_3\"]"),
                std::string::npos)
          << lServer.Request(4).Body;
    }
  }
}

// --- Streamed transcription ------------------------------------------------------------------

TEST(FamiliesTranscriptionStream, DeltasThenTheWholeText) {
  // In the first case, the second event names its type only on the "event:" line, so the client
  // has to take the type from there. Its deltas, "Hello " and "world.", add up to the done text,
  // and only the first carries a logprob, so the expected count is 1.
  struct TCase {
    const char* Name;
    std::string Events;
    std::string Failure; // empty: succeeds with "Hello world."
  } lCases[] = {
      {"deltas and done",
       "data: {\"type\":\"transcript.text.delta\",\"delta\":\"Hello \",\"logprobs\":[{\"token\":"
       "\"Hello\",\"logprob\":-0.5}]}\n\n"
       "event: transcript.text.delta\ndata: {\"delta\":\"world.\"}\n\n"
       "data: {\"type\":\"transcript.text.done\",\"text\":\"Hello world.\"}\n\n",
       ""},
      {"error event",
       "data: {\"type\":\"transcript.text.delta\",\"delta\":\"Hel\"}\n\n"
       "data: {\"type\":\"error\",\"error\":{\"code\":\"audio_bad\",\"message\":\"cut\"}}\n\n",
       "The transcription failed: cut (audio_bad)"},
      {"no final event", "data: {\"type\":\"transcript.text.delta\",\"delta\":\"Hel\"}\n\n",
       "The event stream ended before its final event."},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    TOpenAIRecordingServer lServer([&](const TRecordedRequest&, int) {
      return TCannedResponse{200, "OK", lCase.Events, "text/event-stream"};
    });
    TozkHTTP_API_OpenAI lClient;
    ozktest::ConfigureForServer(lClient, {"OpenAI", oapvOpenAI, u""}, lServer.Origin());
    TTempDir lDir;
    TozkOpenAIClass_Request_Transcription lRequest;
    lRequest.SetModel(u"gpt-4o-mini-transcribe");
    lRequest.SetFile(UTF8ToUTF16(lDir.File("a.wav", "RIFF")));
    lRequest.Include().push_back(u"logprobs");
    std::u16string lDeltas;
    int lLogprobs = 0;
    // Gathers every delta and logprob the client reports as events arrive, before the call returns
    // or throws.
    auto lOnEvent = [&](const TozkOpenAIClass_TranscriptionStreamEvent& aEvent) {
      lDeltas += aEvent.Delta();
      lLogprobs += static_cast<int>(aEvent.Logprobs().size());
    };
    // For a failing stream, the exception text must equal the expected message, and the "Hel"
    // delta seen before the failure must already have been delivered.
    if (!lCase.Failure.empty()) {
      try {
        lClient.CreateTranscriptionStream(lRequest, lOnEvent);
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(std::string(e.what()), lCase.Failure);
      }
      EXPECT_EQ(lDeltas, u"Hel");
    } else {
      // The result's text comes from the done event, while lDeltas shows each delta was passed on
      // as well.
      auto lResult = lClient.CreateTranscriptionStream(lRequest, lOnEvent);
      EXPECT_EQ(lResult->Text(), u"Hello world.");
      EXPECT_EQ(lDeltas, u"Hello world.");
      EXPECT_EQ(lLogprobs, 1);
    }
    ASSERT_EQ(lServer.Count(), 1);
    const TRecordedRequest lSent = lServer.Request(0);
    // The request must ask for an event stream and carry four parts, with include[] third and
    // stream "true" fourth.
    EXPECT_EQ(lSent.Header("Accept"), "text/event-stream");
    const auto lParts = ozktest::ParseMultipart(lSent.Body, lSent.Header("Content-Type"));
    ASSERT_EQ(lParts.size(), 4u);
    EXPECT_EQ(lParts[2].Name, "include[]");
    EXPECT_EQ(lParts[3].Name, "stream");
    EXPECT_EQ(lParts[3].Data, "true");
    // The request object is not left streaming.
    EXPECT_FALSE(lRequest.Stream());
  }
}

// A stream that falls silent ends at the executor's stream bound, and a cancel from another
// thread ends it at once. The server does answer in the end, with a whole transcription: had
// the call waited for it, it would have succeeded.
TEST(FamiliesTranscriptionStream, SilenceAndCancelEndIt) {
  for (bool lCancel : {false, true}) {
    SCOPED_TRACE(lCancel ? "cancel" : "silence");
    TOpenAIRecordingServer lServer([&](const TRecordedRequest&, int) {
      // Answers only after two seconds, so in both cases the call has to end before any answer
      // arrives.
      std::this_thread::sleep_for(std::chrono::seconds(2));
      return TCannedResponse{200, "OK",
                             "data: {\"type\":\"transcript.text.done\",\"text\":\"late\"}\n\n",
                             "text/event-stream"};
    });
    TozkHTTP_API_OpenAI lClient;
    ozktest::ConfigureForServer(lClient, {"OpenAI", oapvOpenAI, u""}, lServer.Origin());
    // In the silence case the stream bound, 300, is set far below the plain read timeout, so the
    // timeout that ends the call comes from the stream bound. In the cancel case both are set to
    // 0.
    lClient.SetStreamReadTimeout(lCancel ? 0 : 300);
    lClient.OpenAIOptions().HttpOptions().SetReadTimeout(lCancel ? 0 : 10000);
    TTempDir lDir;
    TozkOpenAIClass_Request_Transcription lRequest;
    lRequest.SetModel(u"gpt-4o-mini-transcribe");
    lRequest.SetFile(UTF8ToUTF16(lDir.File("a.wav", "RIFF")));
    // A cancel while no call runs changes nothing, so it is repeated until the call has ended.
    std::atomic<bool> lEnded{false};
    std::thread lCanceller;
    if (lCancel)
      lCanceller = std::thread([&] {
        while (!lEnded) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          // Cancels every 100 ms, so one of these calls lands while the stream call is running.
          lClient.Cancel();
        }
      });
    if (lCancel)
      EXPECT_THROW(lClient.CreateTranscriptionStream(lRequest), EIdRequestCancelled);
    else
      EXPECT_THROW(lClient.CreateTranscriptionStream(lRequest), EIdReadTimeout);
    // Set only after the call has ended. Joining before the next iteration matters: the thread
    // holds references to lClient and lEnded, which go out of scope there.
    lEnded = true;
    if (lCanceller.joinable()) lCanceller.join();
  }
}

// --- Paging ------------------------------------------------------------------------------------

// Pages of two items out of five ("b1".."b5"); with aLastId the page names its last id, else
// only the items do (as the events of fine-tuning jobs).
TCannedResponse Page(const TRecordedRequest& aRequest, bool aLastId) {
  // Reads the one digit after "after=b". For "after=b2", lAt + 6 is 'b' and lAt + 7 is '2', so
  // lFirst = 3. One digit is enough because ids run from b1 to b5.
  const size_t lAt = aRequest.Target.find("after=");
  int lFirst = 1;
  if (lAt != std::string::npos) lFirst = aRequest.Target[lAt + 7] - '0' + 1;
  std::string lData;
  // Two items per page, capped at 5. From lFirst = 5, lLast = min(6, 5) = 5, so the third page
  // holds only b5 and has_more is false.
  int lLast = std::min(lFirst + 1, 5);
  for (int i = lFirst; i <= lLast; ++i)
    lData += (i > lFirst ? "," : "") + std::string("{\"id\":\"b") + char('0' + i) + "\"}";
  std::string lBody = "{\"object\":\"list\",\"data\":[" + lData +
                      "],\"has_more\":" + (lLast < 5 ? "true" : "false");
  // Without last_id, the pager has to take the cursor from the id of the page's last item.
  if (aLastId) lBody += std::string(",\"last_id\":\"b") + char('0' + lLast) + "\"";
  return TCannedResponse{200, "OK", lBody + "}", "application/json"};
}

TEST(FamiliesPaging, EveryItemAcrossPagesLazilyAndWithALimit) {
  for (bool lLastId : {true, false}) {
    SCOPED_TRACE(lLastId ? "last_id" : "last item's id");
    TOpenAIRecordingServer lServer(
        [&](const TRecordedRequest& aRequest, int) { return Page(aRequest, lLastId); });
    TozkHTTP_API_OpenAI lClient;
    ozktest::ConfigureForServer(lClient, {"OpenAI", oapvOpenAI, u""}, lServer.Origin());
    // Two items per page; the pager passes the cursor in, an empty one for the first page.
    auto lFetch = [&](const std::u16string& aAfter) { return lClient.ListBatches(aAfter, 2); };

    std::u16string lIds;
    // The range-for drives the pager through every page. The first request has no after, then the
    // cursor follows b2 and b4, from last_id or from the last item, giving three pages.
    auto lAll = OpenAIPager(lFetch);
    for (TozkOpenAIClass_Batch& lBatch : lAll) lIds += lBatch.Id() + u" ";
    EXPECT_EQ(lIds, u"b1 b2 b3 b4 b5 ");
    EXPECT_EQ(lAll.Pages(), 3);
    ASSERT_EQ(lServer.Count(), 3);
    EXPECT_EQ(lServer.Request(0).Target, "/v1/batches?limit=2");
    EXPECT_EQ(lServer.Request(1).Target, "/v1/batches?after=b2&limit=2");
    EXPECT_EQ(lServer.Request(2).Target, "/v1/batches?after=b4&limit=2");

    // Three items need two pages; nothing is asked before an item is wanted.
    lServer.Clear();
    // With a limit of 3, creating the pager sends nothing; requests start only when Next is
    // called.
    auto lThree = OpenAIPager(lFetch, 3);
    EXPECT_EQ(lServer.Count(), 0);
    std::vector<std::unique_ptr<TozkOpenAIClass_Batch>> lKept;
    while (auto lItem = lThree.Next()) lKept.push_back(std::move(lItem));
    ASSERT_EQ(lKept.size(), 3u);
    EXPECT_EQ(lKept[2]->Id(), u"b3");
    // Two requests suffice, two items plus one from the second page, so the pager stops at the
    // limit without fetching the third page.
    EXPECT_EQ(lServer.Count(), 2);
  }
}

TEST(FamiliesPaging, APageThatLeadsNowhereStops) {
  struct TCase {
    const char* Name;
    std::string Body;
    const char* Says;
  } lCases[] = {
      {"has more, no items and no cursor", "{\"data\":[],\"has_more\":true}",
       "names no item to go on after"},
      {"has more, its own cursor again",
       "{\"data\":[{\"id\":\"x\"}],\"has_more\":true,\"last_id\":\"\"}", "ends where it began"},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.Name);
    std::string lBody = lCase.Body;
    TOpenAIRecordingServer lServer([&](const TRecordedRequest&, int) {
      return TCannedResponse{200, "OK", lBody, "application/json"};
    });
    TozkHTTP_API_OpenAI lClient;
    ozktest::ConfigureForServer(lClient, {"OpenAI", oapvOpenAI, u""}, lServer.Origin());
    auto lPager = OpenAIPager([&](const std::u16string& aAfter) {
      return lClient.ListFineTuningJobEvents(u"ftjob-1", aAfter);
    });
    // Paging must end with EozkOpenAIPagingError; if Next merely runs out, the failure is recorded
    // instead.
    try {
      while (lPager.Next()) {
      }
      ADD_FAILURE() << "paging did not stop";
    } catch (const EozkOpenAIPagingError& e) {
      EXPECT_NE(std::string(e.what()).find(lCase.Says), std::string::npos) << e.what();
    }
    // At most two requests show that the pager stopped rather than looping on the same answer.
    EXPECT_LE(lServer.Count(), 2);
  }
}

} // namespace
