// Screens of the program through the terminal backend, for looking at them and for the test that
// drives a real terminal.
//   terminal_probe print   prints what the terminal would show of three screens, no terminal
//                          needed
//   terminal_probe run     shows the sign-in screen and reads keys until "q"; "d" waits a second
//                          first, "e" calls std::exit(1), "x" throws past main. Once the terminal
//                          is given back it prints "keys:" and the codes read. Ended otherwise,
//                          it shows the screen once more, as the program does, and prints "exit".

#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "screen/terminal/backend.h"
#include "screen/terminal/layout.h"

namespace {

using namespace screen;

// A screen as the drawing layer would describe it, with text extents near those of the fonts.
struct Screen {
  Framebuffer picture;
  ConsoleCells console;
  std::vector<DrawOp> drawing;

  void line(int x1, int y1, int x2, int y2, Colour c) {
    drawing.push_back({DrawOp::Kind::kLine, x1, y1, x2, y2, c, ""});
  }
  void rectangle(int l, int t, int r, int b, Colour c) {
    drawing.push_back({DrawOp::Kind::kRectangle, l, t, r, b, c, ""});
  }
  void bar(int l, int t, int r, int b, Colour c) {
    drawing.push_back({DrawOp::Kind::kBar, l, t, r, b, c, ""});
  }
  void text(int x, int y, const std::string& s, Colour c, int advance_px, int height_px) {
    const int width = advance_px * static_cast<int>(s.size());
    drawing.push_back({DrawOp::Kind::kText, x, y, x + width, y + height_px, c, s});
  }
  void write(int column, int row, const std::string& s) {
    for (std::size_t i = 0; i < s.size(); ++i)
      console.at(column + static_cast<int>(i), row) = {static_cast<std::uint8_t>(s[i]), kLightGrey};
    console.cursor_column = column + static_cast<int>(s.size());
    console.cursor_row = row;
  }
  Scene scene() const { return {true, picture, console, drawing}; }
};

// The opening animation's figure after its last step, with its two texts.
Screen splash() {
  Screen s;
  for (int k = 0; k <= 200; ++k) {
    s.line(50, 150, 50 + 2 * k, 150, kGreen);
    s.line(52, 152, 52 + 2 * k, 152, kGreen);
    s.line(100, 100 + k, 100, 100 + k, kGreen);
    s.line(102, 102 + k, 102, 102 + k, kGreen);
    s.line(500, 400 - k, 500, 400 - k, kGreen);
    s.line(502, 402 - k, 502, 402 - k, kGreen);
    s.line(550, 350, 400 - k, 350, kGreen);
    s.line(550, 352, 402 - k, 352, kGreen);
  }
  s.text(180, 200, "WELCOME TO MAIL SERVER", kLightCyan, 13, 21);
  s.text(150, 250, "PRESENTED BY MIRDAL TORVEN V", kLightCyan, 13, 21);
  return s;
}

Screen home_menu() {
  Screen s;
  s.rectangle(2, 2, 638, 478, kGreen);
  s.rectangle(4, 4, 636, 476, kGreen);
  s.rectangle(50, 50, 590, 150, kWhite);
  s.rectangle(54, 54, 586, 146, kWhite);
  s.text(90, 80, "Welcome To ZJ Mail Server", kGreen, 18, 40);
  s.text(240, 180, "Welcome Mr/Mrs.:", kLightCyan, 9, 17);
  s.text(400, 180, "Ada Lovelace", kLightCyan, 9, 17);
  const char* choices[] = {"1.Compose Mail", "2.Inbox", "3.Sent Mail", "4.Remove Account",
                           "5.Log Out"};
  for (int i = 0; i < 5; ++i) s.text(50, 220 + 15 * i, choices[i], kLightCyan, 9, 17);
  s.text(50, 310, "Select Your Choice[1 to 5]:", kLightCyan, 9, 17);
  s.write(1, 1, "");
  return s;
}

// The sign-in form with the wait box over it, after a failed check.
Screen sign_in() {
  Screen s;
  s.text(80, 90, "Welcome To Mail Server ", kGreen, 20, 38);
  s.text(150, 200, "Enter Email ID", kLightCyan, 9, 17);
  s.rectangle(320, 200, 550, 230, kLightCyan);
  s.text(150, 250, "Enter Password", kLightCyan, 9, 17);
  s.rectangle(320, 250, 550, 280, kLightCyan);
  s.write(42, 14, "ada@zj");
  s.write(42, 17, "*******");
  s.bar(200, 200, 460, 285, kWhite);
  s.text(220, 220, "Loading Please Wait", kBlack, 8, 8);
  for (int x : {380, 385, 390, 395, 400, 405}) s.text(x, 220, ".", kBlack, 8, 8);
  s.text(218, 240, "Invalid User Id And Password.", kBlack, 8, 8);
  s.text(218, 260, "Please Try Again.", kBlack, 8, 8);
  return s;
}

void print() {
  for (const Screen& s : {splash(), home_menu(), sign_in()})
    std::cout << terminal_grid_utf8(lay_out_terminal(s.scene())) << std::string(80, '-') << "\n";
}

int run() {
  std::vector<int> keys;
  int status = 0;
  {
    const auto backend = make_terminal_backend({});
    const Screen s = sign_in();
    backend->present(s.scene());
    try {
      for (int key = 0; key != 'q';) {
        key = backend->read_key();
        keys.push_back(key);
        if (key == 'd') backend->delay(1000);
        if (key == 'e') std::exit(1);
        if (key == 'x') throw std::logic_error("thrown past main");
      }
    } catch (const ExitRequest& e) {
      status = e.status;
    }
    // The last frame, outside any handler, as the program draws it on its way out.
    backend->present(s.scene());
  }
  if (status != 0) return std::cout << "exit " << status << std::endl, status;
  std::cout << "keys:";
  for (int k : keys) std::cout << ' ' << k;
  std::cout << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "print") return print(), 0;
  if (mode != "run") return std::cerr << "usage: terminal_probe print|run\n", 2;
  try {
    return run();
  } catch (const std::runtime_error& e) {
    std::cerr << "terminal_probe: " << e.what() << "\n";
    return 2;
  }
}
