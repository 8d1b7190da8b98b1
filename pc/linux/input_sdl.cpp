// The input of the SDL2 window, read in one place: key presses become BIOS
// key codes, the pointer moves the PC's mouse, closes are counted, and host
// joysticks drive the game port.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <bitset>
#include <vector>

#include "pc/gameport.h"
#include "pc/linux/display_sdl.h"
#include "pc/linux/glove_input_sdl.h"
#include "pc/keyboard.h"
#include "pc/mouse.h"

namespace pc {

namespace {

// SDL scancodes of the keys that give no character, by their script names.
struct SpecialKey { SDL_Scancode sc; const char* name; };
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

// The keypad without NumLock: the keys printed under the digits, as on a PC.
constexpr SpecialKey keypad_keys[] = {
    {SDL_SCANCODE_KP_8, "Up"},   {SDL_SCANCODE_KP_2, "Down"}, {SDL_SCANCODE_KP_4, "Left"},
    {SDL_SCANCODE_KP_6, "Right"}, {SDL_SCANCODE_KP_9, "PgUp"}, {SDL_SCANCODE_KP_3, "PgDn"},
    {SDL_SCANCODE_KP_7, "Home"}, {SDL_SCANCODE_KP_1, "End"},  {SDL_SCANCODE_KP_0, "Ins"},
    {SDL_SCANCODE_KP_PERIOD, "Del"},
};

uint8_t flags_of(Uint16 mod)
{
    uint8_t f = 0;
    if (mod & KMOD_LSHIFT) f |= shift_left;
    if (mod & KMOD_RSHIFT) f |= shift_right;
    if (mod & KMOD_CTRL) f |= shift_ctrl;
    if (mod & KMOD_ALT) f |= shift_alt;
    return f;
}

class SdlInput : public WindowInput {
public:
    explicit SdlInput(SdlDisplay& display) : display_(display)
    {
        // Host joysticks become the game port's sticks, when there are any;
        // pads that drive the glove are left to it.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0) {
            joystick_ = true;
            for (int i = 0, n = 0; n < 2 && i < SDL_NumJoysticks(); ++i)
                if (!(pads_drive_glove() && SDL_IsGameController(i))) sticks_[n++] = SDL_JoystickOpen(i);
        }
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
#if defined(SDL_VIDEO_DRIVER_X11)
        if (SDL_GetWindowWMInfo(display_.window(), &info) && info.subsystem == SDL_SYSWM_X11) {
            fd_ = ConnectionNumber(info.info.x11.display);
            note_keys_down(info.info.x11.display);
        }
#endif
    }

