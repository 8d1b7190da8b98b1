// The SDL2 window: the page scaled up by a whole number with nearest-pixel
// sampling into a target texture, which alone is scaled smoothly to the
// window as a letterboxed 4:3 picture.
#include "pc/linux/display_sdl.h"

#include <cstdio>

#include "pc/host/captures.h"
#include "pc/host/window_size.h"
#include "pc/host/notes.h"
#include "pc/host/window_notes.h"
#include "pc/linux/signals.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

#ifdef DESKVR_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace pc {

namespace {

// The DAC's 256 colours as the window's words, 0x00RRGGBB.
void dac_words(const std::array<uint8_t, 768>& palette, uint32_t* colours)
{
    for (int i = 0; i < 256; ++i)
        colours[i] = (uint32_t{dac_eight(palette[i * 3])} << 16) | (uint32_t{dac_eight(palette[i * 3 + 1])} << 8) |
                     dac_eight(palette[i * 3 + 2]);
}

#ifdef DESKVR_HAVE_X11
// The window's X server went away (it ended, or the connection to it
// broke). Xlib would end the program from inside whatever call found it,
// perhaps in the middle of a frame: the program's exit handlers would then
// run into a machine in mid-event, and closing the window would wait on the
// broken connection for ever. The program ends at once instead, with the
// terminal and everything else restored, as after a second ending signal.
[[noreturn]] int x_connection_lost(::Display*)
{
    note("the window's X display is gone; ending the program");
    run_restorers();
    std::fflush(nullptr);
    _exit(1);
}
#endif

// Hears of a lost X server, when the window is on one.
void watch_for_a_lost_display()
{
#ifdef DESKVR_HAVE_X11
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    XSetIOErrorHandler(x_connection_lost);
#endif
}

}  // namespace

bool SdlDisplay::open(int scale, int filter, const Settings::Window& place, std::string* error)
{
    scale_ = scale;
    filter_ = filter;
    place_ = place;
    // SDL's software renderer shows its frames with the window system's own
    // image calls, not through OpenGL, unless the user asks otherwise.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    // Ending signals are the host's: SDL must not turn them into close requests.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return false;
    }
    video_ = true;
    watch_for_a_lost_display();
    window_ = SDL_CreateWindow("deskvr", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!window_) {
        *error = SDL_GetError();
        return false;
    }
    // OpenGL drawn by the processor (a virtual machine, a remote desktop, a
    // virtual X server) costs several times what SDL's own software renderer
    // does, and keeps a thread per core: it is not tried here at all.
    if (!display_gl_in_software())
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        *error = SDL_GetError();
        return false;
    }
    SDL_RendererInfo info;
    scale_here_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_StartTextInput();
    return true;
}

void SdlDisplay::fit_window(int w, int aspect_w, int aspect_h)
{
    const int bh = w * aspect_h / aspect_w;
    if (w == base_w_ && bh == base_h_) return;
    base_w_ = w;
    base_h_ = bh;
    SDL_Rect desk{0, 0, 0, 0};
    const int index = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetDisplayUsableBounds(index, &desk) != 0) SDL_GetDisplayBounds(index, &desk);
    const WindowSize size = window_size(w, aspect_w, aspect_h, desk.w, desk.h, scale_);
    if (!size.note.empty() && !noted_scale_) {
        note("%s", size.note.c_str());
        noted_scale_ = true;
    }
    const bool first = (SDL_GetWindowFlags(window_) & SDL_WINDOW_HIDDEN) != 0;
    if (first && place_.width > 0 && place_.height > 0) {
        // The size and place the window was left with, the first time; the
        // pictures after it are fitted into that window.
        SDL_SetWindowSize(window_, std::min(place_.width, std::max(desk.w, 64)),
                          std::min(place_.height, std::max(desk.h, 48)));
        if (place_.placed) SDL_SetWindowPosition(window_, place_.x, place_.y);
        else SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(index), SDL_WINDOWPOS_CENTERED_DISPLAY(index));
        keep_size_ = true;
    } else if (!fullscreen_ && !keep_size_) {
        SDL_SetWindowSize(window_, size.width, size.height);
        SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(index), SDL_WINDOWPOS_CENTERED_DISPLAY(index));
    }
    SDL_ShowWindow(window_);
    if (first && place_.fullscreen && !fullscreen_) toggle_fullscreen();
    opened_ = true;
}

