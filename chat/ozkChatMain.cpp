// ozk-chat: the terminal front-end of the assistant component (see ozkChat.h).
#include <cstdlib>
#include <iostream>

#include "chat/ozkChat.h"

int main(int argc, char* argv[]) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> lArgs(argv + 1, argv + argc);
  return RunChat(lArgs, std::cin, std::cout, std::cerr, std::getenv("OPENAI_API_KEY"));
}
