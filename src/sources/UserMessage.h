#pragma once
// A message box for the person: the system's own text, shown in Japanese where the string table has it
// and Japanese text mode is on, and what happened in detail (the file and the reason).

#include <string>

namespace orvanto::sources {

struct UserMessage {
  int textId = 0;  // string-table id of the text; 0: the English text always
  std::string text;
  std::string detail;
};

}  // namespace orvanto::sources
