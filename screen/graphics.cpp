#include "screen/graphics.h"

#include <cassert>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>

namespace screen {
namespace {

Device* g_device = nullptr;

// Gathers console output and hands it over in pieces, so that padding and single characters
// do not cost a console call each. Everything else the screens do flushes it first.
class ConsoleOutBuf : public std::streambuf {
 public:
  ConsoleOutBuf() { setp(buffer_, buffer_ + sizeof buffer_); }

  void flush_pending() {
    if (pptr() == pbase()) return;
    device().write(std::string_view(pbase(), static_cast<std::size_t>(pptr() - pbase())));
    setp(buffer_, buffer_ + sizeof buffer_);
  }

  // What a write of the text and a flush make of it, when the text fits after what is held:
  // one piece, or the text alone when nothing is. False when it does not fit, as the stream's
  // own write then hands over a full buffer first.
  bool write_flushed(std::string_view text) {
    if (pptr() == pbase() && !text.empty()) {
      device().write(text);
      return true;
    }
    if (text.size() > static_cast<std::size_t>(epptr() - pptr())) return false;
    std::memcpy(pptr(), text.data(), text.size());
    pbump(static_cast<int>(text.size()));
    flush_pending();
    return true;
  }

 protected:
  int_type overflow(int_type c) override {
    flush_pending();
    if (!traits_type::eq_int_type(c, traits_type::eof())) sputc(traits_type::to_char_type(c));
    return traits_type::not_eof(c);
  }
  int sync() override {
    flush_pending();
    return 0;
  }

 private:
  char buffer_[4096];
};

// Hands the console's typed lines to cin one line at a time, when Enter is pressed.
class ConsoleInBuf : public std::streambuf {
 public:
  void forget() {
    line_.clear();
    setg(nullptr, nullptr, nullptr);
  }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    line_ = shown().read_line_for_cin();
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string line_;
};

ConsoleOutBuf g_out;
ConsoleInBuf g_in;

}  // namespace

Device& shown() {
  g_out.flush_pending();
  return device();
}

std::ostream cout(&g_out);
std::istream cin(&g_in);

void write_flushed(std::string_view text) {
  if (g_out.write_flushed(text)) return;
  cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  cout.flush();
}

bool output_traced() { return device().traced(); }

void pass_unseen_lines(std::int64_t lines) { shown().pass_unseen_lines(lines); }

void install(Device* device) {
  if (g_device) g_out.flush_pending();
  g_device = device;
  g_in.forget();
  cin.clear();
  // A backend that must end the program throws from inside a read; let that reach main.
  cin.exceptions(std::ios::badbit);
  cout.flags(std::ios::dec | std::ios::skipws);
  cout.width(0);
  cout.fill(' ');
}

Device& device() {
  assert(g_device && "no screen device installed");
  return *g_device;
}

void initgraph() { shown().initgraph(); }
void closegraph() { shown().closegraph(); }
void cleardevice() { shown().cleardevice(); }
void setcolor(int colour) { shown().setcolor(colour); }
void setfillstyle(int pattern, int colour) { shown().setfillstyle(pattern, colour); }
void settextstyle(int font, int direction, int size) {
  shown().settextstyle(font, direction, size);
}
void outtextxy(int x, int y, const char* text) { shown().outtextxy(x, y, text); }
void line(int x1, int y1, int x2, int y2) { shown().line(x1, y1, x2, y2); }
void rectangle(int left, int top, int right, int bottom) {
  shown().rectangle(left, top, right, bottom);
}
void bar(int left, int top, int right, int bottom) { shown().bar(left, top, right, bottom); }

void clrscr() { shown().clrscr(); }
void gotoxy(int column, int row) { shown().gotoxy(column, row); }
int getch() { return shown().getch(); }
int getch_masked() { return shown().getch_masked(); }
void delay(int ms) { shown().delay(ms); }
std::string read_fresh_line() { return shown().read_fresh_line(); }

}  // namespace screen