    ~SdlInput() override
    {
        for (SDL_Joystick* j : sticks_)
            if (j) SDL_JoystickClose(j);
        if (joystick_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    int event_fd() const override { return fd_; }

    int poll_interval_ms() const override
    {
        // Without the window system's descriptor, or with sticks to read,
        // the events are looked at often enough for a key to be on time.
        if (fd_ < 0) return 1;
        if (sticks_[0] || sticks_[1]) return 5;
        return 100;
    }

    WindowRequests pump(Keyboard& keyboard, Mouse& mouse, GamePort& game_port) override
    {
        WindowRequests requests;
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (held_before_focus(e)) continue;
            if (window_glove_event(e, display_)) {
                if (e.type == SDL_KEYDOWN) requests.mouse_mode = true;  // Ctrl+G: the mouse changed hands
                // The glove has the motion and the buttons; the PC's pointer
                // still stands where the host's pointer is, not left behind.
                if (e.type == SDL_MOUSEMOTION) {
                    int x, y;
                    display_.to_picture(e.motion.x, e.motion.y, &x, &y);
                    mouse.set_position(x, y);
                }
                continue;
            }
            switch (e.type) {
            // One close of the window brings a window event and then, as it
            // was the last window, SDL_QUIT: only the window event counts.
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) ++requests.closes;
                // A new size or a window uncovered: the picture is drawn
                // again there, though the program showed nothing new.
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    display_.redraw();
                break;
            case SDL_KEYDOWN:
                if (e.key.keysym.scancode == SDL_SCANCODE_F12 && !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT))) {
                    if (!e.key.repeat) requests.snapshot = true;
                } else if (e.key.keysym.scancode == SDL_SCANCODE_F11 &&
                           !(e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_SHIFT))) {
                    if (!e.key.repeat) requests.record = !requests.record;
                } else if (e.key.keysym.scancode == SDL_SCANCODE_PAUSE) {
                    if (!e.key.repeat) ++requests.pauses;
                } else {
                    key_down(e.key, keyboard);
                }
                break;
            case SDL_TEXTINPUT: text_input(e.text.text, keyboard); break;
            case SDL_MOUSEMOTION: {
                int x, y;
                display_.to_picture(e.motion.x, e.motion.y, &x, &y);
                const SDL_Rect r = display_.picture_rect();
                motion_x_ += r.w > 0 ? static_cast<double>(e.motion.xrel) * display_.width() / r.w : 0;
                motion_y_ += r.h > 0 ? static_cast<double>(e.motion.yrel) * display_.height() / r.h : 0;
                const int dx = static_cast<int>(motion_x_), dy = static_cast<int>(motion_y_);
                motion_x_ -= dx;
                motion_y_ -= dy;
                mouse.add_motion(dx, dy);
                mouse.set_position(x, y);
                break;
            }
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                const int bit = e.button.button == SDL_BUTTON_LEFT     ? 1
                                : e.button.button == SDL_BUTTON_RIGHT  ? 2
                                : e.button.button == SDL_BUTTON_MIDDLE ? 4
                                                                       : 0;
                if (e.type == SDL_MOUSEBUTTONDOWN) buttons_ |= bit;
                else buttons_ &= ~bit;
                mouse.set_buttons(buttons_);
                break;
            }
            default: break;
            }
        }
        keyboard.set_held(flags_of(static_cast<Uint16>(SDL_GetModState())));
        for (int i = 0; i < 2; ++i) {
            SDL_Joystick* j = sticks_[i];
            if (!j) continue;
            const int buttons = (SDL_JoystickGetButton(j, 0) ? 1 : 0) | (SDL_JoystickGetButton(j, 1) ? 2 : 0);
            game_port.set_stick(i, true, SDL_JoystickGetAxis(j, 0) / 32767.0, SDL_JoystickGetAxis(j, 1) / 32767.0,
                                buttons);
        }
        return requests;
    }

