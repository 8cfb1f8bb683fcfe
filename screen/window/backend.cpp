#include "screen/window/backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>

#include "screen/interrupt.h"
#include "screen/pace.h"
#include "screen/window/keys.h"
#include "screen/window/layout.h"
#include "screen/window/window_icon.h"

namespace screen {
namespace {

// How often a wait wakes to see whether a signal has arrived. Events wake it at once.
constexpr int kInterruptCheckMs = 50;
constexpr int kCtrlC = 3;

struct SdlDeleter {
  void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
  void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};

[[noreturn]] void fail(const std::string& what) {
  std::string reason = what + ": " + SDL_GetError();
  std::replace(reason.begin(), reason.end(), '\n', ' ');
  throw std::runtime_error(reason);
}

// The desktops a window can open on. Left to itself SDL would fall back to an invisible
// off-screen window when there is none, and the program would run unseen. SDL_VIDEODRIVER,
// when set, still chooses.
std::string desktop_video_drivers() {
  std::string drivers;
  if (SDL_getenv("DISPLAY")) drivers = "x11";
  if (SDL_getenv("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
  return drivers;
}

// Owns SDL itself, so that it is shut down even when opening the window fails half-way.
struct SdlVideo {
  SdlVideo() {
    // The program's own handlers end it cleanly; SDL would replace them with its own.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!SDL_getenv("SDL_VIDEODRIVER")) {
      const std::string drivers = desktop_video_drivers();
      if (drivers.empty()) {
        throw std::runtime_error("cannot open a window: no display (DISPLAY is not set)");
      }
      SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) fail(cannot_open());
  }
  static std::string cannot_open() {
    const char* display = SDL_getenv("DISPLAY");
    return display ? std::string("cannot open a window on display ") + display
                   : "cannot open a window";
  }
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

// The palette as the texture's ARGB8888 pixels.
constexpr std::array<std::uint32_t, 16> texture_palette() {
  std::array<std::uint32_t, 16> argb{};
  for (std::size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | kPalette[i].r << 16 | kPalette[i].g << 8 | kPalette[i].b;
  }
  return argb;
}

class WindowBackend final : public Backend {
 public:
  explicit WindowBackend(const WindowOptions& options);

  void present(const Scene& scene) override;
  int read_key() override;
  void delay(int ms) override;

 private:
  void open_window();
  void create_texture();
  // Copies rows [first, end) of the picture into the texture.
  void upload(int first = 0, int end = Framebuffer::kHeight);
  void redraw();
  // Draws rows [first, end) of the texture over what the window shows.
  void redraw_rows(int first, int end);
  // Waits up to timeout_ms for events and handles all that have come. Throws ExitRequest
  // when the window is closed or a signal has arrived.
  void handle_events(int timeout_ms);
  void handle(const SDL_Event& event);
  void on_window_event(const SDL_WindowEvent& event);
  void toggle_full_screen();

  WindowOptions options_;
  Pace pace_;
  SdlVideo video_;
  std::unique_ptr<SDL_Window, SdlDeleter> window_;
  std::unique_ptr<SDL_Renderer, SdlDeleter> renderer_;
  std::unique_ptr<SDL_Texture, SdlDeleter> texture_;
  Framebuffer shown_;     // the last frame presented, for redrawing and for skipping repeats
  std::deque<int> keys_;  // typed and not yet read
  bool closed_ = false;
  bool ctrl_c_ = false;
};

WindowBackend::WindowBackend(const WindowOptions& options) : options_(options) {
  open_window();
  // Mouse movement would only wake the waits for nothing.
  SDL_EventState(SDL_MOUSEMOTION, SDL_IGNORE);
  SDL_StartTextInput();
  upload();
  redraw();
}

void WindowBackend::open_window() {
  SDL_Rect usable{0, 0, Framebuffer::kWidth, Framebuffer::kHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  const int scale = whole_scale_to_fit(usable.w, usable.h);
  window_.reset(SDL_CreateWindow("ZJ Mail Server", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                 Framebuffer::kWidth * scale, Framebuffer::kHeight * scale,
                                 SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) fail(SdlVideo::cannot_open());
  set_window_icon(window_.get(), options_.icon);
  SDL_SetWindowMinimumSize(window_.get(), Framebuffer::kWidth, Framebuffer::kHeight);
  if (!options_.accelerated) {
    // Else SDL would put the window's own surface on a GL texture, loading GL after all.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  renderer_.reset(
      SDL_CreateRenderer(window_.get(), -1, options_.accelerated ? 0 : SDL_RENDERER_SOFTWARE));
  if (!renderer_) fail("cannot draw in the window");
  create_texture();
  if (!texture_) fail("cannot draw in the window");
}

void WindowBackend::create_texture() {
  texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_ARGB8888,
                                   SDL_TEXTUREACCESS_STREAMING, Framebuffer::kWidth,
                                   Framebuffer::kHeight));
  if (texture_) SDL_SetTextureScaleMode(texture_.get(), SDL_ScaleModeNearest);
}

// A frame usually changes a few rows (a line drawn, a character typed). The software renderer
// draws into the window's own surface, which keeps the rest, so only the rows that changed are
// converted and scaled; an accelerated one may swap buffers, so it draws the whole picture.
void WindowBackend::present(const Scene& scene) {
  constexpr int kRow = Framebuffer::kWidth;
  const std::uint8_t* now = scene.picture.data();
  const std::uint8_t* was = shown_.data();
  int first = 0, end = Framebuffer::kHeight;
  while (first < end && std::memcmp(now + first * kRow, was + first * kRow, kRow) == 0) ++first;
  if (first == end) return;
  while (std::memcmp(now + (end - 1) * kRow, was + (end - 1) * kRow, kRow) == 0) --end;
  shown_ = scene.picture;
  if (options_.accelerated) first = 0, end = Framebuffer::kHeight;
  upload(first, end);
  if (options_.accelerated)
    redraw();
  else
    redraw_rows(first, end);
}

void WindowBackend::upload(int first, int end) {
  static constexpr auto kArgb = texture_palette();
  void* pixels = nullptr;
  int pitch = 0;
  const SDL_Rect rows{0, first, Framebuffer::kWidth, end - first};
  if (SDL_LockTexture(texture_.get(), &rows, &pixels, &pitch) != 0) return;
  const std::uint8_t* from = shown_.data() + first * Framebuffer::kWidth;
  for (int y = 0; y < end - first; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    for (int x = 0; x < Framebuffer::kWidth; ++x) row[x] = kArgb[*from++ & 0x0F];
  }
  SDL_UnlockTexture(texture_.get());
}

// Sized from the renderer's output, which on a HiDPI display has more pixels than the
// window has points.
void WindowBackend::redraw() {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  const PixelRect place = picture_placement(width, height);
  const SDL_Rect target{place.x, place.y, place.width, place.height};
  SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
  SDL_RenderClear(renderer_.get());
  SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
  SDL_RenderPresent(renderer_.get());
}

void WindowBackend::redraw_rows(int first, int end) {
  int width = 0, height = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &width, &height);
  const PixelRect place = picture_placement(width, height);
  const int scale = place.width / Framebuffer::kWidth;
  const SDL_Rect source{0, first, Framebuffer::kWidth, end - first};
  const SDL_Rect target{place.x, place.y + first * scale, place.width, (end - first) * scale};
  SDL_RenderCopy(renderer_.get(), texture_.get(), &source, &target);
  SDL_RenderPresent(renderer_.get());
}

int WindowBackend::read_key() {
  pace_.restart();
  for (;;) {
    handle_events(keys_.empty() ? kInterruptCheckMs : 0);
    if (!keys_.empty()) {
      const int key = keys_.front();
      keys_.pop_front();
      return key;
    }
  }
}

// Keys typed meanwhile stay queued for read_key, as a keyboard buffer keeps them.
void WindowBackend::delay(int ms) {
  using Clock = std::chrono::steady_clock;
  const auto real =
      std::chrono::duration<double, std::milli>(std::max(0, ms) * options_.delay_scale);
  const auto end = pace_.end_of(std::chrono::duration_cast<Clock::duration>(real));
  for (;;) {
    const auto left_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    handle_events(static_cast<int>(std::clamp<long long>(left_ms, 0, kInterruptCheckMs)));
    if (left_ms <= 0) return;
  }
}

void WindowBackend::handle_events(int timeout_ms) {
  SDL_Event event;
  if (interrupted()) throw ExitRequest{interrupt_status(), ""};
  if (timeout_ms > 0 ? SDL_WaitEventTimeout(&event, timeout_ms) : SDL_PollEvent(&event)) {
    handle(event);
    while (SDL_PollEvent(&event)) handle(event);
  }
  if (closed_) throw ExitRequest{1, ""};
  if (ctrl_c_) throw ExitRequest{128 + SIGINT, ""};
  if (interrupted()) throw ExitRequest{interrupt_status(), ""};
}

void WindowBackend::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT:
      on_window_event(event.window);
      break;
    case SDL_TEXTINPUT:
      for (const std::uint8_t byte : cp437_from_utf8(event.text.text)) keys_.push_back(byte);
      break;
    case SDL_KEYDOWN:
      if (event.key.keysym.sym == SDLK_F11 && !event.key.repeat) toggle_full_screen();
      if (const auto code = key_press_code(event.key.keysym.sym, event.key.keysym.mod)) {
        // A window has no terminal to turn Ctrl+C into SIGINT: it ends the program the same.
        if (*code == kCtrlC)
          ctrl_c_ = true;
        else
          keys_.push_back(*code);
      }
      break;
    case SDL_RENDER_DEVICE_RESET:  // the texture is gone with the device
      create_texture();
      [[fallthrough]];
    case SDL_RENDER_TARGETS_RESET:
      upload();
      redraw();
      break;
  }
}

void WindowBackend::on_window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      closed_ = true;
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
      redraw();
      break;
  }
}

void WindowBackend::toggle_full_screen() {
  const bool full = (SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace

std::unique_ptr<Backend> make_window_backend(const WindowOptions& options) {
  return std::make_unique<WindowBackend>(options);
}

}  // namespace screen
