// TozkHTTPAPI_client: the request executor of the REST layer. By default every call creates a
// fresh TozkIdHTTP, configures it (read time-out, redirects, TLS, traffic log, header lines),
// runs one request and frees it again, so no connection, cookie or TLS state outlives a
// request. With KeepAlive one client, its connection and its TLS session serve the calls one
// after another, as long as the answers' framing lets the connection be reused.
//
// Every call is bounded: RequestTimeout limits it as a whole, ConnectTimeout its connect,
// MaxResponseSize the body it keeps, and Cancel (from any thread) ends it at once. An aborted
// call fails with EIdRequestCancelled or EIdRequestDeadline and its connection is closed.
// An HTTP error status comes back as EIdHTTPProtocolException whose message is the status
// line, ". " and the response body; OnHTTPAPIException, when set, receives every failure
// instead and the call returns empty text. A server may echo the request's credentials in its
// error body, and that message ends up in front of people (an error box, a terminal): every
// secret of the request's credential header lines (see TozkHTTPSecrets) is masked in the
// message and in ErrorMessage.
//
// The TLS defaults verify the server: VerifyCertificate is on with a depth of 10 and the
// certificate must name the host (set VerifyCertificate to false only for servers whose
// self-signed certificate cannot be put into RootCertFile). They allow TLS 1.2 and 1.3: the
// client offers 1.3, and a server that has only 1.2 still gets its connection. The OpenSSL
// options' APIVersion must stay at oslAPI_1_0 for that: at the levels 1.1 and 3.0 the handler
// takes a choice of several versions for TLS 1.2 alone.
//
// The traffic log (Log, LogFileName) is written by one writer that the executor keeps while
// the log is on and the file name stays, with its rotation (LogMaxFileSize, LogMaxFiles). Its
// file is open (and locked) only while a call runs, so that another process, a second window
// say, can write the same log between the calls.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/ozkException.h"
#include "base/ozkStringList.h"
#include "http/ozkHTTP_Classes.h"
#include "http/ozkHTTP_Client.h"
#include "http/ozkHTTP_SSE.h"
#include "http/ozkIdMultipartFormData.h"
#include "net/ozkIdAbort.h"

// A body larger than the executor's MaxResponseSize.
class EIdResponseTooLarge : public EIdException {
 public:
  using EIdException::EIdException;
};

class TozkHTTPAPI_client;
using TozkHTTPAPIExceptionEvent = std::function<void(TozkHTTPAPI_client* Sender, Exception& E)>;

class TozkHTTPAPI_client : public TozkHTTPComponentClient_Base {
 public:
  explicit TozkHTTPAPI_client(TComponent* AOwner = nullptr);
  ~TozkHTTPAPI_client() override;

  // Each line of a header list is "Name: value". The body of POST is sent as UTF-8, those of
  // DELETE, PATCH and PUT in the system's ANSI code page. GET and plain POST answers are decoded
  // as UTF-8, the others with the response's charset.
  std::u16string Get(const std::u16string& aURL, const TStringList* aHeaders = nullptr);
  std::u16string Post(const std::u16string& aURL, const std::u16string& aBody,
                      const TStringList* aHeaders = nullptr,
                      TIdMultiPartFormDataStream* aMultipartFormData = nullptr,
                      bool aForceHTTP1 = false);
  std::u16string Delete(const std::u16string& aURL, const TStringList* aHeader = nullptr,
                        const std::u16string& aBody = std::u16string());
  std::u16string Patch(const std::u16string& aURL, const std::u16string& aBody,
                       const TStringList* aHeaders = nullptr);
  std::u16string Put(const std::u16string& aURL, const std::u16string& aBody,
                     const TStringList* aHeaders = nullptr);
  // POSTs aBody (UTF-8) and reads the answer as server-sent events, handing each event to
  // aOnEvent as it arrives; aOnEvent returns true for the stream's final event, and reading
  // stops there. Returns true once the final event came. A body that ends without it raises
  // EIdSSEError "The event stream ended before its final event."; a server silent for the
  // read time-out gives EIdReadTimeout; an error status EIdHTTPProtocolException as Post does.
  // With OnHTTPAPIException set, failures go there and the call returns false.
  bool PostEvents(const std::u16string& aURL, const std::u16string& aBody,
                  const TStringList* aHeaders, const TozkSSEEventHandler& aOnEvent);
  // The same for a GET (a stream that the server replays or resumes by its URL).
  bool GetEvents(const std::u16string& aURL, const TStringList* aHeaders,
                 const TozkSSEEventHandler& aOnEvent);
  // The read time-out of PostEvents while ReadTimeout waits without limit (0 or -1), so that
  // a stream that falls silent still ends, as every read over TLS does after 30 seconds; and
  // the longest time between two complete events, so that a server that drips bytes without
  // finishing an event ends too (EIdReadTimeout either way). Milliseconds; 0 or -1 leaves
  // streams without limit too.
  int StreamReadTimeout() const { return FStreamReadTimeout; }
  void SetStreamReadTimeout(int aValue) { FStreamReadTimeout = aValue; }
  // The deadline of a whole event stream, the caller's own: RequestTimeout does not apply to
  // streams, which may rightly run long. Milliseconds; 0 or less: none.
  int StreamTimeout() const { return FStreamTimeout; }
  void SetStreamTimeout(int aValue) { FStreamTimeout = aValue; }

