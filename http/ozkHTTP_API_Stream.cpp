// The request executor's streaming POST: the answer's body goes through an event-stream reader
// as it arrives instead of into memory.
#include "http/ozkHTTP_API.h"

#include "base/ozkText.h"
#include "net/ozkIdException.h"
#include "net/ozkIdGlobal.h"

bool TozkHTTPAPI_client::PostEvents(const std::u16string& aURL, const std::u16string& aBody,
                                    const TStringList* aHeaders,
                                    const TozkSSEEventHandler& aOnEvent) {
  return ExecutePostEvents(aURL, aBody, aHeaders, aOnEvent);
}

bool TozkHTTPAPI_client::GetEvents(const std::u16string& aURL, const TStringList* aHeaders,
                                   const TozkSSEEventHandler& aOnEvent) {
  return ExecuteGetEvents(aURL, aHeaders, aOnEvent);
}

bool TozkHTTPAPI_client::ExecutePostEvents(const std::u16string& aURL, const std::u16string& aBody,
                                           const TStringList* aHeaders,
                                           const TozkSSEEventHandler& aOnEvent) {
  return StreamEvents(aURL, &aBody, aHeaders, aOnEvent);
}

bool TozkHTTPAPI_client::ExecuteGetEvents(const std::u16string& aURL, const TStringList* aHeaders,
                                          const TozkSSEEventHandler& aOnEvent) {
  return StreamEvents(aURL, nullptr, aHeaders, aOnEvent);
}

bool TozkHTTPAPI_client::StreamEvents(const std::u16string& aURL, const std::u16string* aBody,
                                      const TStringList* aHeaders,
                                      const TozkSSEEventHandler& aOnEvent) {
  bool lDone = false;
  // A stream may rightly run long: the caller's StreamTimeout bounds it as a whole, and the idle
  // limit between two complete events keeps a server that drips bytes from holding it forever.
  TRequestScope scope(*this, FStreamTimeout);
  const auto latest = AbortSignal().Deadline();
  const int idle = FStreamReadTimeout;
  AbortSignal().Postpone(idle, latest);
  TozkSSEEventHandler onEvent = [&](const TozkSSEEvent& aEvent) {
    AbortSignal().Postpone(idle, latest);
    return aOnEvent(aEvent);
  };
  Run(aHeaders, [&](TozkIdHTTP& AHTTP, TStream&) {
    TozkIdHTTP* http = &AHTTP;
    if (FReadTimeout <= 0 && FStreamReadTimeout > 0) http->SetReadTimeout(FStreamReadTimeout);
    http->Request().SetAccept(u"text/event-stream");
    // HTTP/1.1, so the server may send the events as chunks on a connection it keeps open.
    http->SetProtocolVersion(pv1_1);
    TIdHTTPOptions options = http->HTTPOptions();
    http->SetHTTPOptions(options.Include(hoKeepOrigProtocol));
    TMemoryStream body;
    TIdBytes bytes;
    if (aBody) bytes = TextToBytes(*aBody, TextEncodingOfKind(tekUTF8));
    if (!bytes.empty()) body.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    body.SetPosition(0);

    TozkSSEReader reader(onEvent);
    // Only the body of the answer itself is events: not that of a redirect on the way.
    TozkSSEStream events(reader, [&] {
      int code = http->Response().ResponseCode();
      return code >= 200 && code < 300;
    });
    const std::u16string ended = u"The event stream ended before its final event.";
    auto streaming = [&] {
      int code = http->Response().ResponseCode();
      return code >= 200 && code < 300;
    };
    try {
      if (aBody)
        http->Post(aURL, body, &events);
      else
        http->Get(aURL, &events);
    } catch (const TozkSSEFinished&) {
      // Read up to the final event; the rest of the body is of no interest (the engine dropped
      // the connection that still carries it).
    } catch (const EIdConnClosedGracefully&) {
      // The server closed inside the body: the same as a body that ends too early.
    } catch (const EIdReadTimeout&) {
      throw; // a server that fell silent: the time-out says so itself
    } catch (const EIdSSEError&) {
      throw;
    } catch (const EIdException& e) {
      // The connection failed while the events came (a reset, a body cut inside a chunk):
      // said as what it means for the stream, with the cause.
      if (!streaming() || reader.Done() || AbortSignal().Aborted()) throw;
      throw EIdSSEError(ended + u" (" + e.Message() + u")");
    }
    if (!reader.Done()) {
      std::u16string type = http->Response().ContentType();
      std::u16string detail;
      if (!type.empty() && LowerCase(type).find(u"text/event-stream") == std::u16string::npos)
        detail = u" The answer was " + type + u", not an event stream.";
      throw EIdSSEError(ended + detail);
    }
    lDone = true;
    return std::u16string();
  });
  return lDone;
}
