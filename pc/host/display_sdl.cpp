// The SDL2 window: the page scaled up by a whole number with nearest-pixel
// sampling into a target texture, which alone is scaled smoothly to the
// window as a letterboxed 4:3 picture.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pc/gameport.h"
#include "pc/host/display.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace pc {

namespace {

// SDL scancodes of the keys that give no character, by their script names.
struct SpecialKey { SDL_Scancode sc; const char* name; };
// Matched by scancode, the key's physical position, so the keyboard layout does not matter. Both
// Enter keys share one name, and the names must be ones that named_key_code knows.
constexpr SpecialKey special_keys[] = {
    {SDL_SCANCODE_ESCAPE, "Esc"},     {SDL_SCANCODE_RETURN, "Enter"},  {SDL_SCANCODE_KP_ENTER, "Enter"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_LEFT, "Left"},      {SDL_SCANCODE_RIGHT, "Right"},   {SDL_SCANCODE_UP, "Up"},
    {SDL_SCANCODE_DOWN, "Down"},      {SDL_SCANCODE_PAGEUP, "PgUp"},   {SDL_SCANCODE_PAGEDOWN, "PgDn"},
    {SDL_SCANCODE_HOME, "Home"},      {SDL_SCANCODE_END, "End"},       {SDL_SCANCODE_INSERT, "Ins"},
    {SDL_SCANCODE_DELETE, "Del"},     {SDL_SCANCODE_F1, "F1"},         {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},          {SDL_SCANCODE_F4, "F4"},         {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},          {SDL_SCANCODE_F7, "F7"},         {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},          {SDL_SCANCODE_F10, "F10"},       {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_F12, "F12"},
};

// The two Shift keys stay apart, while KMOD_CTRL and KMOD_ALT match the key on either side.
uint8_t flags_of(Uint16 mod)
{
    uint8_t f = 0;
    if (mod & KMOD_LSHIFT) f |= shift_left;
    if (mod & KMOD_RSHIFT) f |= shift_right;
    if (mod & KMOD_CTRL) f |= shift_ctrl;
    if (mod & KMOD_ALT) f |= shift_alt;
    return f;
}

// Owns the window, its renderer, two textures and up to two joysticks. A frame is written into
// page_, enlarged into target_ and then fitted to the window. The size of the last frame also
// serves the input side, which uses it to turn window positions into picture positions.
class SdlDisplay : public Display {
public:
    // A failure returns at once and leaves what was already made to the destructor, which checks
    // each member before releasing it.
    bool open(int scale, std::string* error)
    {
        scale_ = scale;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            *error = SDL_GetError();
            return false;
        }
        // Set only after the subsystem has started, so that the destructor shuts down just what
        // this object started.
        video_ = true;
        // The window opens at 4:3 whatever the page size will be: scale 3 gives 960 x 720.
        window_ = SDL_CreateWindow("deskvr", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320 * scale,
                                   240 * scale, SDL_WINDOW_RESIZABLE);
        if (!window_) {
            *error = SDL_GetError();
            return false;
        }
        // Target textures are needed because show_page draws into target_ before it draws to the
        // window. Without an accelerated renderer the software one is tried.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer_) {
            *error = SDL_GetError();
            return false;
        }
        SDL_ShowCursor(SDL_DISABLE);
        // Makes SDL send SDL_TEXTINPUT events, the source of plain characters; key_down alone
        // would miss them.
        SDL_StartTextInput();
        // Host joysticks become the game port's sticks, when there are any.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
            // Joysticks are optional: a failure here does not fail open(), and a slot left null is
            // skipped in pump().
            joystick_ = true;
            for (int i = 0; i < 2 && i < SDL_NumJoysticks(); ++i) sticks_[i] = SDL_JoystickOpen(i);
        }
        return true;
    }

    ~SdlDisplay() override
    {
        // Released in reverse order of dependence: textures before their renderer, the renderer
        // before its window, and the subsystems after everything that uses them.
        if (target_) SDL_DestroyTexture(target_);
        if (page_) SDL_DestroyTexture(page_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        for (SDL_Joystick* j : sticks_)
            if (j) SDL_JoystickClose(j);
        if (joystick_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    void present(const Picture& pic) override
    {
        // A page that is not graphics is not drawn, so the window keeps its last picture.
        if (!pic.graphics || pic.width <= 0) return;
        aspect_w_ = 4;
        aspect_h_ = 3;
        pointer_width_ = pic.width;
        // Textures are remade only when the page changes size or no page texture exists; otherwise
        // each frame reuses them.
        if (pic.width != width_ || pic.height != height_ || !page_) make_textures(pic.width, pic.height);
        if (!page_ || !target_) return;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(page_, nullptr, &pixels, &pitch) != 0) return;
        uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            // Widens six bits to eight by repeating the top two bits at the bottom, so that 0
            // stays 0 and 63 becomes 252 + 3 = 255, full white.
            auto eight = [](uint8_t v) { return static_cast<uint32_t>((v << 2) | (v >> 4)); };
            colours[i] = 0xFF000000u | (eight(pic.palette[i * 3]) << 16) | (eight(pic.palette[i * 3 + 1]) << 8) |
                         eight(pic.palette[i * 3 + 2]);
        }
        for (int y = 0; y < pic.height; ++y) {
            // The pitch is in bytes and may exceed width * 4, so each row is located by bytes
            // before the cast to pixels.
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
            const uint8_t* src = &pic.pixels[static_cast<size_t>(y) * pic.width];
            for (int x = 0; x < pic.width; ++x) row[x] = colours[src[x]];
        }
        SDL_UnlockTexture(page_);
        show_page();
    }

    void present_rgb(const RgbPicture& pic) override
    {
        // The aspect values are divisors in picture_rect(), so zero or negative ones are refused
        // before they are stored.
        if (pic.width <= 0 || pic.height <= 0 || pic.aspect_w <= 0 || pic.aspect_h <= 0) return;
        aspect_w_ = pic.aspect_w;
        aspect_h_ = pic.aspect_h;
        // A side-by-side pair gives the width of one screen here; without a value the pointer
        // ranges over the whole picture.
        pointer_width_ = pic.pointer_width > 0 ? pic.pointer_width : pic.width;
        if (pic.width != width_ || pic.height != height_ || !page_) make_textures(pic.width, pic.height);
        if (!page_ || !target_) return;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(page_, nullptr, &pixels, &pitch) != 0) return;
        for (int y = 0; y < pic.height; ++y) {
            uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<size_t>(y) * pitch);
            for (int x = 0; x < pic.width; ++x) {
                const uint8_t* c = pic.at(x, y);
                row[x] = 0xFF000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
            }
        }
        SDL_UnlockTexture(page_);
        show_page();
    }

    // The page texture, scaled up crisply, then smoothly into the window.
    void show_page()
    {
        // The first copy enlarges the page by the whole factor scale_ with nearest sampling, which
        // keeps pixel edges sharp.
        SDL_SetRenderTarget(renderer_, target_);
        SDL_RenderCopy(renderer_, page_, nullptr, nullptr);
        // A null target sends drawing back to the window; the clear then paints the black bars
        // around the picture.
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        const SDL_Rect r = picture_rect();
        SDL_RenderCopy(renderer_, target_, nullptr, &r);
        SDL_RenderPresent(renderer_);
    }

    int pump(Keyboard& keyboard, Mouse& mouse, GamePort& game_port) override
    {
        int closes = 0;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_QUIT: ++closes; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) ++closes;
                break;
            case SDL_KEYDOWN: key_down(e.key, keyboard); break;
            case SDL_TEXTINPUT: text_input(e.text.text, keyboard); break;
            case SDL_MOUSEMOTION: {
                int x, y;
                to_picture(e.motion.x, e.motion.y, &x, &y);
                const SDL_Rect r = picture_rect();
                // Relative motion is converted to picture pixels and its fraction kept for later
                // events. With a 320-wide page shown 960 wide, a move of 4 gives 1.33: 1 is sent
                // and 0.33 stays. Without the carry, slow movements would be lost.
                motion_x_ += r.w > 0 ? static_cast<double>(e.motion.xrel) * width_ / r.w : 0;
                motion_y_ += r.h > 0 ? static_cast<double>(e.motion.yrel) * height_ / r.h : 0;
                const int dx = static_cast<int>(motion_x_), dy = static_cast<int>(motion_y_);
                // The cast truncates toward zero, so a leftward or upward move leaves a negative
                // remainder that carries on in its own direction.
                motion_x_ -= dx;
                motion_y_ -= dy;
                mouse.add_motion(dx, dy);
                mouse.set_position(x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int bit = e.button.button == SDL_BUTTON_LEFT ? 1 : e.button.button == SDL_BUTTON_RIGHT ? 2
                                : e.button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
                // Buttons other than these three have bit 0 and change nothing. The mouse is given
                // the full mask each time, not the single change.
                if (e.type == SDL_MOUSEBUTTONDOWN) buttons_ |= bit;
                else buttons_ &= ~bit;
                mouse.set_buttons(buttons_);
                break;
            }
            default: break;
            }
        }
        // Read as a state after the queue is empty, because a modifier pressed alone pushes no
        // key.
        keyboard.set_held(flags_of(static_cast<Uint16>(SDL_GetModState())));
        for (int i = 0; i < 2; ++i) {
            SDL_Joystick* j = sticks_[i];
            if (!j) continue;
            // Axes and buttons are sampled once per pump, after SDL_PollEvent has refreshed the
            // joystick state.
            const int buttons = (SDL_JoystickGetButton(j, 0) ? 1 : 0) | (SDL_JoystickGetButton(j, 1) ? 2 : 0);
            game_port.set_stick(i, true, SDL_JoystickGetAxis(j, 0) / 32767.0, SDL_JoystickGetAxis(j, 1) / 32767.0,
                                buttons);
        }
        return closes;
    }