bool SdlDisplay::showing() const
{
    // Before its first picture the window is hidden on purpose.
    return !opened_ || !(SDL_GetWindowFlags(window_) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
}

SdlDisplay::~SdlDisplay()
{
    if (note_texture_) SDL_DestroyTexture(note_texture_);
    if (target_) SDL_DestroyTexture(target_);
    if (page_) SDL_DestroyTexture(page_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlDisplay::present(const Picture& pic)
{
    if (!pic.graphics || pic.width <= 0) return;
    uint32_t colours[256];
    dac_words(pic.palette, colours);
    // Rows are compared with the picture shown before: only changed ones
    // are made again.
    const size_t w = static_cast<size_t>(pic.width);
    const bool all = kept_.start(pic);
    show(pic.width, pic.height, 4, 3, pic.width, all, [&](int y, uint32_t* row, bool every) {
        if (!kept_.changed(y, every)) return false;
        const uint8_t* src = &pic.pixels[y * w];
        for (size_t x = 0; x < w; ++x) row[x] = colours[src[x]];
        return true;
    });
}

void SdlDisplay::present_rgb(const RgbPicture& pic)
{
    if (pic.width <= 0 || pic.height <= 0 || pic.aspect_w <= 0 || pic.aspect_h <= 0) return;
    const size_t w = static_cast<size_t>(pic.width) * 3;
    const bool all = kept_.start(pic);
    show(pic.width, pic.height, pic.aspect_w, pic.aspect_h, pic.pointer_width > 0 ? pic.pointer_width : pic.width, all,
         [&](int y, uint32_t* row, bool every) {
             if (!kept_.changed(y, every)) return false;
             const uint8_t* src = &pic.rgb[y * w];
             for (int x = 0; x < pic.width; ++x, src += 3)
                 row[x] = (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2];
             return true;
         });
}

void SdlDisplay::redraw()
{
    if (!page_ || width_ <= 0 || height_ <= 0) return;
    const bool rgb = kept_.rgb();
    const size_t w = static_cast<size_t>(width_), px = rgb ? 3 : 1;
    if (kept_.size() != w * height_ * px) return;
    uint32_t colours[256];
    dac_words(kept_.palette(), colours);
    drawn_w_ = drawn_h_ = 0;  // the whole window, bars and all
    show(width_, height_, aspect_w_, aspect_h_, pointer_width_, true, [&](int y, uint32_t* row, bool) {
        const uint8_t* src = kept_.row(y);
        for (size_t x = 0; x < w; ++x, src += px)
            row[x] = rgb ? (uint32_t{src[0]} << 16) | (uint32_t{src[1]} << 8) | src[2] : colours[*src];
        return true;
    });
}

void SdlDisplay::show(int w, int h, int aspect_w, int aspect_h, int pointer_width, bool all,
                      const std::function<bool(int y, uint32_t* row, bool all)>& row_of)
{
    aspect_w_ = aspect_w;
    aspect_h_ = aspect_h;
    pointer_width_ = pointer_width;
    fit_window(w, aspect_w, aspect_h);
    const SDL_Rect r = picture_rect();
    if (scale_here_) {
        if (w != width_ || h != height_ || !page_ || r.w != scaler_.out_w() || r.h != scaler_.out_h()) {
            make_textures(w, h);
            all = true;
        }
        if (!page_) return;
        source_.resize(static_cast<size_t>(w) * h);
        int changed_from = h, changed_to = -1;
        for (int y = 0; y < h; ++y)
            if (row_of(y, &source_[static_cast<size_t>(y) * w], all)) {
                changed_from = std::min(changed_from, y);
                changed_to = y;
            }
        // Only the window rows the changed rows colour are scaled again.
        int first = 0, last = -1;
        scaler_.rows_of(changed_from, changed_to, &first, &last);
        if (last >= first) {
            const SDL_Rect rows{0, first, r.w, last - first + 1};
            void* pixels = nullptr;
            int pitch = 0;
            if (SDL_LockTexture(page_, &rows, &pixels, &pitch) != 0) return;
            scaler_.scale(source_.data(), w, static_cast<uint32_t*>(pixels), pitch / 4, first, last);
            SDL_UnlockTexture(page_);
        }
        draw(first, last);
        return;
    }
    if (w != width_ || h != height_ || !page_ || whole_scale(w, h) != target_scale_) make_textures(w, h);
    if (!page_ || (!target_ && filter_ == 0)) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(page_, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < h; ++y)
        row_of(y, reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch), true);
    SDL_UnlockTexture(page_);
    draw();
}

void SdlDisplay::set_title(const std::string& title) { SDL_SetWindowTitle(window_, title.c_str()); }

void SdlDisplay::draw(int first, int last)
{
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    const SDL_Rect r = picture_rect();
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    // The bars beside a picture that does not fill the window.
    const bool bars = r.w != ow || r.h != oh;
    if (scale_here_) {
        // The software renderer keeps the window's pixels from one frame to
        // the next: only the rows that changed are copied, unless the window
        // is new or another size, or a note lies over the picture.
        const bool rows_only = first <= last && note_.empty() && ow == drawn_w_ && oh == drawn_h_;
        if (rows_only) {
            const SDL_Rect from{0, first, r.w, last - first + 1};
            const SDL_Rect to{r.x, r.y + first, r.w, last - first + 1};
            SDL_RenderCopy(renderer_, page_, &from, &to);
        } else {
            if (bars) SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, page_, nullptr, &r);
            drawn_w_ = ow;
            drawn_h_ = oh;
        }
    } else if (target_) {
        // The page texture, scaled up crisply, then smoothly into the window.
        SDL_SetRenderTarget(renderer_, target_);
        SDL_RenderCopy(renderer_, page_, nullptr, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, target_, nullptr, &r);
    } else {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, page_, nullptr, &r);
    }
    draw_note();
    SDL_RenderPresent(renderer_);
}

