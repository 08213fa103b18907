// Helpers that the files of the assistant workflow share; not part of the component's interface.
#pragma once

#include <memory>
#include <string>

#include "ai/ozkAI_OpenAI_Backend.h"

// Free text for a member that the object model writes as it stands: escaped like the
// instructions, and with a leading "{" or "[" as its \u form, since the writer would otherwise
// embed the text as JSON (a name such as "[draft] Tutor" would make the body invalid).
std::u16string EscapePlainMember(const std::u16string& aText);

// Thread ids that only the component knows (a chain of responses, a chat history) start so; a
// conversation id of the service never does.
inline constexpr char16_t cChainThreadPrefix[] = u"chain_local_";
inline constexpr char16_t cChatThreadPrefix[] = u"chat_local_";

// The id of the assistant that only the component holds (Responses, Chat Completions).
inline constexpr char16_t cLocalAssistantId[] = u"asst_local";

// The backends, one per file; MakeBackend chooses among them.
std::unique_ptr<TozkAI_OpenAI_Backend> MakeAssistantsBackend(IozkAI_OpenAI_BackendHost& aHost);
std::unique_ptr<TozkAI_OpenAI_Backend> MakeResponsesBackend(IozkAI_OpenAI_BackendHost& aHost);
std::unique_ptr<TozkAI_OpenAI_Backend> MakeChatBackend(IozkAI_OpenAI_BackendHost& aHost);
