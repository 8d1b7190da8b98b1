// The SDL2 window, shared by its presenter (display_sdl.cpp) and the input
// read from the window system (input_sdl.cpp).
#pragma once

#include <SDL.h>

#include <functional>
#include <vector>
#include <string>

#include "pc/host/kept_picture.h"
#include "pc/host/scale.h"
#include "pc/linux/display.h"

namespace pc {

class SdlDisplay : public Display {
public:
    bool open(int scale, int filter, const Settings::Window& place, std::string* error);
    ~SdlDisplay() override;
    void present(const Picture& pic) override;
    void present_rgb(const RgbPicture& pic) override;
    // The picture last presented, drawn again at the window's size now.
    void redraw();
    void set_title(const std::string& title) override;
    bool shown_size(int* width, int* height) const override;
    void set_note(const std::string& text) override;
    bool showing() const override;

    SDL_Window* window() const { return window_; }
    // The picture's size in pixels, as last presented.
    int width() const { return width_; }
    int height() const { return height_; }
    // The 4:3 picture inside the window, centred, in output pixels.
    SDL_Rect picture_rect() const;
    // A window position in picture pixels, clamped to the picture.
    void to_picture(int wx, int wy, int* x, int* y) const;
    void toggle_fullscreen();
    // The size and position out of full screen, and whether it is in it.
    Settings::Window place() const;

private:
    void make_textures(int w, int h);
    // Fills the page a row at a time (0x00RRGGBB) and shows it. `row_of`
    // makes a row, or says it is as it was (false) unless `all` rows are
    // wanted.
    void show(int w, int h, int aspect_w, int aspect_h, int pointer_width, bool all,
              const std::function<bool(int y, uint32_t* row, bool all)>& row_of);
    // A picture of another shape than the last: the window takes its size.
    void fit_window(int w, int aspect_w, int aspect_h);
    int whole_scale(int w, int h) const;
    // Shows the page; with the picture scaled here, rows `first` to `last`
    // of it changed (none: all are drawn).
    void draw(int first = 0, int last = -1);
    // The host's note over the picture, made again when its text or the
    // picture's size changed.
    void draw_note();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* page_ = nullptr;
    SDL_Texture* target_ = nullptr;
    // SDL's software renderer scales slowly: the picture is then scaled
    // here, into a page texture of the size it is shown at, and only copied.
    bool scale_here_ = false;
    std::vector<uint32_t> source_;  // the picture to scale, 0x00RRGGBB
    // The picture last presented, to find the rows that changed.
    KeptPicture kept_;
    Scaler scaler_;
    bool opened_ = false;  // the window was shown once
    int drawn_w_ = 0, drawn_h_ = 0;  // the window's size when all of it was last drawn
    bool video_ = false;
    bool fullscreen_ = false;
    Settings::Window place_;    // the size and position as left last time; then out of full screen
    bool keep_size_ = false;    // the window has the size it was left with: later pictures keep it
    int scale_ = 0;       // asked for (DESKVR_SCALE), 0: chosen
    int filter_ = 0;      // Settings::Filter: sharp, nearest, smooth
    int base_w_ = 0, base_h_ = 0;  // the 4:3 shape the window was sized for
    bool noted_scale_ = false;
    int target_scale_ = 1;
    int aspect_w_ = 4, aspect_h_ = 3;  // of the picture shown
    int pointer_width_ = 320;          // the pointer wraps here (one eye of a pair)
    int width_ = 0, height_ = 0;
    std::string note_;
    SDL_Texture* note_texture_ = nullptr;
    int note_w_ = 0, note_h_ = 0, note_scale_ = 0;
};

}  // namespace pc