  bool Log() const { return FLog; }
  void SetLog(bool aValue) { FLog = aValue; }
  const std::u16string& LogFileName() const { return FLogFileName; }
  void SetLogFileName(const std::u16string& aValue) { FLogFileName = aValue; }
  // The traffic log's rotation (TIdLogFile's MaxFileSize and MaxFiles): bytes a file may hold
  // before the next one is started (0: one file that grows without limit), and the files kept.
  int64_t LogMaxFileSize() const { return FLogMaxFileSize; }
  void SetLogMaxFileSize(int64_t aValue) { FLogMaxFileSize = aValue; }
  int LogMaxFiles() const { return FLogMaxFiles; }
  void SetLogMaxFiles(int aValue) { FLogMaxFiles = aValue; }
  // Milliseconds; 0 and -1 both wait without limit.
  int ReadTimeout() const { return FReadTimeout; }
  void SetReadTimeout(int aValue) { FReadTimeout = aValue; }
  // Created on first use.
  TozkIdHTTPTLS_Options& TLSOptions();
  void SetTLSOptions(const TozkIdHTTPTLS_Options& aValue) { TLSOptions().Assign(aValue); }

  // Milliseconds that a call (Get, Post, ...) may take as a whole, from its connect to the end
  // of its answer; 0 or less: no limit. Several calls inside one TRequestScope (the retries of
  // the REST layer) share one deadline. Past it the call fails with EIdRequestDeadline.
  int RequestTimeout() const { return FRequestTimeout; }
  void SetRequestTimeout(int aValue) { FRequestTimeout = aValue; }
  // Milliseconds that a connect may take; 0 or less: as long as the system tries.
  int ConnectTimeout() const { return FConnectTimeout; }
  void SetConnectTimeout(int aValue) { FConnectTimeout = aValue; }
  // Bytes of a (not streamed) answer's body that a call keeps at most; a larger body fails with
  // EIdResponseTooLarge, as soon as its length announces it or when it grows past the limit.
  // 0 or less: no limit.
  int64_t MaxResponseSize() const { return FMaxResponseSize; }
  void SetMaxResponseSize(int64_t aValue) { FMaxResponseSize = aValue; }
  static constexpr int64_t DefaultMaxResponseSize = int64_t(64) << 20;
  // Keeps the connection (and its TLS session) open between calls. A connection the server
  // closed meanwhile is opened again; a call whose request went out on a kept connection that
  // then failed before any byte of an answer is sent once more on a fresh connection. Switching
  // it off closes the kept connection. The default is a fresh connection per call.
  bool KeepAlive() const { return FKeepAlive; }
  void SetKeepAlive(bool aValue);
  // Ends the call in flight at once, from any thread: it fails with EIdRequestCancelled and its
  // connection is closed. A Cancel while no call runs changes nothing.
  void Cancel() { FAbort.Cancel(); }
  // The header lines ("Name: value") of the last answer that came, error statuses included;
  // empty when the last call got none.
  const TStringList& LastResponseHeaders() const { return FLastResponseHeaders; }
  // The status code of that answer; -1 when none came.
  int LastResponseCode() const { return FLastResponseCode; }

  TozkHTTPAPIExceptionEvent OnHTTPAPIException;

 protected:
  // Runs its calls under one deadline and one cancel: the outermost scope arms the executor's
  // abort signal with RequestTimeout (or aTimeout when given), inner scopes join it.
  class TRequestScope {
   public:
    explicit TRequestScope(TozkHTTPAPI_client& aClient, int aTimeout = -1);
    ~TRequestScope();
    TRequestScope(const TRequestScope&) = delete;
    TRequestScope& operator=(const TRequestScope&) = delete;