private:
    // Replaces both textures and records the new page size, which pointer mapping uses as well.
    // page_ is streaming because the processor rewrites it each frame; target_ is scale_ times
    // larger and is drawn by the renderer.
    void make_textures(int w, int h)
    {
        if (target_) SDL_DestroyTexture(target_);
        if (page_) SDL_DestroyTexture(page_);
        width_ = w;
        height_ = h;
        page_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                    w * scale_, h * scale_);
        // The mode belongs to the texture being read: nearest governs the copy from page_ to
        // target_, linear the copy from target_ to the window.
        if (page_) SDL_SetTextureScaleMode(page_, SDL_ScaleModeNearest);
        if (target_) SDL_SetTextureScaleMode(target_, SDL_ScaleModeLinear);
    }

    // The picture inside the window at its aspect (4:3 for the PC's screen), centred.
    SDL_Rect picture_rect() const
    {
        int ww = 0, wh = 0;
        SDL_GetRendererOutputSize(renderer_, &ww, &wh);
        // Tries the full width first and falls back to the full height. At 1920 x 1080 and 4:3 the
        // height would be 1440, so the picture becomes 1440 x 1080 with bars of 240 on either
        // side.
        int w = ww, h = ww * aspect_h_ / aspect_w_;
        if (h > wh) {
            h = wh;
            w = wh * aspect_w_ / aspect_h_;
        }
        return SDL_Rect{(ww - w) / 2, (wh - h) / 2, w, h};
    }

    // Goes from window units to output pixels, then to the page. With a 320 x 200 page filling 960
    // x 720, the point (480, 360) becomes (160, 100). A pointer over the bars is held at the
    // nearest edge, and in a pair 640 wide with a pointer width of 320, x = 400 becomes 80.
    void to_picture(int wx, int wy, int* x, int* y) const
    {
        // Window coordinates may differ from output pixels on high-DPI screens.
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        // A window size of zero falls back to a ratio of 1, which avoids a division by zero.
        const double sx = ww ? static_cast<double>(ow) / ww : 1, sy = wh ? static_cast<double>(oh) / wh : 1;
        const SDL_Rect r = picture_rect();
        const double px = (wx * sx - r.x) * width_ / std::max(1, r.w);
        const double py = (wy * sy - r.y) * height_ / std::max(1, r.h);
        // A side-by-side pair points into the same screen from either half.
        const int pw = std::max(1, pointer_width_);
        *x = std::clamp(static_cast<int>(px), 0, std::max(0, width_ - 1)) % pw;
        *y = std::clamp(static_cast<int>(py), 0, std::max(0, height_ - 1));
    }

    // The order matters: Alt+Enter is kept for the window, then come named keys, then Ctrl and Alt
    // combinations. A plain character pushes nothing here, since its text event follows and would
    // make it appear twice.
    void key_down(const SDL_KeyboardEvent& k, Keyboard& keyboard)
    {
        const uint8_t mods = flags_of(k.keysym.mod);
        if ((k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (mods & shift_alt)) {
            fullscreen_ = !fullscreen_;
            // The desktop kind of full screen keeps the current display mode; picture_rect() fits
            // the next frame to the new size.
            SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            return;
        }
        for (const SpecialKey& s : special_keys)
            if (s.sc == k.keysym.scancode) {
                keyboard.push(named_key_code(s.name, mods), mods);
                return;
            }
        // Ctrl and Alt combinations give no text input: take the key itself.
        if (mods & (shift_ctrl | shift_alt)) {
            // The keycode follows the layout but not Shift, so Ctrl+Shift+C arrives as `c` with
            // both flags in `mods`. The range test drops modifier keys and others without a
            // printable ASCII code.
            const SDL_Keycode sym = k.keysym.sym;
            if (sym >= 0x20 && sym < 0x7F) keyboard.push(char_key_code(static_cast<char>(sym), mods), mods);
        }
    }

    void text_input(const char* text, Keyboard& keyboard)
    {
        // A text event carries no modifiers, so the current state is asked for.
        const uint8_t mods = flags_of(static_cast<Uint16>(SDL_GetModState()));
        if (mods & (shift_ctrl | shift_alt)) return;  // taken by key_down
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            // The text already has Shift applied, so char_key_code gets no flags, while the
            // keyboard still receives the real ones. All bytes of a multi-byte UTF-8 character are
            // above 0x7F, so such a character is dropped whole.
            if (*p >= 0x20 && *p < 0x7F) keyboard.push(char_key_code(static_cast<char>(*p), 0), mods);
            // Other characters: decoded like terminal input would need the
            // code page; ASCII covers the programs' commands.
        }
    }

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* page_ = nullptr;
    SDL_Texture* target_ = nullptr;
    bool video_ = false;
    bool joystick_ = false;
    SDL_Joystick* sticks_[2] = {nullptr, nullptr};
    bool fullscreen_ = false;
    // Sets both the first window size and the enlargement of target_; resizing the window does not
    // change it.
    int scale_ = 3;
    // Size of the last page given to make_textures; zero until the first frame, when pointer
    // positions all come out as (0, 0).
    int width_ = 0, height_ = 0;
    int aspect_w_ = 4, aspect_h_ = 3;
    int pointer_width_ = 320;
    // Buttons held now: 1 left, 2 right, 4 middle.
    int buttons_ = 0;
    // Motion not yet passed on, below one picture pixel in each direction between events.
    double motion_x_ = 0, motion_y_ = 0;
};

}  // namespace

// On failure the half-opened object is destroyed on return, which releases what it had made; the
// reason is in `error`.
std::unique_ptr<Display> open_window(int scale, std::string* error)
{
    auto d = std::make_unique<SdlDisplay>();
    if (!d->open(scale, error)) return nullptr;
    return d;
}

}  // namespace pc
