// Writes the program's icon in the desktop's usual sizes, drawn by the program's own code:
//   make_icons OUT_DIR FONT_DIR  ->  OUT_DIR/16x16/zjmail.png, ... OUT_DIR/256x256/zjmail.png

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/icon.h"
#include "screen/png_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_icons OUT_DIR FONT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const auto dir = out / (std::to_string(size) + "x" + std::to_string(size));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const auto status =
        screen::write_png((dir / "zjmail.png").string(), app::banner_icon(size, {argv[2]}));
    if (ec || !status.ok()) {
      std::fprintf(stderr, "make_icons: %s\n",
                   ec ? ec.message().c_str() : status.message().c_str());
      return 1;
    }
  }
  return 0;
}
