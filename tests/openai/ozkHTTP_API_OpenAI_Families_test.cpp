// Object-model tests of the families beside the catalogue: 64-bit counts, base64 vectors,
// typed attributes, the lines of batch files, and the reading of the new answers (what their
// members hold when present, null or absent).
#include "openai/ozkHTTP_API_OpenAI_Families.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "base/ozkText.h"
#include "openai/ozkHTTP_API_OpenAI_Base.h"
#include "openai/ozkHTTP_API_OpenAI_Endpoints.h"
#include "openai/ozkHTTP_API_OpenAI_TestUtil.h"

namespace {

// Converts UTF-16 text to UTF-8 so that SCOPED_TRACE, which takes narrow text, can show each
// case's JSON in a failure message.
std::string U8(const std::u16string& aText) {
  return UTF16ToUTF8(aText);
}

// Every case is read both as a file answer and as an upload. A value beyond the int64 range reads
// as 0, a string of digits reads as its number, 1.5 reads as 1, and a null or absent member reads
// as 0.
TEST(FamiliesValues, Int64Reading) {
  struct TCase {
    std::u16string Json;
    int64_t Expected;
  } lCases[] = {
      {u"{\"bytes\":5000000000}", 5000000000},
      {u"{\"bytes\":9223372036854775807}", std::numeric_limits<int64_t>::max()},
      {u"{\"bytes\":-9223372036854775808}", std::numeric_limits<int64_t>::min()},
      {u"{\"bytes\":9223372036854775808}", 0}, // past the range: 0, never a wrapped number
      {u"{\"bytes\":\"12\"}", 12},
      {u"{\"bytes\":1.5}", 1},
      {u"{\"bytes\":null}", 0},
      {u"{}", 0},
  };
  for (const TCase& lCase : lCases) {
    // Labels any failure inside the loop with the JSON of the case being read.
    SCOPED_TRACE(U8(lCase.Json));
    // The lambda goes to ForBothRoutes, and the same expectations must hold whichever route it
    // takes.
    ozktest::ForBothRoutes([&] {
      // The file's size was read as a 32-bit number, so 5 GB read as 0.
      EXPECT_EQ(TozkOpenAIClass_Response_File(lCase.Json).Bytes(), lCase.Expected);
      // Upload reads "bytes" by the same rules as the file answer, so both must give the same
      // value for every case.
      EXPECT_EQ(TozkOpenAIClass_Upload(lCase.Json).Bytes(), lCase.Expected);
    });
  }
  // 4294967296 is 2^32, the first value that 32 bits cannot hold. usage_bytes of a vector store
  // file must keep it whole.
  EXPECT_EQ(TozkOpenAIClass_VectorStoreFile(u"{\"usage_bytes\":4294967296}").UsageBytes(),
            4294967296);
  // 3000000000 lies above the int32 maximum of 2147483647 but below 2^32. This checks that the
  // list answer builds each store with the 64-bit reading too.
  TozkOpenAIClass_Response_List_VectorStores lStores(u"{\"data\":[{\"usage_bytes\":3000000000}]}");
  EXPECT_EQ(lStores.VectorStores()[0]->UsageBytes(), 3000000000);
}

// A base64 embedding is decoded as 32-bit floats widened to double, while an array embedding is
// read as numbers. A malformed base64 text throws EozkOpenAIValueError, and its message names both
// the item and the fault.
TEST(FamiliesValues, Base64EmbeddingsAndTheirFaults) {
  // 1.0, -2.5 and 0.5 as little-endian float32.
  const std::u16string lGood = u"AACAPwAAIMAAAAA/";
  // The first item gives its embedding as base64 text and the second as a JSON array, so both
  // forms are read from one answer.
  TozkOpenAIClass_Response_Embeddings lAnswer(u"{\"data\":[{\"index\":0,\"embedding\":\"" + lGood +
                                              u"\"},{\"index\":1,\"embedding\":[0.25]}]}");
  ASSERT_EQ(lAnswer.Data().size(), 2u);
  // The parentheses around the braced list stop the macro from splitting its arguments at the
  // commas.
  EXPECT_EQ(lAnswer.Data()[0]->Embedding(), (TozkArrayOfDouble{1.0, -2.5, 0.5}));
  EXPECT_EQ(lAnswer.Data()[1]->Embedding(), (TozkArrayOfDouble{0.25}));
  // Six characters carry 36 bits, which covers the 4 bytes of one float, so the missing "=="
  // padding is accepted.
  EXPECT_EQ(OpenAIBase64Floats(u"AACAPw", u"x"), (std::vector<double>{1.0})); // unpadded
  // Empty text gives an empty vector, not an error.
  EXPECT_TRUE(OpenAIBase64Floats(u"", u"x").empty());
  // Each fault pairs a bad text with a fragment that the error message must contain.
  struct TCase {
    std::u16string Text;
    const char* Says;
  } lFaults[] = {
      {u"AACA*w==", "character 5 of the base64 text is not base64"},
      {u"AACAP", "ends in a lone character"},
      {u"AACAPwA=", "5 bytes are no whole number of 32-bit floats"},
      {u"AACAPw=", "padded wrongly"},
  };
  for (const TCase& lCase : lFaults) {
    SCOPED_TRACE(U8(lCase.Text));
    try {
      // The item's "index" is 3 while its place in the array is 0. The message must say "index 3",
      // which shows it names the item by its index member.
      TozkOpenAIClass_Response_Embeddings lBad(u"{\"data\":[{\"index\":3,\"embedding\":\"" +
                                               lCase.Text + u"\"}]}");
      // This line is reached only when reading the answer did not throw.
      ADD_FAILURE() << "no error";
    } catch (const EozkOpenAIValueError& e) {
      const std::string lWhat = e.what();
      // A substring match, so the rest of the message's wording may change without breaking the
      // test.
      EXPECT_NE(lWhat.find("The embedding at index 3"), std::string::npos) << lWhat;
      EXPECT_NE(lWhat.find(lCase.Says), std::string::npos) << lWhat;
    }
  }
}

// Of the five attribute members only topic, year and draft are kept. Each keeps its JSON kind, and
// the kind is indexed in the order the members were read.
TEST(FamiliesValues, AttributesKeepTheirKinds) {
  ozktest::ForBothRoutes([] {
    TozkOpenAIClass_VectorStoreFile lFile(
        u"{\"id\":\"file-1\",\"attributes\":{\"topic\":\"ma\\\"ths\",\"year\":2024.5,"
        u"\"draft\":true,\"nested\":{\"x\":1},\"none\":null},"
        u"\"chunking_strategy\":{\"type\":\"static\",\"static\":{\"max_chunk_size_tokens\":100}}}");
    ASSERT_TRUE(lFile.HasAttributes());
    TozkOpenAIClass_Attributes& lAttributes = *lFile.Attributes();
    ASSERT_EQ(lAttributes.Count(), 3); // an object and a null are no attributes
    // Index 0 is "topic", the first member that was kept.
    EXPECT_EQ(lAttributes.Kind(0), oaakText);
    // The escaped quote in the JSON comes back decoded as a bare quote.
    EXPECT_EQ(lAttributes.Text(u"topic"), u"ma\"ths");
    EXPECT_EQ(lAttributes.Number(u"year"), 2024.5);
    EXPECT_TRUE(lAttributes.Boolean(u"draft"));
    EXPECT_EQ(lAttributes.Number(u"topic"), 0); // another kind reads as zero
    // ChunkingStrategy gives the JSON text of the object as it stands, not parsed members.
    EXPECT_EQ(lFile.ChunkingStrategy(),
              u"{\"type\":\"static\",\"static\":{\"max_chunk_size_tokens\":100}}");
    // Read, then written back: the same members of the same kinds.
    TozkOpenAIClass_Request_VectorStoreFileAttributes lUpdate;
    // Text() returns decoded text, so it is escaped again before SetText. The expected output
    // carries a single escape, so SetText writes its argument between quotes unchanged.
    lUpdate.Attributes()->SetText(u"topic", EscapeJSONString(lAttributes.Text(u"topic")));
    lUpdate.Attributes()->SetNumber(u"year", lAttributes.Number(u"year"));
    lUpdate.Attributes()->SetBoolean(u"draft", false);
    lUpdate.Attributes()->SetBoolean(u"draft", true); // set again: replaced, not repeated
    // Members are written in the order they were first set, and draft keeps its place although it
    // was set twice.
    EXPECT_EQ(lUpdate.AsString(),
              u"{\"attributes\":{\"topic\":\"ma\\\"ths\",\"year\":2024.5,\"draft\":true}}");
  });
  // A null attributes member counts as absent.
  EXPECT_FALSE(TozkOpenAIClass_VectorStoreFile(u"{\"attributes\":null}").HasAttributes());
}

// Input lines are written one JSON object per line, each ended by "\n" including the last.
// "method":"POST" is added between the id and the url, and the body is inserted as raw JSON.
TEST(FamiliesBatchLines, InputWrittenOutputRead) {
  TozkOpenAIArray_BatchInputLines lLines;
  for (const char16_t* lId : {u"q-1", u"q-2"}) {
    auto lLine = std::make_unique<TozkOpenAIClass_BatchInputLine>();
    lLine->SetCustomId(lId);
    lLine->SetUrl(u"/v1/embeddings");
    lLine->SetBody(u"{\"model\":\"text-embedding-3-small\",\"input\":\"hi\"}");
    lLines.push_back(std::move(lLine));
  }
  // The body appears unquoted, so it must already be JSON object text.
  EXPECT_EQ(OpenAIBatchInputText(lLines),
            u"{\"custom_id\":\"q-1\",\"method\":\"POST\",\"url\":\"/v1/embeddings\",\"body\":"
            u"{\"model\":\"text-embedding-3-small\",\"input\":\"hi\"}}\n"
            u"{\"custom_id\":\"q-2\",\"method\":\"POST\",\"url\":\"/v1/embeddings\",\"body\":"
            u"{\"model\":\"text-embedding-3-small\",\"input\":\"hi\"}}\n");
  lLines[1]->SetBody(u"\"text\"");
  // The inner try checks the exact message, then rethrows so EXPECT_THROW still sees the exception
  // type.
  EXPECT_THROW(
      {
        try {
          OpenAIBatchInputText(lLines);
        } catch (const EozkOpenAIValueError& e) {
          EXPECT_STREQ(e.what(), "Batch input line 2 has no body that is a JSON object.");
          throw;
        }
      },
      EozkOpenAIValueError);

  // Records end in "\r\n" or "\n" and a blank line separates them. The reader must accept both
  // endings and skip the blank line, giving two records.
  const std::u16string lOutput =
      u"{\"id\":\"r1\",\"custom_id\":\"q-1\",\"response\":{\"status_code\":200,\"request_id\":"
      u"\"req_1\",\"body\":{\"object\":\"list\"}},\"error\":null}\r\n\r\n"
      u"{\"id\":\"r2\",\"custom_id\":\"q-2\",\"response\":{\"status_code\":400,\"body\":{}},"
      u"\"error\":{\"code\":\"invalid_request\",\"message\":\"bad\"}}\n";
  TozkOpenAIArray_BatchOutputLines lRead = OpenAIBatchOutputLines(lOutput);
  ASSERT_EQ(lRead.size(), 2u);
  EXPECT_EQ(lRead[0]->CustomId(), u"q-1");
  EXPECT_EQ(lRead[0]->StatusCode(), 200);
  EXPECT_EQ(lRead[0]->RequestId(), u"req_1");
  // Body returns the raw JSON of response.body.
  EXPECT_EQ(lRead[0]->Body(), u"{\"object\":\"list\"}");
  // A null error gives an empty code.
  EXPECT_EQ(lRead[0]->ErrorCode(), u"");
  EXPECT_EQ(lRead[1]->StatusCode(), 400);
  EXPECT_EQ(lRead[1]->ErrorCode(), u"invalid_request");
  EXPECT_EQ(lRead[1]->ErrorMessage(), u"bad");
  try {
    OpenAIBatchOutputLines(u"{\"id\":\"r1\"}\n\nnot json\n");
    ADD_FAILURE() << "no error";
  } catch (const EozkOpenAIValueError& e) {
    EXPECT_STREQ(e.what(), "Batch output line 3 is not a JSON object: not json");
  }
}

// Nested objects that are null or absent read as nullptr, null strings read as empty, and nested
// details are brought up to flat getters.
TEST(FamiliesAnswers, WhatEachAnswerHolds) {
  ozktest::ForBothRoutes([] {
    TozkOpenAIClass_Upload lDone(u"{\"id\":\"upload_1\",\"status\":\"completed\",\"bytes\":"
                                 u"6000000000,\"file\":{\"id\":\"file-9\",\"bytes\":6000000000}}");
    ASSERT_NE(lDone.File(), nullptr);
    EXPECT_EQ(lDone.File()->Bytes(), 6000000000);
    // A null file member gives nullptr, so callers must test before dereferencing.
    EXPECT_EQ(TozkOpenAIClass_Upload(u"{\"file\":null}").File(), nullptr);

    TozkOpenAIClass_Batch lBatch(
        u"{\"id\":\"batch_1\",\"status\":\"failed\",\"errors\":{\"object\":\"list\",\"data\":["
        u"{\"code\":\"invalid_json_line\",\"message\":\"Line 2\",\"param\":null,\"line\":2}]},"
        u"\"request_counts\":{\"total\":3,\"completed\":2,\"failed\":1},\"usage\":{"
        u"\"input_tokens\":5,\"input_tokens_details\":{\"cached_tokens\":1},\"output_tokens\":7,"
        u"\"output_tokens_details\":{\"reasoning_tokens\":2},\"total_tokens\":12},"
        u"\"metadata\":{\"run\":\"nightly\"}}");
    // The errors come from the "data" array inside the errors list object.
    ASSERT_EQ(lBatch.Errors().size(), 1u);
    EXPECT_EQ(lBatch.Errors()[0]->Line(), 2);
    // A null param reads as an empty string.
    EXPECT_EQ(lBatch.Errors()[0]->Param(), u"");
    EXPECT_EQ(lBatch.RequestCounts()->Failed(), 1);
    // CachedTokens comes from input_tokens_details and ReasoningTokens from output_tokens_details,
    // both read onto Usage itself.
    EXPECT_EQ(lBatch.Usage()->CachedTokens(), 1);
    EXPECT_EQ(lBatch.Usage()->ReasoningTokens(), 2);
    // Metadata becomes a string list of name=value lines, each ended by "\r\n".
    EXPECT_EQ(lBatch.MetaData()->Text(), u"run=nightly\r\n");

    TozkOpenAIClass_FineTuningJob lJob(
        u"{\"id\":\"ftjob-1\",\"status\":\"failed\",\"error\":{\"code\":\"invalid_file\","
        u"\"message\":\"no\",\"param\":null},\"fine_tuned_model\":null,\"hyperparameters\":{"
        u"\"batch_size\":\"auto\",\"n_epochs\":3},\"result_files\":[\"file-r\"],"
        u"\"method\":{\"type\":\"dpo\"},\"validation_file\":null}");
    ASSERT_NE(lJob.Error(), nullptr);
    EXPECT_EQ(lJob.Error()->Code(), u"invalid_file");
    // Null fine_tuned_model and validation_file both read as empty text.
    EXPECT_EQ(lJob.FineTunedModel(), u"");
    EXPECT_EQ(lJob.ValidationFile(), u"");
    EXPECT_EQ(lJob.Hyperparameters()->BatchSize(), u"auto");
    // NEpochs is text, so the number 3 comes back as "3", next to BatchSize's "auto".
    EXPECT_EQ(lJob.Hyperparameters()->NEpochs(), u"3");
    // The result_files array becomes a string list, one id per line.
    EXPECT_EQ(lJob.ResultFiles()->Text(), u"file-r\r\n");
    // MethodType reads "type" inside the method object.
    EXPECT_EQ(lJob.MethodType(), u"dpo");
    EXPECT_EQ(TozkOpenAIClass_FineTuningJob(u"{\"error\":null}").Error(), nullptr);

    TozkOpenAIClass_FineTuningJobEvent lEvent(
        u"{\"id\":\"e\",\"type\":\"metrics\",\"data\":{\"step\":1}}");
    // Data keeps the event's data object as raw JSON text.
    EXPECT_EQ(lEvent.Data(), u"{\"step\":1}");
    TozkOpenAIClass_FineTuningJobCheckpoint lPoint(
        u"{\"step_number\":10,\"metrics\":{\"train_loss\":0.25,\"full_valid_loss\":null}}");
    EXPECT_EQ(lPoint.StepNumber(), 10);
    EXPECT_EQ(lPoint.TrainLoss(), 0.25);
    // A null loss reads as 0, so this getter cannot tell null from a real zero.
    EXPECT_EQ(lPoint.FullValidLoss(), 0);

    TozkOpenAIClass_VectorStoreSearchResults lResults(
        u"{\"object\":\"vector_store.search_results.page\",\"search_query\":[\"q\"],\"data\":[{"
        u"\"file_id\":\"file-1\",\"filename\":\"a.txt\",\"score\":0.75,\"attributes\":{\"y\":1},"
        u"\"content\":[{\"type\":\"text\",\"text\":\"alpha\"}]}],\"has_more\":false,"
        u"\"next_page\":null}");
    ASSERT_EQ(lResults.Data().size(), 1u);
    EXPECT_EQ(lResults.Data()[0]->Score(), 0.75);
    // Attributes of a search result are read by the same typed rules as those of a vector store
    // file.
    EXPECT_EQ(lResults.Data()[0]->Attributes()->Number(u"y"), 1);
    EXPECT_EQ(lResults.Data()[0]->Content()[0]->Text(), u"alpha");
    // A null next_page reads as empty.
    EXPECT_EQ(lResults.NextPage(), u"");
    // The search_query array becomes a string list.
    EXPECT_EQ(lResults.SearchQuery()->Text(), u"q\r\n");

    TozkOpenAIClass_Response_Image lImage(
        u"{\"created\":1,\"data\":[{\"b64_json\":\"AA==\"}],\"background\":\"transparent\","
        u"\"output_format\":\"png\",\"quality\":\"high\",\"size\":\"1024x1024\",\"usage\":{"
        u"\"input_tokens\":4,\"output_tokens\":272,\"total_tokens\":276,"
        u"\"input_tokens_details\":{\"text_tokens\":4,\"image_tokens\":0}}}");
    ASSERT_NE(lImage.Usage(), nullptr);
    EXPECT_EQ(lImage.Usage()->TotalTokens(), 276);
    // TextTokens comes from input_tokens_details.
    EXPECT_EQ(lImage.Usage()->TextTokens(), 4);
    EXPECT_EQ(lImage.Background(), u"transparent");
    // An answer without usage gives nullptr rather than an empty usage object.
    EXPECT_EQ(TozkOpenAIClass_Response_Image(u"{\"created\":1}").Usage(), nullptr);

    TozkOpenAIClass_Response_Transcription lHeard(
        u"{\"text\":\"hi there\",\"language\":\"english\",\"duration\":1.5,\"words\":[{\"word\":"
        u"\"hi\",\"start\":0,\"end\":0.5}],\"segments\":[{\"id\":0,\"start\":0,\"end\":1.5,"
        u"\"text\":\"hi there\"}],\"logprobs\":[{\"token\":\"hi\",\"logprob\":-0.1}]}");
    EXPECT_EQ(lHeard.Duration(), 1.5);
    ASSERT_EQ(lHeard.Words().size(), 1u);
    // End 0.5 is read as a double; start 0 is an integer in the JSON.
    EXPECT_EQ(lHeard.Words()[0]->End(), 0.5);
    EXPECT_EQ(lHeard.Segments()[0]->Text(), u"hi there");
    EXPECT_EQ(lHeard.Logprobs()[0]->Logprob(), -0.1);
  });
}

// A fresh request writes its defaults (n 1 and response_format "url" for images) and the members
// that were set.
TEST(FamiliesRequests, WhatAFreshRequestWrites) {
  // Only the members the API requires, or that were set.
  TozkOpenAIClass_Request_Speech lSpeech;
  EXPECT_EQ(lSpeech.AsString(), u"{\"model\":\"\",\"input\":\"\",\"voice\":\"\"}");
  // A voice that became an object after a first write kept its quotes: "voice":"{"id":..}".
  lSpeech.SetVoice(u"{\"id\":\"voice_1\"}");
  EXPECT_EQ(lSpeech.AsString(), u"{\"model\":\"\",\"input\":\"\",\"voice\":{\"id\":\"voice_1\"}}");
  TozkOpenAIClass_Request_Embeddings lEmbeddings;
  lEmbeddings.SetModel(u"m");
  // Only the model appears, since no input was set.
  EXPECT_EQ(lEmbeddings.AsString(), u"{\"model\":\"m\"}");
  TozkOpenAIClass_Request_Image lImage;
  EXPECT_EQ(lImage.AsString(), u"{\"n\":1,\"response_format\":\"url\"}");
  TozkOpenAIClass_Request_VectorStoreSearch lSearch;
  EXPECT_EQ(lSearch.AsString(), u"{\"query\":\"\"}");
  TozkOpenAIClass_Request_CompleteUpload lComplete;
  // part_ids is always written, as an empty array when no part was added.
  EXPECT_EQ(lComplete.AsString(), u"{\"part_ids\":[]}");
  TozkOpenAIClass_Request_VectorStoreFile lFile;
  lFile.SetFileId(u"file-1");
  // ChunkingStrategy() returns the nested object by reference, so setting its type changes the
  // request.
  lFile.ChunkingStrategy().Set_Type(u"auto");
  EXPECT_EQ(lFile.AsString(),
            u"{\"file_id\":\"file-1\",\"chunking_strategy\":{\"type\":\"auto\"}}");
  // A value that turned from a list into a Boolean was still written as the list.
  TozkOpenAIClass_ComparisonFilter lFilter(u"in", u"k");
  // A whole number is written without a fraction: 1, then 2.5.
  lFilter.SetNumbers({1, 2.5});
  EXPECT_EQ(lFilter.AsString(), u"{\"type\":\"in\",\"key\":\"k\",\"value\":[1,2.5]}");
  lFilter.Set_Type(u"eq");
  lFilter.SetBoolean(false);
  // The last value setter decides the value's kind: the list is gone and only false is written.
  EXPECT_EQ(lFilter.AsString(), u"{\"type\":\"eq\",\"key\":\"k\",\"value\":false}");
}

} // namespace
