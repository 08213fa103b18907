// A view for controller tests: holds the window's controls as plain values, starting from the
// window's initial contents, and records what the controller did with them (the conversation
// view's entries in their plain-text form, the conversation list, error boxes, the busy state and
// the status lines, the end of the application). The dialogs answer from fields set by the test.
//
// The test's thread is the window's thread. RunInBackground runs the work on a thread of its
// own, as the window does; what the work hands to the window's thread (RunOnWindowThread) and
// the action's completion wait in a queue that only the test's thread runs. With Background ==
// bmWait (the default) RunInBackground waits for the work and then runs the queue, so an action
// has ended when the call returns; with bmManual it returns at once and the test runs the queue
// with Pump or WaitIdle, and can act while the work runs. Every view operation made on another
// thread than the test's is counted and fails the test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/fOpenAIAssistant_View.h"
#include "base/ozkStringList.h"
#include "base/ozkText.h"

class TFakeAssistantView : public IOpenAIAssistantView {
 public:
  std::map<TOpenAIAssistantField, std::u16string> Texts{{afAPIKey, u""},
                                                        {afBaseURL, u""},
                                                        {afAssistantName, u"C++ Math Tutor"},
                                                        {afAssistantModel, u"gpt-4o-mini"},
                                                        {afVectorStore, u"ozkVectorStore"}};
  std::map<TOpenAIAssistantMemo, TStringList> Memos{
      {amMessage, {u"I need to solve the equation `3x + 11 = 14`. Can you help me?"}},
      {amAssistantInstructions,
       {u"You are a personal math tutor. Answer questions briefly, in a sentence or less. When "
        u"asked a question, use C++ ",
        u"code to answer the question."}}};
  // The entries of the conversation view, each as OpenAIAssistantEntryText gives it.
  std::vector<std::u16string> Log;
  std::vector<TOpenAIAssistantSpeaker> Speakers;
  bool LogEntryOpen = false; // the last entry is an answer not yet finished
  int Clears = 0;            // how often the view was emptied
  // At each piece appended to an entry that is still arriving: the log's text then, and
  // whether the busy state was shown.
  std::vector<std::u16string> StreamedLogs;
  std::vector<bool> StreamedBusy;
  int APIIndex = 0;
  static constexpr int APICount = 3;
  std::vector<std::u16string> Files;   // the names shown
  std::vector<std::u16string> FileIds; // their ids
  std::vector<TOpenAIAssistantConversationItem> Conversations;
  std::u16string CurrentConversation;
  int ConversationLists = 0;                               // how often the list was set
  std::optional<std::vector<std::u16string>> ModelChoices; // none: never set
  std::vector<std::u16string> Attachments;
  std::optional<std::vector<std::u16string>> FilesToChoose; // none: the dialog is cancelled
  std::optional<std::u16string> SaveFileToChoose;           // none: cancelled
  std::optional<std::u16string> TextToAnswer;               // none: cancelled
  std::vector<std::u16string> Questions;                    // of AskText and Confirm
  bool ConfirmAnswer = true;
  TOpenAIAssistantGeometry Geometry;
  int AssistantIndex = 0;
  static constexpr int PresetCount = 2;
  bool FileSearch = false;
  bool CodeInterpreter = true;
  double Temperature = 1;
  double TopP = 1;
  TOpenAIAssistantTab Tab = atConfiguration;
  std::vector<TOpenAIAssistantTab> TabsShown;
  std::optional<std::u16string> FileToChoose; // none: the dialog is cancelled
  int FileDialogs = 0;
  std::vector<std::u16string> Errors;
  bool Busy = false; // the busy state as last shown
  int BusyShown = 0; // how often it was switched on
  std::vector<std::u16string> Statuses;
  bool Terminated = false;

  enum TBackground { bmWait, bmManual };
  TBackground Background = bmWait;
  // The actions whose completion has not run yet.
  int Pending() const { return FPending; }

  TFakeAssistantView() = default;
  TFakeAssistantView(const TFakeAssistantView&) = delete;
  TFakeAssistantView& operator=(const TFakeAssistantView&) = delete;
  ~TFakeAssistantView() override {
    if (FWorker.joinable()) FWorker.join();
    EXPECT_EQ(FOffThreadCalls.load(), 0) << "view operations made off the window's thread";
  }

