// Every item of a list endpoint, across its pages: a pager asks for a page only when the items
// of the one before are used up, passes the cursor on ("last_id" of the page, or the id of its
// last item where a list names none) while the page says "has_more", and stops after an
// optional number of items.
//
//   auto lPager = OpenAIPager(
//       [&](const std::u16string& aAfter) { return lClient.ListBatches(aAfter, 100); });
//   for (TozkOpenAIClass_Batch& lBatch : lPager) ...
//
// The fetch takes the cursor (empty for the first page) and returns the page as the typed list
// method does. An item is the caller's to use until the iterator moves on; Next() hands it over
// for good. A page that says it has more but gives no cursor, or gives the cursor it was asked
// with, raises EozkOpenAIPagingError instead of asking for the same page forever. A fetch that
// raises passes its error on; the pager can go on afterwards with the page it failed on.
#pragma once

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/ozkException.h"
#include "openai/ozkHTTP_API_OpenAI_Assistants.h"
#include "openai/ozkHTTP_API_OpenAI_Files.h"
#include "openai/ozkHTTP_API_OpenAI_Runs.h"

class EozkOpenAIPagingError : public Exception {
 public:
  using Exception::Exception;
};

// The items of a page: Data() where the list has it, the list's own name otherwise.
template <class TList> auto OpenAIListItems(TList& aList) -> decltype(aList.Data()) {
  return aList.Data();
}
inline auto& OpenAIListItems(TozkOpenAIClass_Response_List_Assistants& aList) {
  return aList.Asisstants();
}
inline auto& OpenAIListItems(TozkOpenAIClass_Response_List_Messages& aList) {
  return aList.Messages();
}
inline auto& OpenAIListItems(TozkOpenAIClass_Response_List_Runs& aList) {
  return aList.Runs();
}
inline auto& OpenAIListItems(TozkOpenAIClass_Response_List_RunSteps& aList) {
  return aList.Runs();
}
inline auto& OpenAIListItems(TozkOpenAIClass_Response_List_VectorStores& aList) {
  return aList.VectorStores();
}
inline auto& OpenAIListItems(TozkOpenAIClass_Response_List_VectorStoreFiles& aList) {
  return aList.VectorStoreFiles();
}
inline auto& OpenAIListItems(TozkOpenAIClass_Response_List_VectorStoreFilesBatch& aList) {
  return aList.VectorStoreFilesBatch();
}

template <class TList> class TozkOpenAIPager {
 public:
  using TItems = std::remove_reference_t<decltype(OpenAIListItems(std::declval<TList&>()))>;
  using TItem = typename TItems::value_type::element_type;
  using TFetch = std::function<std::unique_ptr<TList>(const std::u16string& aAfter)>;

  // aMaxItems below 0: every item there is.
  explicit TozkOpenAIPager(TFetch aFetch, int64_t aMaxItems = -1)
      : FFetch(std::move(aFetch)), FLeft(aMaxItems) {}

  // The next item, now the caller's; none after the last (or past the limit).
  std::unique_ptr<TItem> Next() {
    while (FLeft != 0) {
      if (FPage && FIndex < OpenAIListItems(*FPage).size()) {
        std::unique_ptr<TItem> lItem = std::move(OpenAIListItems(*FPage)[FIndex++]);
        // An element of a kind the list does not know is none: it is no item.
        if (!lItem) continue;
        if (FLeft > 0) --FLeft;
        return lItem;
      }
      if (!FetchNext()) break;
    }
    return nullptr;
  }

  // Pages fetched so far.
  int Pages() const { return FPages; }

  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = TItem;
    using difference_type = std::ptrdiff_t;
    using pointer = TItem*;
    using reference = TItem&;

    iterator() = default;
    explicit iterator(TozkOpenAIPager* aPager) : FPager(aPager) { ++*this; }
    TItem& operator*() const { return *FItem; }
    TItem* operator->() const { return FItem.get(); }
    iterator& operator++() {
      FItem = FPager->Next();
      if (!FItem) FPager = nullptr;
      return *this;
    }
    bool operator==(const iterator& aOther) const { return FPager == aOther.FPager; }

   private:
    TozkOpenAIPager* FPager = nullptr;
    std::shared_ptr<TItem> FItem;
  };

  iterator begin() { return iterator(this); }
  iterator end() { return iterator(); }

 private:
  // The next page into FPage; false when there is none. The cursor moves on only once the
  // page after it came, so a fetch that failed is asked again for the same page.
  bool FetchNext() {
    std::u16string lAfter;
    if (FPage) {
      if (!FPage->ReadBoolean(u"has_more")) return false;
      lAfter = FPage->ReadString(u"last_id");
      if (lAfter.empty() || lAfter == u"null") lAfter = FLastItemId;
      if (lAfter.empty())
        throw EozkOpenAIPagingError(u"The list page after \"" + FAfter +
                                    u"\" says it has more, but names no item to go on after.");
      if (lAfter == FAfter)
        throw EozkOpenAIPagingError(u"The list page after \"" + FAfter +
                                    u"\" says it has more, but ends where it began.");
    } else if (FPages > 0) {
      return false;
    }
    std::unique_ptr<TList> lPage = FFetch(lAfter);
    if (!lPage) return false;
    ++FPages;
    FAfter = lAfter;
    FIndex = 0;
    FLastItemId.clear();
    auto& lItems = OpenAIListItems(*lPage);
    for (auto it = lItems.rbegin(); it != lItems.rend(); ++it)
      if (*it) {
        FLastItemId = (*it)->Id();
        break;
      }
    FPage = std::move(lPage);
    return true;
  }

  TFetch FFetch;
  int64_t FLeft;
  std::unique_ptr<TList> FPage;
  size_t FIndex = 0;
  std::u16string FAfter;
  std::u16string FLastItemId;
  int FPages = 0;
};

// A pager over the pages aFetch gives, its list class taken from what aFetch returns.
template <class F> auto OpenAIPager(F aFetch, int64_t aMaxItems = -1) {
  using TList = typename std::invoke_result_t<F, const std::u16string&>::element_type;
  return TozkOpenAIPager<TList>(std::move(aFetch), aMaxItems);
}
