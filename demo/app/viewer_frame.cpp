// Frame drawing: the orbiting viewpoint, the banded backdrop, the logo strip,
// the world, the mirrored pool and the page flip; the logo picture.
#include "demo/app/viewer_frame.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "demo/app/save.h"
#include "demo/app/viewer_state.h"
#include "demo/devices/mouse.h"
#include "demo/devices/sgint.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/gxsppt.h"
#include "demo/render/pcxmodey.h"
#include "demo/render/render.h"
#include "demo/render/stereov.h"

namespace viewer {

namespace {

constexpr int logo_page = 3;
constexpr int logo_rows = 30;
constexpr int pool_top = 160;

// One stereo picture: the eye view from the working view, rendered.
void render_eye(VIEW* eye_view, int eye, bool mirrored)
{
    if (mirrored) mirr_stereo_view(vs.views.current_view, eye_view, &vs.sw.default_stereo, eye);
    else make_stereo_view(vs.views.current_view, eye_view, &vs.sw.default_stereo, eye);
    render(vs.views.world_list, eye_view);
}

void eye_mark(int x, const char* text)
{
    setup_hdwe(0);
    printxyc(x, 10, 0, text);
    reset_hdwe();
}

void mono_frame()
{
    vs.frame.display_page = static_cast<int16_t>(vs.frame.display_page >= 2 ? 0 : vs.frame.display_page + 1);
    const bool logo = vs.frame.have_logo && vs.frame.show_logo;
    if (vs.frame.fancy_background) {
        const int bottom = vs.frame.reflection_pool ? pool_top : 199;
        if (logo) background(vs.frame.display_page, logo_rows, bottom, 0xBF);
        else background(vs.frame.display_page, 0, bottom, 0xB0);
    } else {
        clear_display(vs.frame.display_page);
    }
    if (logo) copy_block(logo_page, 0, 0, vs.frame.display_page, 0, 0, 320, logo_rows);
    set_drawpage(vs.frame.display_page);
    render(vs.views.world_list, vs.views.current_view);
    if (vs.frame.reflection_pool) reflection(vs.frame.display_page, pool_top, 199, 3);
    set_vidpage(vs.frame.display_page, 0);
}

void stereo_frame()
{
    vs.frame.display_page = static_cast<int16_t>(vs.frame.display_page ^ 2);
    clear_display(vs.frame.display_page);
    set_drawpage(vs.frame.display_page);
    if (vs.sw.mirror) {
        // Both eyes side by side on one page.
        render_eye(&vs.views.left_view, LEFT_EYE, true);
        render_eye(&vs.views.right_view, RIGHT_EYE, true);
        set_vidpage(vs.frame.display_page, 0);
        return;
    }
    // Shutter glasses: one page per eye, shown in turn by the timer interrupt.
    render_eye(&vs.views.left_view, LEFT_EYE, false);
    eye_mark(20, "L");
    const int right = vs.frame.display_page + 1;
    clear_display(right);
    set_drawpage(right);
    render_eye(&vs.views.right_view, RIGHT_EYE, false);
    eye_mark(300, "R");
    left_page = static_cast<int16_t>(vs.sw.swap_eyes ? right : vs.frame.display_page);
    right_page = static_cast<int16_t>(vs.sw.swap_eyes ? vs.frame.display_page : right);
}

}  // namespace

void polar_compute()
{
    MATRIX m, inverse;
    make_matrix(m, vs.orbit.orbit_tilt, vs.orbit.orbit_pan, vs.orbit.orbit_roll, 0, 0, 0);
    inverse_matrix(m, inverse);
    VIEW* v = vs.views.current_view;
    int32_t x = 0, y = 0, z = wrap_neg(vs.orbit.orbit_distance);
    matrix_point(inverse, &x, &y, &z);
    v->eye_x = wrap_add(x, vs.orbit.orbit_center[0]);
    v->eye_y = wrap_add(y, vs.orbit.orbit_center[1]);
    v->eye_z = wrap_add(z, vs.orbit.orbit_center[2]);
    int32_t lx = vs.orbit.light_offset[0], ly = vs.orbit.light_offset[1], lz = vs.orbit.light_offset[2];
    matrix_point(inverse, &lx, &ly, &lz);
    v->light_x = lx;
    v->light_y = ly;
    v->light_z = lz;
    v->pan = vs.orbit.orbit_pan;
    v->tilt = vs.orbit.orbit_tilt;
    v->roll = vs.orbit.orbit_roll;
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
    if (vs.frame.review) {
        polar_compute();
        initialize_screen_factors(vs.views.current_view);
        fast_view_factors(vs.views.current_view);
        vs.frame.review = 0;
    }
    if (vs.have_mouse) mouse_hide();
    if (vs.sw.stereo_off) mono_frame();
    else stereo_frame();
    if (vs.have_mouse) mouse_show(vs.frame.display_page);
    vs.frame.redraw = 0;
}

int load_logo(const char* name)
{
    std::FILE* f = open_for_reading(name, "rb");
    if (!f) {
        // The logo is optional: only one that is there and cannot be used is said.
        if (std::strcmp(vs.files.open_failure, std::strerror(ENOENT)) != 0)
            std::fprintf(stderr, "Could not open '%s': %s\n", name, vs.files.open_failure);
        return 0;
    }
    const int result = load_pcx(f, logo_page);
    std::fclose(f);
    return result == 0 ? 1 : 0;
}

}  // namespace viewer