  // Runs what is queued for the window's thread now.
  void Pump() {
    for (;;) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(FLock);
        if (FQueue.empty()) return;
        task = std::move(FQueue.front());
        FQueue.pop_front();
      }
      task();
    }
  }
  // Runs the queue until aDone() holds, for at most aTimeoutMs; whether it holds.
  bool PumpUntil(const std::function<bool()>& aDone, int aTimeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(aTimeoutMs);
    for (;;) {
      Pump();
      if (aDone()) return true;
      std::unique_lock<std::mutex> lock(FLock);
      if (!FChanged.wait_until(lock, end, [this] { return !FQueue.empty(); })) return aDone();
    }
  }
  // Runs the queue until every action has ended, for at most aTimeoutMs; whether they have.
  bool WaitIdle(int aTimeoutMs = 10000) {
    return PumpUntil([this] { return FPending == 0; }, aTimeoutMs);
  }
  // The tasks waiting for the window's thread.
  size_t Queued() {
    std::lock_guard<std::mutex> lock(FLock);
    return FQueue.size();
  }
  // Waits, without running the queue, until it holds aCount tasks; false after aTimeoutMs.
  bool WaitQueued(size_t aCount, int aTimeoutMs = 10000) {
    std::unique_lock<std::mutex> lock(FLock);
    return FChanged.wait_for(lock, std::chrono::milliseconds(aTimeoutMs),
                             [&] { return FQueue.size() >= aCount; });
  }
  // Off-thread view calls so far.
  int OffThreadCalls() const { return FOffThreadCalls.load(); }

  // The view's text: every entry followed by one line break, but an open one.
  std::u16string LogText() const {
    std::u16string r;
    for (const auto& e : Log) r += e + u"\r\n";
    if (LogEntryOpen) r.resize(r.size() - 2);
    return r;
  }
  bool StatusHas(const std::u16string& aPart) const {
    return std::any_of(Statuses.begin(), Statuses.end(),
                       [&](const std::u16string& e) { return e.find(aPart) != e.npos; });
  }
  bool LogHas(const std::u16string& aPart) const {
    return std::any_of(Log.begin(), Log.end(),
                       [&](const std::u16string& e) { return e.find(aPart) != e.npos; });
  }

  std::u16string GetText(TOpenAIAssistantField aField) const override {
    Check();
    return Texts.at(aField);
  }
  void SetText(TOpenAIAssistantField aField, const std::u16string& aText) override {
    Check();
    Texts[aField] = aText;
  }
  std::u16string GetMemoText(TOpenAIAssistantMemo aMemo) const override {
    Check();
    return Memos.at(aMemo).Text();
  }
  void SetMemoText(TOpenAIAssistantMemo aMemo, const std::u16string& aText) override {
    Check();
    Memos[aMemo].SetText(aText);
  }
  void AddEntry(TOpenAIAssistantSpeaker aSpeaker, const std::u16string& aText) override {
    Check();
    EXPECT_FALSE(LogEntryOpen) << "an entry began before the answer was finished";
    Log.push_back(OpenAIAssistantEntryText(aSpeaker, aText));
    Speakers.push_back(aSpeaker);
    LogEntryOpen = aSpeaker == aspAssistant;
  }
  void AppendToEntry(const std::u16string& aPiece) override {
    Check();
    EXPECT_TRUE(LogEntryOpen) << "a piece without an open answer";
    if (Log.empty()) return;
    Log.back() += aPiece;
    StreamedLogs.push_back(LogText());
    StreamedBusy.push_back(Busy);
  }
  void FinishEntry() override {
    Check();
    LogEntryOpen = false;
  }
  void ClearEntries() override {
    Check();
    Log.clear();
    Speakers.clear();
    LogEntryOpen = false;
    ++Clears;
  }
  void SetConversations(const std::vector<TOpenAIAssistantConversationItem>& aItems,
                        const std::u16string& aCurrentId) override {
    Check();
    Conversations = aItems;
    CurrentConversation = aCurrentId;
    ++ConversationLists;
  }
  void SetModelChoices(const std::vector<std::u16string>& aModels) override {
    Check();
    ModelChoices = aModels;
  }
  void SetAttachments(const std::vector<std::u16string>& aPaths) override {
    Check();
    Attachments = aPaths;
  }
  bool ChooseFiles(std::vector<std::u16string>& aFileNames) override {
    Check();
    ++FileDialogs;
    if (!FilesToChoose) return false;
    aFileNames = *FilesToChoose;
    return true;
  }
  bool ChooseSaveFile(std::u16string& aFileName) override {
    Check();
    Questions.push_back(u"save: " + aFileName);
    if (!SaveFileToChoose) return false;
    aFileName = *SaveFileToChoose;
    return true;
  }
  bool AskText(const std::u16string& aPrompt, std::u16string& aText) override {
    Check();
    Questions.push_back(aPrompt);
    if (!TextToAnswer) return false;
    aText = *TextToAnswer;
    return true;
  }
  bool Confirm(const std::u16string& aQuestion) override {
    Check();
    Questions.push_back(aQuestion);
    return ConfirmAnswer;
  }
  TOpenAIAssistantGeometry GetGeometry() const override {
    Check();
    return Geometry;
  }
  void SetGeometry(const TOpenAIAssistantGeometry& aGeometry) override {
    Check();
    Geometry = aGeometry;
  }
  int GetAPIIndex() const override {
    Check();
    return APIIndex;
  }
  void SetAPIIndex(int aIndex) override {
    Check();
    APIIndex = aIndex >= 0 && aIndex < APICount ? aIndex : 0;
  }
  void ClearVectorStoreFiles() override {
    Check();
    Files.clear();
    FileIds.clear();
  }
  void AddVectorStoreFile(const std::u16string& aFileId, const std::u16string& aName) override {
    Check();
    FileIds.push_back(aFileId);
    Files.push_back(aName);
  }
  int VectorStoreFileCount() const override {
    Check();
    return static_cast<int>(Files.size());
  }
  int GetAssistantIndex() const override {
    Check();
    return AssistantIndex;
  }
  void SetAssistantIndex(int aIndex) override {
    Check();
    AssistantIndex = aIndex >= 0 && aIndex < PresetCount ? aIndex : -1;
  }
  bool GetChecked(TOpenAIAssistantCheck aCheck) const override {
    Check();
    return aCheck == acFileSearch ? FileSearch : CodeInterpreter;
  }
  void SetChecked(TOpenAIAssistantCheck aCheck, bool aValue) override {
    Check();
    (aCheck == acFileSearch ? FileSearch : CodeInterpreter) = aValue;
  }
  double GetValue(TOpenAIAssistantSlider aSlider) const override {
    Check();
    return aSlider == asTemperature ? Temperature : TopP;
  }
  void SetValue(TOpenAIAssistantSlider aSlider, double aValue) override {
    Check();
    const double v =
        std::round(std::clamp(aValue, 0.0, OpenAIAssistantSliderMax(aSlider)) * 100.0) / 100.0;
    (aSlider == asTemperature ? Temperature : TopP) = v;
  }
  void ShowTab(TOpenAIAssistantTab aTab) override {
    Check();
    Tab = aTab;
    TabsShown.push_back(aTab);
  }
  bool ChooseFile(std::u16string& aFileName) override {
    Check();
    ++FileDialogs;
    if (!FileToChoose) return false;
    aFileName = *FileToChoose;
    return true;
  }
  void ShowError(const std::u16string& aMessage) override {
    Check();
    Errors.push_back(aMessage);
  }
  void ShowBusy(bool aBusy) override {
    Check();
    if (aBusy && !Busy) ++BusyShown;
    Busy = aBusy;
  }
  void ShowStatus(const std::u16string& aText) override {
    Check();
    Statuses.push_back(aText);
  }
  void RunInBackground(std::function<void()> aWork, std::function<void()> aDone) override {
    Check();
    if (FWorker.joinable()) FWorker.join();
    ++FPending;
    FWorker = std::thread([this, work = std::move(aWork), done = std::move(aDone)]() mutable {
      work();
      RunOnWindowThread([this, done = std::move(done)] {
        --FPending;
        done();
      });
    });
    if (Background == bmWait) {
      FWorker.join();
      Pump();
    }
  }
  void RunOnWindowThread(std::function<void()> aTask) override {
    {
      std::lock_guard<std::mutex> lock(FLock);
      FQueue.push_back(std::move(aTask));
    }
    FChanged.notify_all();
  }
  void Terminate() override {
    Check();
    Terminated = true;
  }

 private:
  void Check() const {
    if (std::this_thread::get_id() != FWindowThread) ++FOffThreadCalls;
  }

  std::thread::id FWindowThread = std::this_thread::get_id();
  mutable std::atomic<int> FOffThreadCalls{0};
  std::mutex FLock;
  std::condition_variable FChanged;
  std::deque<std::function<void()>> FQueue;
  int FPending = 0;
  std::thread FWorker;
};
