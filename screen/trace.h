#pragma once
// The trace: every screen operation as one JSON object per line, for tests and for people
// checking what a screen did. Text fields carry each byte b of the system's text as the
// character U+00b, so bytes come back exactly.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "base/status.h"

namespace screen {

enum class KeyReader { kGetch, kCin, kLine };

class Trace {
 public:
  // A trace that records nothing.
  Trace() = default;
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  [[nodiscard]] base::Status open(const std::string& path);
  bool enabled() const { return out_ != nullptr; }

  void op(std::string_view name);  // initgraph, closegraph, cleardevice, clrscr
  void setcolor(int colour);
  void setfillstyle(int pattern, int colour);
  void settextstyle(int font, int direction, int size);
  void shape(std::string_view name, int a, int b, int c, int d,
             int colour);  // line, rectangle, bar
  void outtextxy(int x, int y, std::string_view text, int colour, int font, int size);
  void gotoxy(int column, int row);
  void write(std::string_view text);
  void echo(std::string_view text);
  void key(int code, KeyReader reader);
  // A key of a password entry, taken with getch: its code is left out, so a trace can be shared.
  void masked_key();
  void delay(int ms);
  void exit(int status);
  // Writes out what is held back, so that the file is whole up to a wait for a key.
  void flush();

  // The system's bytes as the trace spells them: byte b becomes U+00b, encoded in UTF-8.
  static std::string text_field(std::string_view bytes);

 private:
  void emit(const std::string& json_line);

  std::FILE* out_ = nullptr;
};

}  // namespace screen
