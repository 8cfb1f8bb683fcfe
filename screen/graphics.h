#pragma once
// The screen services under the names the screens use. Each forwards to the installed device,
// so a test can install a device of its own and drive one screen alone.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "screen/device.h"

namespace screen {

void install(Device* device);  // null uninstalls; also forgets what cin still held
Device& device();
// The device, once console output still gathered in cout has reached it.
Device& shown();

void initgraph();  // automatic detection: 640x480, 16 colours
void closegraph();
void cleardevice();
void setcolor(int colour);
void setfillstyle(int pattern, int colour);
void settextstyle(int font, int direction, int size);
void outtextxy(int x, int y, const char* text);
void line(int x1, int y1, int x2, int y2);
void rectangle(int left, int top, int right, int bottom);
void bar(int left, int top, int right, int bottom);

void clrscr();
void gotoxy(int column, int row);
int getch();
// getch for a key of a password entry: the trace records that a key was taken, not which.
int getch_masked();
void delay(int ms);
// A new line typed at the keyboard, echoed, apart from anything cin still holds.
std::string read_fresh_line();

// The console's own streams: output shows at the cursor, input is typed lines with the usual
// iostream behaviour (skip blanks, fail on a non-number, leave the rest of the line).
extern std::ostream cout;
extern std::istream cin;
// The text written to the console in one piece with what cout still holds, as
// `cout.write(...)` and `cout.flush()` hand it over, without the stream's costs per call: for
// a listing's rows, one at a time.
void write_flushed(std::string_view text);
// Whether the screen operations go to a trace, which must then be handed every text as it is.
bool output_traced();
// Where nothing is traced: text of `lines` line ends, written from column 1, that later output
// will scroll off the screen unseen, counted without being written (what cout holds goes first).
void pass_unseen_lines(std::int64_t lines);

}  // namespace screen