   private:
    TozkHTTPAPI_client& FClient;
  };
  // The signal of the calls in flight (for pauses that a cancel must end).
  TIdAbortSignal& AbortSignal() { return FAbort; }
  // Whether the last failed call got any part of an answer (a status line) before it failed.
  bool LastAnswerBegan() const { return FLastAnswerBegan; }
  // An answer with an error status, its message already extended by ". " and the body: raises
  // it, or an exception derived from it that says more. The base class raises aError itself.
  virtual void DoProtocolError(const EIdHTTPProtocolException& aError);

  virtual std::u16string ExecuteGet(const std::u16string& aURL, const TStringList* aHeaders);
  virtual std::u16string ExecutePost(const std::u16string& aURL, const std::u16string& aBody,
                                     const TStringList* aHeaders,
                                     TIdMultiPartFormDataStream* aMultipartFormData,
                                     bool aForceHTTP1);
  virtual std::u16string ExecuteDelete(const std::u16string& aURL, const TStringList* aHeader,
                                       const std::u16string& aBody);
  virtual std::u16string ExecutePatch(const std::u16string& aURL, const std::u16string& aBody,
                                      const TStringList* aHeaders);
  virtual std::u16string ExecutePut(const std::u16string& aURL, const std::u16string& aBody,
                                    const TStringList* aHeaders);
  virtual bool ExecutePostEvents(const std::u16string& aURL, const std::u16string& aBody,
                                 const TStringList* aHeaders, const TozkSSEEventHandler& aOnEvent);
  virtual bool ExecuteGetEvents(const std::u16string& aURL, const TStringList* aHeaders,
                                const TozkSSEEventHandler& aOnEvent);
  // The event stream of both: a POST of *aBody (UTF-8), or a GET when aBody is null.
  bool StreamEvents(const std::u16string& aURL, const std::u16string* aBody,
                    const TStringList* aHeaders, const TozkSSEEventHandler& aOnEvent);

  // A new client with the executor's fixed settings.
  std::unique_ptr<TozkIdHTTP> MakeClient(const TStringList* aHeaders);
  // Settings of every call (steps 3 to 6 of every verb), for a new or a kept client.
  void Configure(TozkIdHTTP& aHTTP, const TStringList* aHeaders);
  // PUT, PATCH and DELETE with a body: aBody in the system's ANSI code page (the reason is at
  // the definition), handed to ASend; the answer decoded with the response's charset.
  std::u16string SendTextBody(const std::u16string& aBody, const TStringList* aHeaders,
                              const std::function<void(TozkIdHTTP&, TStream&, TStream&)>& ASend);
  // Runs ARequest on a configured client (new, or the kept one) under a TRequestScope, with
  // the kept connection's one repetition, and shapes its failures. ARequest writes the body
  // into the stream it is given, which enforces MaxResponseSize.
  std::u16string Run(const TStringList* aHeaders,
                     const std::function<std::u16string(TozkIdHTTP&, TStream&)>& ARequest);
  // One attempt and the repetition on a fresh connection; failures as they came, except that
  // an aborted call raises the abort's error.
  std::u16string Attempt(const TStringList* aHeaders,
                         const std::function<std::u16string(TozkIdHTTP&, TStream&)>& ARequest);
  // Keeps the head of the answer that aHTTP got (or forgets the last one when none came).
  void RecordAnswer(TozkIdHTTP& aHTTP);
  // Attaches the executor's traffic-log writer to aHTTP and opens its file, or detaches and
  // frees it when the log is off.
  void AttachLog(TozkIdHTTP& aHTTP);
  // Frees the kept client, its close logged.
  void DropKept();

  bool FLog = false;
  std::u16string FLogFileName;
  int64_t FLogMaxFileSize = 0;
  int FLogMaxFiles = 3;
  int FReadTimeout = 0;
  int FStreamReadTimeout = 30000;
  int FStreamTimeout = 0;
  std::unique_ptr<TozkIdHTTPTLS_Options> FTLSOptions;
  int FRequestTimeout = 0;
  int FConnectTimeout = 0;
  int64_t FMaxResponseSize = DefaultMaxResponseSize;
  bool FKeepAlive = false;
  int FScopeDepth = 0;
  bool FLastAnswerBegan = false;
  int FLastResponseCode = -1;
  TStringList FLastResponseHeaders;
  std::u16string FDefaultAccept;
  // Declared before the kept client: the client's handlers hold a pointer to it.
  TIdAbortSignal FAbort;
  // Declared before the kept client, which records its close into it when it goes.
  std::unique_ptr<TozkIdLogFileBase> FLogWriter;
  std::unique_ptr<TozkIdHTTP> FKept;
};
