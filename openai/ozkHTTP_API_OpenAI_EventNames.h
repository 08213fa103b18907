// The names of a stream's event kinds, as a table listed in the order of the kinds (so that a kind
// is also its index), with the lookups both ways. Shared by the Responses and the run events.
#pragma once

#include <cstddef>
#include <string_view>

template <typename TKind> struct TozkOpenAIEventName {
  TKind Kind;
  std::u16string_view Name;
};

// Whether entry i of aTable has the kind i, as the lookups below rely on.
template <typename TKind, size_t N>
constexpr bool OpenAIEventNamesInKindOrder(const TozkOpenAIEventName<TKind> (&aTable)[N]) {
  for (size_t i = 0; i < N; ++i)
    if (static_cast<size_t>(aTable[i].Kind) != i) return false;
  return true;
}

// The kind named aName, or aUnknown for an empty or unknown name.
template <typename TKind, size_t N>
TKind OpenAIEventKindNamed(const TozkOpenAIEventName<TKind> (&aTable)[N], std::u16string_view aName,
                           TKind aUnknown) {
  if (aName.empty()) return aUnknown;
  for (const TozkOpenAIEventName<TKind>& lEvent : aTable)
    if (lEvent.Name == aName) return lEvent.Kind;
  return aUnknown;
}

// The name of aKind; empty for a kind outside the table.
template <typename TKind, size_t N>
std::u16string_view OpenAIEventNameOf(const TozkOpenAIEventName<TKind> (&aTable)[N], TKind aKind) {
  auto lIndex = static_cast<size_t>(aKind);
  return lIndex < N ? aTable[lIndex].Name : std::u16string_view();
}