bool SdlDisplay::shown_size(int* width, int* height) const
{
    if (!renderer_ || !page_) return false;
    const SDL_Rect r = picture_rect();
    if (r.w <= 0 || r.h <= 0) return false;
    *width = r.w;
    *height = r.h;
    return true;
}

void SdlDisplay::set_note(const std::string& text)
{
    if (text == note_) return;
    note_ = text;
    note_scale_ = 0;  // made again at the next draw
    if (page_) draw();
}

void SdlDisplay::draw_note()
{
    if (note_.empty()) return;
    const SDL_Rect r = picture_rect();
    // The BIOS font about as big as the PC's own text at a 640x400 screen.
    const int scale = std::max(1, r.h / 400);
    if (scale != note_scale_ || !note_texture_) {
        if (note_texture_) SDL_DestroyTexture(note_texture_);
        note_texture_ = nullptr;
        std::vector<uint32_t> pixels;
        draw_note_pixels(note_, scale, &pixels, &note_w_, &note_h_);
        if (note_w_ <= 0) return;
        note_texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, note_w_, note_h_);
        if (!note_texture_) return;
        SDL_SetTextureBlendMode(note_texture_, SDL_BLENDMODE_BLEND);
        SDL_UpdateTexture(note_texture_, nullptr, pixels.data(), note_w_ * 4);
        note_scale_ = scale;
    }
    const int margin = 8 * scale;
    const SDL_Rect at{r.x + margin, r.y + margin, std::min(note_w_, r.w - margin), std::min(note_h_, r.h - margin)};
    const SDL_Rect from{0, 0, at.w, at.h};
    SDL_RenderCopy(renderer_, note_texture_, &from, &at);
}

