// OpenAI object model, vector-store search: the query with its filters (comparisons on file
// attributes, joined by "and" and "or" to any depth) and ranking options, and the page of
// results with their scores, attributes and matching content.
#pragma once

#include "openai/ozkHTTP_API_OpenAI_ModelBase.h"
#include "openai/ozkHTTP_API_OpenAI_Values.h"

// A filter of a search: a comparison or a compound of filters. Written only, and (like the
// search request) into a fresh document each time, since its value may change kind.
class TozkOpenAIClass_SearchFilter : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_SearchFilter() = default;
  explicit TozkOpenAIClass_SearchFilter(TozkOpenAINoDefaults a) : TozkOpenAIClass(a) {}
};

using TozkOpenAIArray_SearchFilters = std::vector<std::unique_ptr<TozkOpenAIClass_SearchFilter>>;

// Compares the attribute Key with a value: "eq", "ne", "gt", "gte", "lt", "lte", or "in" and
// "nin" against a list. The value is a text (written as stored), a number, a Boolean or a list
// of texts or numbers; the last one set counts.
class TozkOpenAIClass_ComparisonFilter : public TozkOpenAIClass_SearchFilter {
 public:
  TozkOpenAIClass_ComparisonFilter() = default;
  TozkOpenAIClass_ComparisonFilter(std::u16string aType, std::u16string aKey)
      : FType(std::move(aType)), FKey(std::move(aKey)) {}

  const std::u16string& _Type() const { return FType; }
  void Set_Type(std::u16string aValue) { FType = std::move(aValue); }
  const std::u16string& Key() const { return FKey; }
  void SetKey(std::u16string aValue) { FKey = std::move(aValue); }
  void SetText(const std::u16string& aValue);
  void SetNumber(double aValue);
  void SetBoolean(bool aValue);
  void SetTexts(const std::vector<std::u16string>& aValues);
  void SetNumbers(const std::vector<double>& aValues);

 protected:
  void DoWriteJSON() override;

 private:
  enum TKind { vkText, vkNumber, vkBoolean, vkTexts, vkNumbers };

  std::u16string FType;
  std::u16string FKey;
  TKind FKind = vkText;
  std::vector<std::u16string> FTexts{std::u16string()};
  std::vector<double> FNumbers;
  bool FBoolean = false;
};

// "and" or "or" over its filters, which it owns.
class TozkOpenAIClass_CompoundFilter : public TozkOpenAIClass_SearchFilter {
 public:
  TozkOpenAIClass_CompoundFilter() = default;
  explicit TozkOpenAIClass_CompoundFilter(std::u16string aType) : FType(std::move(aType)) {}

  const std::u16string& _Type() const { return FType; }
  void Set_Type(std::u16string aValue) { FType = std::move(aValue); }
  TozkOpenAIArray_SearchFilters& Filters() { return FFilters; }
  // Appends aFilter and hands back a handle to it, valid while this filter holds it.
  template <class T> T* Add(std::unique_ptr<T> aFilter) {
    T* lFilter = aFilter.get();
    FFilters.push_back(std::move(aFilter));
    return lFilter;
  }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FType;
  TozkOpenAIArray_SearchFilters FFilters;
};

// The body of a search. "query" is always written: the list of Queries when it has any,
// otherwise Query. The rest when set: "rewrite_query" when true, "max_num_results" when above
// 0, "filters" when a filter is given, "ranking_options" when Ranker is not empty or
// ScoreThreshold is at least 0.
class TozkOpenAIClass_Request_VectorStoreSearch : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_Request_VectorStoreSearch() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_Request_VectorStoreSearch, TozkOpenAIClass)

  const std::u16string& Query() const { return FQuery; }
  void SetQuery(std::u16string aValue) { FQuery = std::move(aValue); }
  TStringList* Queries() { return Lazy(FQueries); }
  bool RewriteQuery() const { return FRewriteQuery; }
  void SetRewriteQuery(bool aValue) { FRewriteQuery = aValue; }
  int32_t MaxNumResults() const { return FMaxNumResults; }
  void SetMaxNumResults(int32_t aValue) { FMaxNumResults = aValue; }
  TozkOpenAIClass_SearchFilter* Filters() const { return FFilters.get(); }
  void SetFilters(std::unique_ptr<TozkOpenAIClass_SearchFilter> aValue) {
    FFilters = std::move(aValue);
  }
  // "none", "auto" or a ranker's name.
  const std::u16string& Ranker() const { return FRanker; }
  void SetRanker(std::u16string aValue) { FRanker = std::move(aValue); }
  // From 0 to 1; below 0 (the default) writes none.
  double ScoreThreshold() const { return FScoreThreshold; }
  void SetScoreThreshold(double aValue) { FScoreThreshold = aValue; }

 protected:
  void DoWriteJSON() override;

 private:
  std::u16string FQuery;
  std::unique_ptr<TStringList> FQueries;
  bool FRewriteQuery = false;
  int32_t FMaxNumResults = 0;
  std::unique_ptr<TozkOpenAIClass_SearchFilter> FFilters;
  std::u16string FRanker;
  double FScoreThreshold = -1;
};

// A piece of text content: of a search result, or of a vector-store file's parsed content.
class TozkOpenAIClass_VectorStoreContent : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_VectorStoreContent() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_VectorStoreContent, TozkOpenAIClass)

  const std::u16string& _Type() const { return F_Type; }
  const std::u16string& Text() const { return FText; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string F_Type;
  std::u16string FText;
};

using TozkOpenAIArray_VectorStoreContent =
    std::vector<std::unique_ptr<TozkOpenAIClass_VectorStoreContent>>;

class TozkOpenAIClass_VectorStoreSearchResult : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_VectorStoreSearchResult() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_VectorStoreSearchResult, TozkOpenAIClass)

  const std::u16string& FileId() const { return FFileId; }
  const std::u16string& FileName() const { return FFileName; }
  double Score() const { return FScore; }
  // Created on first read.
  TozkOpenAIClass_Attributes* Attributes() { return Lazy(FAttributes); }
  const TozkOpenAIArray_VectorStoreContent& Content() const { return FContent; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string FFileId;
  std::u16string FFileName;
  double FScore = 0;
  std::unique_ptr<TozkOpenAIClass_Attributes> FAttributes;
  TozkOpenAIArray_VectorStoreContent FContent;
};

using TozkOpenAIArray_VectorStoreSearchResults =
    std::vector<std::unique_ptr<TozkOpenAIClass_VectorStoreSearchResult>>;

// A page of results; SearchQuery holds the queries the service searched with (rewritten when
// asked to).
class TozkOpenAIClass_VectorStoreSearchResults : public TozkOpenAIClass {
 public:
  TozkOpenAIClass_VectorStoreSearchResults() = default;
  OZK_OPENAI_CONSTRUCTORS(TozkOpenAIClass_VectorStoreSearchResults, TozkOpenAIClass)

  const std::u16string& _Object() const { return F_Object; }
  TStringList* SearchQuery() { return Lazy(FSearchQuery); }
  const TozkOpenAIArray_VectorStoreSearchResults& Data() const { return FData; }
  TozkOpenAIArray_VectorStoreSearchResults& Data() { return FData; }
  bool HasMore() const { return FHasMore; }
  // Empty when there is no next page.
  const std::u16string& NextPage() const { return FNextPage; }

 protected:
  void DoReadJSON() override;

 private:
  std::u16string F_Object;
  std::unique_ptr<TStringList> FSearchQuery;
  TozkOpenAIArray_VectorStoreSearchResults FData;
  bool FHasMore = false;
  std::u16string FNextPage;
};
