// Frame drawing: the orbiting viewpoint, the banded backdrop, the logo strip,
// the world, the mirrored pool and the page flip; the logo picture.
#include <cstdio>

#include "demo/app/viewer.h"
#include "demo/devices/mouse.h"
#include "demo/devices/sgint.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/pcxmodey.h"
#include "demo/render/render.h"
#include "demo/render/stereov.h"

namespace {

constexpr int logo_page = 3;
constexpr int logo_rows = 30;
constexpr int pool_top = 160;

// One stereo picture: the eye view from the working view, rendered.
void render_eye(VIEW* eye_view, int eye, bool mirrored)
{
    if (mirrored) mirr_stereo_view(current_view, eye_view, &default_stereo, eye);
    else make_stereo_view(current_view, eye_view, &default_stereo, eye);
    render(world_list, eye_view);
}

void eye_mark(int x, const char* text)
{
    setup_hdwe(0);
    printxyc(x, 10, 0, text);
    reset_hdwe();
}

void mono_frame()
{
    display_page = static_cast<int16_t>(display_page >= 2 ? 0 : display_page + 1);
    const bool logo = have_logo && show_logo;
    if (fancy_background) {
        const int bottom = reflection_pool ? pool_top : 199;
        if (logo) background(display_page, logo_rows, bottom, 0xBF);
        else background(display_page, 0, bottom, 0xB0);
    } else {
        clear_display(display_page);
    }
    if (logo) copy_block(logo_page, 0, 0, display_page, 0, 0, 320, logo_rows);
    set_drawpage(display_page);
    render(world_list, current_view);
    if (reflection_pool) reflection(display_page, pool_top, 199, 3);
    set_vidpage(display_page, 0);
}

void stereo_frame()
{
    display_page = static_cast<int16_t>(display_page ^ 2);
    clear_display(display_page);
    set_drawpage(display_page);
    if (mirror) {
        // Both eyes side by side on one page.
        render_eye(&left_view, LEFT_EYE, true);
        render_eye(&right_view, RIGHT_EYE, true);
        set_vidpage(display_page, 0);
        return;
    }
    // Shutter glasses: one page per eye, shown in turn by the timer interrupt.
    render_eye(&left_view, LEFT_EYE, false);
    eye_mark(20, "L");
    const int right = display_page + 1;
    clear_display(right);
    set_drawpage(right);
    render_eye(&right_view, RIGHT_EYE, false);
    eye_mark(300, "R");
    left_page = static_cast<int16_t>(swap_eyes ? right : display_page);
    right_page = static_cast<int16_t>(swap_eyes ? display_page : right);
}

}  // namespace

void polar_compute()
{
    MATRIX m, inverse;
    make_matrix(m, orbit_tilt, orbit_pan, orbit_roll, 0, 0, 0);
    inverse_matrix(m, inverse);
    VIEW* v = current_view;
    int32_t x = 0, y = 0, z = wrap_neg(orbit_distance);
    matrix_point(inverse, &x, &y, &z);
    v->eye_x = wrap_add(x, orbit_center[0]);
    v->eye_y = wrap_add(y, orbit_center[1]);
    v->eye_z = wrap_add(z, orbit_center[2]);
    int32_t lx = light_offset[0], ly = light_offset[1], lz = light_offset[2];
    matrix_point(inverse, &lx, &ly, &lz);
    v->light_x = lx;
    v->light_y = ly;
    v->light_z = lz;
    v->pan = orbit_pan;
    v->tilt = orbit_tilt;
    v->roll = orbit_roll;
}

void background(int page, int top, int bottom, int color)
{
    if (top > bottom) return;
    int shade = (top + (color & 15)) % BAND_WAVE;
    if (shade < 0) shade += BAND_WAVE;
    // Two rows a band, each band one string store in its latched colour,
    // inside one fill-mode bracket.
    HDWE_STATE s;
    begin_fill(&s, color);
    for (int y = top; y <= bottom; y += 2) {
        fill_rows(page, y, y + 1 > 199 ? 199 : y + 1, (color & 0xF0) + band_wave[shade]);
        if (++shade == BAND_WAVE) shade = 0;
    }
    restore_hdwe(&s);
}

void reflection(int page, int top, int bottom, int step)
{
    // Whole rows through the latches, inside one bracket.
    HDWE_STATE s;
    begin_copy(&s);
    for (int y = top; y <= bottom; ++y) {
        const int from = top - step * (y - top + 1);
        if (from < 0 || from > 199) continue;  // nothing above the page to mirror
        copy_row(page, from, page, y);
    }
    restore_hdwe(&s);
}

void refresh_display()
{
    if (review) {
        polar_compute();
        initialize_screen_factors(current_view);
        fast_view_factors(current_view);
        review = 0;
    }
    if (have_mouse) mouse_hide();
    if (stereo_off) mono_frame();
    else stereo_frame();
    if (have_mouse) mouse_show(display_page);
    redraw = 0;
}

int load_logo(const char* name)
{
    std::FILE* f = open_for_reading(name, "rb");
    if (!f) return 0;
    const int result = load_pcx(f, logo_page);
    std::fclose(f);
    return result == 0 ? 1 : 0;
}
