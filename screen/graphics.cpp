#include "screen/graphics.h"

#include <cassert>
#include <istream>
#include <ostream>
#include <streambuf>

namespace screen {
namespace {

Device* g_device = nullptr;

class ConsoleOutBuf : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      const char ch = traits_type::to_char_type(c);
      device().write(std::string_view(&ch, 1));
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    device().write(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
  }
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
    line_ = device().read_line_for_cin();
    setg(line_.data(), line_.data(), line_.data() + line_.size());
    return traits_type::to_int_type(*gptr());
  }

 private:
  std::string line_;
};

ConsoleOutBuf g_out;
ConsoleInBuf g_in;

}  // namespace

std::ostream cout(&g_out);
std::istream cin(&g_in);

void install(Device* device) {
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

void initgraph() { device().initgraph(); }
void closegraph() { device().closegraph(); }
void cleardevice() { device().cleardevice(); }
void setcolor(int colour) { device().setcolor(colour); }
void setfillstyle(int pattern, int colour) { device().setfillstyle(pattern, colour); }
void settextstyle(int font, int direction, int size) {
  device().settextstyle(font, direction, size);
}
void outtextxy(int x, int y, const char* text) { device().outtextxy(x, y, text); }
void line(int x1, int y1, int x2, int y2) { device().line(x1, y1, x2, y2); }
void rectangle(int left, int top, int right, int bottom) {
  device().rectangle(left, top, right, bottom);
}
void bar(int left, int top, int right, int bottom) { device().bar(left, top, right, bottom); }

void clrscr() { device().clrscr(); }
void gotoxy(int column, int row) { device().gotoxy(column, row); }
int getch() { return device().getch(); }
void delay(int ms) { device().delay(ms); }
std::string read_fresh_line() { return device().read_fresh_line(); }

}  // namespace screen