private:
#if defined(SDL_VIDEO_DRIVER_X11)
    // The keys the X server has down as the window opens. SDL reports such
    // a key pressed at its first repeat, as if it were new, or when the
    // window gets the keyboard; the window system's own events, which carry
    // the key's code, tell them apart while any of them is held.
    void note_keys_down(::Display* x)
    {
        using QueryKeymap = int (*)(::Display*, char*);
        void* lib = SDL_LoadObject("libX11.so.6");  // the one SDL itself draws with
        const auto query = lib ? reinterpret_cast<QueryKeymap>(SDL_LoadFunction(lib, "XQueryKeymap")) : nullptr;
        char keys[32] = {};
        if (query && query(x, keys))
            for (size_t code = 0; code < held_codes_.size(); ++code)
                if ((keys[code / 8] >> (code % 8)) & 1) held_codes_.set(code);
        if (lib) SDL_UnloadObject(lib);
        watching_ = held_codes_.any();
        if (watching_) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
#endif

    // A key already down when the window opened (the Enter that started the
    // program in a terminal, a key still held from a launcher) is no press,
    // though SDL reports one. It and its repeats, with the text they type,
    // are passed over until it is let go; only a new press counts.
    bool held_before_focus(const SDL_Event& e)
    {
        const bool follows_dropped = drop_text_, follows_press = x_press_, follows_held = held_press_;
        drop_text_ = x_press_ = held_press_ = false;
        switch (e.type) {
        case SDL_SYSWMEVENT:
#if defined(SDL_VIDEO_DRIVER_X11)
            if (e.syswm.msg && e.syswm.msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x = e.syswm.msg->msg.x11.event;
                x_press_ = x.type == KeyPress;  // SDL's key event for it comes next
                if ((x.type == KeyPress || x.type == KeyRelease) && held_codes_.test(x.xkey.keycode & 0xFF)) {
                    held_press_ = x_press_;
                    if (x.type == KeyRelease) held_codes_.reset(x.xkey.keycode & 0xFF);
                    if (held_codes_.none()) {
                        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
                        watching_ = false;
                    }
                }
            }
#endif
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const int sc = e.key.keysym.scancode;
            if (sc < 0 || sc >= SDL_NUM_SCANCODES) return false;
            // A press no event of the window system brought is SDL's report
            // of a key found held when the window got the keyboard.
            if (e.type == SDL_KEYDOWN && (follows_held || (watching_ && !follows_press)))
                held_before_.set(static_cast<size_t>(sc));
            if (!held_before_.test(static_cast<size_t>(sc))) return false;
            if (e.type == SDL_KEYUP) held_before_.reset(static_cast<size_t>(sc));
            drop_text_ = e.type == SDL_KEYDOWN;
            return drop_text_;
        }
        case SDL_TEXTINPUT: return follows_dropped;
        default: return false;
        }
    }

    void key_down(const SDL_KeyboardEvent& k, Keyboard& keyboard)
    {
        const uint8_t mods = flags_of(k.keysym.mod);
        if ((k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (mods & shift_alt)) {
            display_.toggle_fullscreen();
            return;
        }
        for (const SpecialKey& s : special_keys)
            if (s.sc == k.keysym.scancode) {
                keyboard.push(named_key_code(s.name, mods), mods);
                return;
            }
        if (!(k.keysym.mod & KMOD_NUM))
            for (const SpecialKey& s : keypad_keys)
                if (s.sc == k.keysym.scancode) {
                    keyboard.push(named_key_code(s.name, mods), mods);
                    return;
                }
        // Ctrl and Alt combinations give no text input: take the key itself.
        if (mods & (shift_ctrl | shift_alt)) {
            const SDL_Keycode sym = k.keysym.sym;
            if (sym >= 0x20 && sym < 0x7F) keyboard.push(char_key_code(static_cast<char>(sym), mods), mods);
        }
    }

    void text_input(const char* text, Keyboard& keyboard)
    {
        const uint8_t mods = flags_of(static_cast<Uint16>(SDL_GetModState()));
        if (mods & (shift_ctrl | shift_alt)) return;  // taken by key_down
        for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
            if (*p >= 0x20 && *p < 0x7F) keyboard.push(char_key_code(static_cast<char>(*p), 0), mods);
            // Other characters: decoded like terminal input would need the
            // code page; ASCII covers the programs' commands.
        }
    }

    SdlDisplay& display_;
    int fd_ = -1;
    bool joystick_ = false;
    SDL_Joystick* sticks_[2] = {nullptr, nullptr};
    int buttons_ = 0;
    double motion_x_ = 0, motion_y_ = 0;
    std::bitset<SDL_NUM_SCANCODES> held_before_;  // keys down before the window had the keyboard
    std::bitset<256> held_codes_;                 // the X server's codes of keys down as the window opened
    bool watching_ = false;                       // the window system's events come too, while one is held
    bool x_press_ = false;                        // the event before was the window system's key press
    bool held_press_ = false;                     // ... of a key held since the window opened
    bool drop_text_ = false;                      // the event before was a key passed over
};

}  // namespace

std::unique_ptr<WindowInput> open_window_input(Display& display)
{
    return std::make_unique<SdlInput>(static_cast<SdlDisplay&>(display));
}

}  // namespace pc
