/*
 * Turns each screen call into one ordered JSON object and writes it as a line to a stdio stream. A
 * null stream means recording is off, so the recording methods test it first and build no JSON
 * without one; emit() itself relies on that test. Lines may stay in the stream's buffer until
 * flush() or exit() pushes them out.
 */
#include "screen/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "base/posix_file.h"
#include "screen/utf8.h"

namespace screen {

using json = nlohmann::ordered_json;

Trace::~Trace() {
  // Closing writes out what is still buffered. Standard output stays open, since it belongs to the
  // whole process.
  if (out_ && out_ != stdout) std::fclose(out_);
}

base::Status Trace::open(const std::string& path) {
  // The trace holds what the screens showed and the keys typed, so it is the user's alone, like
  // the mail files, whatever stood under the name before.
  if (path == "-") {
    out_ = stdout;
    return base::Status::success();
  }
  int fd = -1;
  base::Status opened = base::open_private_output(path, &fd);
  if (opened.ok()) {
    out_ = fdopen(fd, "w");
    // A stream from fdopen owns fd, and fclose ends both; on failure fd must be closed here. errno
    // is saved first, because close may overwrite it.
    if (!out_) {
      opened = base::from_errno(errno);
      ::close(fd);
    }
  }
  if (!opened.ok())
    return base::Status::error("cannot write the trace " + path + ": " + opened.message());
  return base::Status::success();
}

std::string Trace::text_field(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size());
  // The cast keeps a signed char from turning negative and then into a huge code point: byte 0xE9
  // goes in as 233 and comes out as C3 A9, valid UTF-8 that dump() accepts.
  for (const char c : bytes) append_utf8(utf8, static_cast<unsigned char>(c));
  return utf8;
}

void Trace::emit(const std::string& json_line) {
  std::fputs(json_line.c_str(), out_);
  std::fputc('\n', out_);
}

void Trace::op(std::string_view name) {
  if (out_) emit(json{{"op", name}}.dump());
}

void Trace::setcolor(int colour) {
  if (out_) emit(json{{"op", "setcolor"}, {"color", colour}}.dump());
}

void Trace::setfillstyle(int pattern, int colour) {
  if (out_) emit(json{{"op", "setfillstyle"}, {"pattern", pattern}, {"color", colour}}.dump());
}

void Trace::settextstyle(int font, int direction, int size) {
  if (out_)
    emit(json{{"op", "settextstyle"}, {"font", font}, {"direction", direction}, {"size", size}}
             .dump());
}

void Trace::shape(std::string_view name, int a, int b, int c, int d, int colour) {
  if (!out_) return;
  const bool is_line = name == "line";
  json j{{"op", name}};
  // A line is named by its end points and the other shapes by their edges; the keys appear in the
  // order they are assigned.
  j[is_line ? "x1" : "left"] = a;
  j[is_line ? "y1" : "top"] = b;
  j[is_line ? "x2" : "right"] = c;
  j[is_line ? "y2" : "bottom"] = d;
  j["color"] = colour;
  emit(j.dump());
}

void Trace::outtextxy(int x, int y, std::string_view text, int colour, int font, int size) {
  if (out_)
    emit(json{{"op", "outtextxy"},
              {"x", x},
              {"y", y},
              {"text", text_field(text)},
              {"color", colour},
              {"font", font},
              {"size", size}}
             .dump());
}

void Trace::gotoxy(int column, int row) {
  if (out_) emit(json{{"op", "gotoxy"}, {"col", column}, {"row", row}}.dump());
}

void Trace::write(std::string_view text) {
  if (out_) emit(json{{"op", "write"}, {"text", text_field(text)}}.dump());
}

void Trace::echo(std::string_view text) {
  if (out_) emit(json{{"op", "echo"}, {"text", text_field(text)}}.dump());
}

void Trace::key(int code, KeyReader reader) {
  // Indexed by the enumerator's value, so the names must keep the order of KeyReader.
  static constexpr const char* kNames[] = {"getch", "cin", "line"};
  if (out_)
    emit(json{{"op", "key"}, {"code", code}, {"reader", kNames[static_cast<int>(reader)]}}.dump());
}

void Trace::masked_key() {
  if (out_) emit(json{{"op", "key"}, {"reader", "getch"}, {"masked", true}}.dump());
}

void Trace::delay(int ms) {
  if (out_) emit(json{{"op", "delay"}, {"ms", ms}}.dump());
}

void Trace::exit(int status) {
  if (!out_) return;
  emit(json{{"op", "exit"}, {"status", status}}.dump());
  // Flushed at once, so the last line is written even if the process ends without running the
  // destructor.
  flush();
}

void Trace::flush() {
  if (out_) std::fflush(out_);
}

}  // namespace screen
