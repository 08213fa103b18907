// A server that lacks features: a loopback proxy in front of the bundled service that answers
// the paths of the missing APIs (conversations, vector stores) with 404, as servers without them
// do, and hands every other request to the service unchanged. Each request travels on its own
// connection ("Connection: close" towards the service), which is how the client sends them.
#pragma once

#include <atomic>
#include <cstring>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/ozkTestLoopback.h"
#include "support/ozkTestService.h"

namespace ozktest {

class TFeatureGate {
 public:
  // aMissing: path prefixes answered with 404 ("/v1/conversations", "/v1/vector_stores").
  TFeatureGate(const TTestService& aService, std::vector<std::string> aMissing)
      : FServicePort(aService.Port()), FMissing(std::move(aMissing)),
        FServer([this](TTestPeerConnection& c) { Serve(c); }) {}

  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(FServer.Port()); }
  // Answers every streamed request ("stream": true in its body) with 400, as a server that does
  // not stream.
  void RefuseStreams() { FRefuseStreams = true; }
  // The next streamed answer is passed on up to its aDeltas-th event that carries a "delta",
  // then the rest is withheld until the client closes the connection (a Stop).
  void WithholdNextStream(int aDeltas) { FWithholdAfter = aDeltas; }
  // Whether a withheld stream's connection was closed by the client.
  bool WithheldClosed() const { return FWithheldClosed; }

 private:
  void Serve(TTestPeerConnection& aConnection) {
    if (!aConnection.ReadUntil("\r\n\r\n")) return;
    std::string lHead = aConnection.Received();
    const size_t lHeadEnd = lHead.find("\r\n\r\n") + 4;
    lHead.resize(lHeadEnd);
    size_t lLength = 0;
    for (const char* lName : {"\r\nContent-Length:", "\r\ncontent-length:"})
      if (size_t lAt = lHead.find(lName); lAt != std::string::npos)
        lLength = std::strtoul(lHead.c_str() + lAt + std::string(lName).size(), nullptr, 10);
    if (lLength > 0 && !aConnection.ReadBytes(lLength)) return;
    const std::string lRequest = aConnection.Received();

    const size_t lPathStart = lHead.find(' ') + 1;
    const std::string lPath = lHead.substr(lPathStart, lHead.find(' ', lPathStart) - lPathStart);
    for (const std::string& lMissing : FMissing)
      if (lPath.rfind(lMissing, 0) == 0) {
        const std::string lBody = "{\"error\":{\"message\":\"Not found: " + lPath + "\"}}";
        aConnection.Send("HTTP/1.1 404 Not Found\r\nContent-Type: application/json\r\n"
                         "Content-Length: " +
                         std::to_string(lBody.size()) + "\r\nConnection: close\r\n\r\n" + lBody);
        return;
      }
    if (FRefuseStreams && lRequest.find("\"stream\":true", lHeadEnd) != std::string::npos) {
      const std::string lBody = "{\"error\":{\"message\":\"Invalid parameter: 'stream'\"}}";
      aConnection.Send("HTTP/1.1 400 Bad Request\r\nContent-Type: application/json\r\n"
                       "Content-Length: " +
                       std::to_string(lBody.size()) + "\r\nConnection: close\r\n\r\n" + lBody);
      return;
    }
    const bool lStreamed = lRequest.find("\"stream\":true", lHeadEnd) != std::string::npos;
    if (const int lDeltas = lStreamed ? FWithholdAfter.exchange(0) : 0; lDeltas > 0) {
      aConnection.Send(Withheld(Forward(lRequest), lDeltas));
      aConnection.ReadUntilClosed(20000);
      FWithheldClosed = true;
      return;
    }
    aConnection.Send(Forward(lRequest));
  }

  // The head of aAnswer (without its transfer coding: the answer ends when the connection does)
  // and its events up to the aDeltas-th that carries a "delta".
  static std::string Withheld(const std::string& aAnswer, int aDeltas) {
    const size_t lHeadEnd = aAnswer.find("\r\n\r\n");
    if (lHeadEnd == std::string::npos) return aAnswer;
    std::string lHead = aAnswer.substr(0, lHeadEnd + 2);
    std::string lBody = aAnswer.substr(lHeadEnd + 4);
    if (const size_t lAt = lHead.find("Transfer-Encoding: chunked\r\n"); lAt != std::string::npos) {
      lHead.erase(lAt, std::strlen("Transfer-Encoding: chunked\r\n"));
      std::string lPlain;
      for (size_t lAt2 = 0;;) {
        const size_t lLineEnd = lBody.find("\r\n", lAt2);
        if (lLineEnd == std::string::npos) break;
        const size_t lSize = std::strtoul(lBody.c_str() + lAt2, nullptr, 16);
        if (lSize == 0) break;
        lPlain += lBody.substr(lLineEnd + 2, lSize);
        lAt2 = lLineEnd + 2 + lSize + 2;
      }
      lBody = lPlain;
    }
    size_t lEnd = 0;
    for (int lSeen = 0; lSeen < aDeltas;) {
      const size_t lNext = lBody.find("\n\n", lEnd);
      if (lNext == std::string::npos) break;
      if (lBody.substr(lEnd, lNext - lEnd).find("\"delta\"") != std::string::npos) ++lSeen;
      lEnd = lNext + 2;
    }
    return lHead + "\r\n" + lBody.substr(0, lEnd);
  }

  // The service's whole answer to aRequest, sent with "Connection: close" so that it ends by
  // closing.
  std::string Forward(std::string aRequest) const {
    const size_t lFirstLine = aRequest.find("\r\n") + 2;
    aRequest.insert(lFirstLine, "Connection: close\r\n");
    const int lSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in lAddress{};
    lAddress.sin_family = AF_INET;
    lAddress.sin_port = htons(static_cast<uint16_t>(FServicePort));
    lAddress.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string lAnswer;
    if (::connect(lSocket, reinterpret_cast<sockaddr*>(&lAddress), sizeof lAddress) == 0 &&
        ::send(lSocket, aRequest.data(), aRequest.size(), MSG_NOSIGNAL) ==
            static_cast<ssize_t>(aRequest.size())) {
      timeval lWait{10, 0}; // a silent service ends the answer instead of the test
      ::setsockopt(lSocket, SOL_SOCKET, SO_RCVTIMEO, &lWait, sizeof lWait);
      char lBuffer[16384];
      for (ssize_t n; (n = ::recv(lSocket, lBuffer, sizeof lBuffer, 0)) > 0;)
        lAnswer.append(lBuffer, static_cast<size_t>(n));
    }
    ::close(lSocket);
    return lAnswer;
  }

  int FServicePort;
  std::vector<std::string> FMissing;
  std::atomic<bool> FRefuseStreams{false};
  std::atomic<int> FWithholdAfter{0};
  std::atomic<bool> FWithheldClosed{false};
  TTestScriptedServer FServer;
};

} // namespace ozktest