void SdlDisplay::toggle_fullscreen()
{
    if (!fullscreen_) place_ = place();  // what the window goes back to, and is kept as
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

int SdlDisplay::whole_scale(int w, int h) const
{
    // The largest whole factor that still fits the picture's place in the
    // window: the smooth scaling after it then only ever shrinks a little or
    // grows by less than one step, and no pixel is made that is not shown.
    const SDL_Rect r = picture_rect();
    return whole_factor(w, h, r.w, r.h);
}

void SdlDisplay::make_textures(int w, int h)
{
    if (target_) SDL_DestroyTexture(target_);
    if (page_) SDL_DestroyTexture(page_);
    width_ = w;
    height_ = h;
    target_ = nullptr;
    target_scale_ = whole_scale(w, h);
    drawn_w_ = drawn_h_ = 0;
    // Words as the window system keeps them (no alpha: nothing is blended),
    // updated in place each frame.
    constexpr Uint32 format = SDL_PIXELFORMAT_RGB888;
    if (scale_here_) {
        const SDL_Rect r = picture_rect();
        constexpr Scaler::Filter filters[] = {Scaler::Filter::sharp, Scaler::Filter::nearest, Scaler::Filter::smooth};
        scaler_.set(w, h, r.w, r.h, target_scale_, filters[std::clamp(filter_, 0, 2)]);
        page_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, std::max(1, r.w), std::max(1, r.h));
        return;
    }
    page_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_STREAMING, w, h);
    // Sharp: whole pixels into a target texture, which alone is fitted
    // smoothly; nearest and smooth draw the page straight to the window.
    if (filter_ == 0)
        target_ = SDL_CreateTexture(renderer_, format, SDL_TEXTUREACCESS_TARGET, w * target_scale_,
                                    h * target_scale_);
    if (page_) SDL_SetTextureScaleMode(page_, filter_ == 2 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (target_) SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
}

SDL_Rect SdlDisplay::picture_rect() const
{
    int ww = 0, wh = 0;
    SDL_GetRendererOutputSize(renderer_, &ww, &wh);
    int w = ww, h = ww * aspect_h_ / aspect_w_;
    if (h > wh) {
        h = wh;
        w = wh * aspect_w_ / aspect_h_;
    }
    return SDL_Rect{(ww - w) / 2, (wh - h) / 2, w, h};
}

void SdlDisplay::to_picture(int wx, int wy, int* x, int* y) const
{
    // Window coordinates may differ from output pixels on high-DPI screens.
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    const double sx = ww ? static_cast<double>(ow) / ww : 1, sy = wh ? static_cast<double>(oh) / wh : 1;
    const SDL_Rect r = picture_rect();
    const double px = (wx * sx - r.x) * width_ / std::max(1, r.w);
    const double py = (wy * sy - r.y) * height_ / std::max(1, r.h);
    // A side-by-side pair points into the same screen from either half.
    const int pw = std::max(1, pointer_width_);
    *x = std::clamp(static_cast<int>(px), 0, std::max(0, width_ - 1)) % pw;
    *y = std::clamp(static_cast<int>(py), 0, std::max(0, height_ - 1));
}

Settings::Window SdlDisplay::place() const
{
    if (fullscreen_) {
        Settings::Window w = place_;
        w.fullscreen = true;
        return w;
    }
    Settings::Window w;
    SDL_GetWindowSize(window_, &w.width, &w.height);
    SDL_GetWindowPosition(window_, &w.x, &w.y);
    w.placed = true;
    return w;
}

std::unique_ptr<Display> open_window(int scale, int filter, const Settings::Window& place, std::string* error)
{
    auto d = std::make_unique<SdlDisplay>();
    if (!d->open(scale, filter, place, error)) return nullptr;
    return d;
}

Settings::Window window_place(const Display& display)
{
    return static_cast<const SdlDisplay&>(display).place();
}

}  // namespace pc
