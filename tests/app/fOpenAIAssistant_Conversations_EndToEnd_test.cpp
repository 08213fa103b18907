// The conversation view end to end against the bundled service, on each API: an answer streams
// in pieces, Stop keeps what arrived, a conversation is left for a new one and selected again,
// and after a restart the last one is shown and continued in the same thread.
#include "app/fOpenAIAssistant.h"

#include <gtest/gtest.h>

#include "ai/ozkAITestFeatureGate.h"
#include "ai/ozkAITestService.h"
#include "app/ozkAppTestUtil.h"
#include "app/ozkFakeAssistantView.h"

namespace {

using ozktest::Contains;

class ConversationsEndToEnd : public ::testing::TestWithParam<int> {
 protected:
  // Sends aText and waits for the answer; the entries it added.
  static std::vector<std::u16string> Send(TFRMOpenAIAssistant& aController,
                                          TFakeAssistantView& aView, const std::u16string& aText) {
    aView.Memos[amMessage].SetText(aText);
    const size_t before = aView.Log.size();
    aController.RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
    return std::vector<std::u16string>(aView.Log.begin() + static_cast<std::ptrdiff_t>(before),
                                       aView.Log.end());
  }
};

TEST_P(ConversationsEndToEnd, StreamStopSwitchBackAndContinueAfterARestart) {
  ozktest::TTestService service;
  ozktest::TServiceControl control(service);
  ozktest::TFeatureGate gate(service, {});
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(gate.BaseURL(), "", "API=" + std::to_string(GetParam()) + "\n");
  std::u16string first;
  std::u16string firstThread;
  {
    TFakeAssistantView view;
    auto controller = folder.Controller(view);
    controller->FormCreate();
    ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
    ASSERT_NE(controller->CurrentThread(), nullptr);
    first = controller->ConversationId();
    firstThread = controller->CurrentThread()->Id();

    // The answer arrives in pieces that grow one entry.
    const auto added = Send(*controller, view, u"I need to solve the equation `3x + 11 = 14`.");
    ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
    ASSERT_EQ(added.size(), 2u) << UTF16ToUTF8(view.LogText());
    EXPECT_TRUE(Contains(added[1], u"Solution: x = 1")) << UTF16ToUTF8(added[1]);
    EXPECT_GT(view.StreamedLogs.size(), 1u);
    EXPECT_FALSE(view.LogEntryOpen);

    // Stop while the answer is withheld: what arrived stays, and the view says it stopped.
    gate.WithholdNextStream(3);
    view.Background = TFakeAssistantView::bmManual;
    const size_t pieces = view.StreamedLogs.size();
    Send(*controller, view, u"And 2y = 10?");
    ASSERT_TRUE(view.PumpUntil([&] { return view.StreamedLogs.size() > pieces; }));
    controller->RunEvent(&TFRMOpenAIAssistant::btnStopClick);
    ASSERT_TRUE(view.WaitIdle());
    EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
    const size_t n = view.Log.size();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(view.Log[n - 1], u"#stopped: the answer was stopped");
    EXPECT_EQ(view.Log[n - 2].rfind(u"[assistant]: ", 0), 0u) << UTF16ToUTF8(view.LogText());
    EXPECT_GT(view.Log[n - 2].size(), std::u16string(u"[assistant]: ").size());
    EXPECT_FALSE(Contains(view.Log[n - 2], u"Solution: y = 5"));
    EXPECT_TRUE(gate.WithheldClosed());
    view.Background = TFakeAssistantView::bmWait;

    // A new conversation, then back to the first: its messages again, its thread.
    controller->RunEvent(&TFRMOpenAIAssistant::NewConversation);
    EXPECT_NE(controller->ConversationId(), first);
    const auto other = Send(*controller, view, u"Thanks for the help");
    ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
    ASSERT_EQ(other.size(), 2u) << UTF16ToUTF8(view.LogText());
    EXPECT_EQ(view.Conversations.size(), 2u);
    control.ClearRequests();
    controller->SelectConversation(first);
    ASSERT_TRUE(view.WaitIdle());
    // Where the service keeps the conversation its messages are listed from there.
    const std::u16string requests = control.Requests();
    const std::u16string listed[] = {u"\"path\":\"/v1/threads/" + firstThread + u"/messages",
                                     u"\"path\":\"/v1/conversations/" + firstThread + u"/items",
                                     u""};
    if (GetParam() < 2) {
      EXPECT_TRUE(Contains(requests, listed[GetParam()])) << UTF16ToUTF8(requests);
    } else {
      EXPECT_FALSE(Contains(requests, u"\"path\"")) << UTF16ToUTF8(requests);
    }
    ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
    EXPECT_EQ(controller->ConversationId(), first);
    EXPECT_EQ(controller->CurrentThread()->Id(), firstThread);
    EXPECT_TRUE(view.LogHas(u"[user]: I need to solve the equation `3x + 11 = 14`."))
        << UTF16ToUTF8(view.LogText());
    EXPECT_TRUE(view.LogHas(u"Solution: x = 1"));
    EXPECT_FALSE(view.LogHas(u"Thanks for the help"));
    controller->FormDestroy();
  }
  // After a restart the first conversation is shown from its transcript and goes on in its
  // thread.
  TFakeAssistantView view;
  auto controller = folder.Controller(view);
  controller->FormCreate();
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  EXPECT_EQ(controller->ConversationId(), first);
  ASSERT_NE(controller->CurrentThread(), nullptr);
  EXPECT_EQ(controller->CurrentThread()->Id(), firstThread);
  EXPECT_TRUE(view.LogHas(u"Solution: x = 1")) << UTF16ToUTF8(view.LogText());
  const auto next = Send(*controller, view, u"And 2y = 10?");
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  ASSERT_EQ(next.size(), 2u) << UTF16ToUTF8(view.LogText());
  EXPECT_TRUE(Contains(next[1], u"Solution: y = 5")) << UTF16ToUTF8(next[1]);
}

INSTANTIATE_TEST_SUITE_P(EveryAPI, ConversationsEndToEnd, ::testing::Values(0, 1, 2),
                         [](const auto& aInfo) {
                           return UTF16ToUTF8(OpenAIAssistantAPINames[aInfo.param]).substr(0, 4);
                         });

} // namespace
