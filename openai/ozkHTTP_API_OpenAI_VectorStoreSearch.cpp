// OpenAI object model, vector-store search: writing the query and its filters, reading the
// results.
#include "openai/ozkHTTP_API_OpenAI_VectorStoreSearch.h"

void TozkOpenAIClass_ComparisonFilter::SetText(const std::u16string& aValue) {
  // Each setter switches FKind and replaces the storage of that kind; storage left by another kind
  // stays, but only the storage of FKind is written.
  FKind = vkText;
  FTexts = {aValue};
}

void TozkOpenAIClass_ComparisonFilter::SetNumber(double aValue) {
  FKind = vkNumber;
  FNumbers = {aValue};
}

void TozkOpenAIClass_ComparisonFilter::SetBoolean(bool aValue) {
  FKind = vkBoolean;
  FBoolean = aValue;
}

void TozkOpenAIClass_ComparisonFilter::SetTexts(const std::vector<std::u16string>& aValues) {
  FKind = vkTexts;
  FTexts = aValues;
}

void TozkOpenAIClass_ComparisonFilter::SetNumbers(const std::vector<double>& aValues) {
  FKind = vkNumbers;
  FNumbers = aValues;
}

// The filters and the search are written afresh: a member that changes kind (a value that was
// a list, a query that becomes several) would keep its old form in a document written over.

void TozkOpenAIClass_ComparisonFilter::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->Clear();
  WriteQuotedText(*lDoc, u"type", FType);
  WriteQuotedText(*lDoc, u"key", FKey);
  switch (FKind) {
  case vkText:
    // Falls back to empty text or 0 when the list is empty.
    WriteQuotedText(*lDoc, u"value", FTexts.empty() ? std::u16string() : FTexts.front());
    break;
  case vkNumber:
    lDoc->AddPair(u"value", FNumbers.empty() ? 0.0 : FNumbers.front());
    break;
  case vkBoolean:
    lDoc->AddPair(u"value", FBoolean);
    break;
  case vkTexts: {
    // The list kinds write a JSON array whose items are named by index; an empty vector writes an
    // empty array.
    TozkJSON* lItems = lDoc->AddArray(u"value", u"")->JSONObject();
    for (size_t i = 0; i < FTexts.size(); ++i) WriteQuotedText(*lItems, IndexName(i), FTexts[i]);
    break;
  }
  case vkNumbers: {
    TozkJSON* lItems = lDoc->AddArray(u"value", u"")->JSONObject();
    for (size_t i = 0; i < FNumbers.size(); ++i) lItems->AddPair(IndexName(i), FNumbers[i]);
    break;
  }
  }
}

void TozkOpenAIClass_CompoundFilter::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->Clear();
  WriteQuotedText(*lDoc, u"type", FType);
  WriteObjectArray(*lDoc, u"filters", FFilters);
}

void TozkOpenAIClass_Request_VectorStoreSearch::DoWriteJSON() {
  TozkJSON* lDoc = GetJSON();
  lDoc->Clear();
  // A non-empty query list takes precedence and FQuery is then ignored; otherwise "query" is
  // always written, as empty text when unset.
  if (FQueries && FQueries->Count() > 0) {
    TozkJSON* lItems = lDoc->AddArray(u"query", u"")->JSONObject();
    for (int i = 0; i < FQueries->Count(); ++i)
      WriteQuotedText(*lItems, IndexName(static_cast<size_t>(i)), (*FQueries)[i]);
  } else {
    WriteQuotedText(*lDoc, u"query", FQuery);
  }
  // Only true is written; false leaves the member out.
  if (FRewriteQuery) lDoc->AddPair(u"rewrite_query", true);
  if (FMaxNumResults > 0) lDoc->AddPair(u"max_num_results", FMaxNumResults);
  // The filter is serialised through its own AsString and embedded as the text of this object
  // member.
  if (FFilters) lDoc->AddObject(u"filters", FFilters->AsString());
  // "ranking_options" is created only when a ranker or a threshold is present; a threshold of 0
  // counts as present, a negative one does not.
  if (!FRanker.empty() || FScoreThreshold >= 0) {
    TozkJSON* lRanking = lDoc->AddObject(u"ranking_options", u"")->JSONObject();
    if (!FRanker.empty()) WriteQuotedText(*lRanking, u"ranker", FRanker);
    if (FScoreThreshold >= 0) lRanking->AddPair(u"score_threshold", FScoreThreshold);
  }
}

void TozkOpenAIClass_VectorStoreContent::DoReadJSON() {
  F_Type = ReadString(u"type");
  FText = ReadString(u"text");
}

void TozkOpenAIClass_VectorStoreSearchResult::DoReadJSON() {
  FFileId = ReadString(u"file_id");
  FFileName = ReadString(u"filename");
  FScore = ReadDouble(u"score");
  ReadLazyChild(u"attributes", FAttributes);
  ReadObjectArray<TozkOpenAIClass_VectorStoreContent>(u"content", FContent);
}

void TozkOpenAIClass_VectorStoreSearchResults::DoReadJSON() {
  F_Object = ReadString(u"object");
  ReadStringList(u"search_query", *SearchQuery());
  ReadObjectArray<TozkOpenAIClass_VectorStoreSearchResult>(u"data", FData);
  FHasMore = ReadBoolean(u"has_more");
  FNextPage = ReadString(u"next_page");
  // As in the file content, a "null" next page becomes empty text.
  if (FNextPage == u"null") FNextPage.clear();
}
