// Stereo eye views.
#include "demo/render/stereov.h"

#include <cstdint>

namespace {

struct EYE_STEP {
    int32_t shift;    // pixels the projection centre moves
    int32_t move[3];  // half the eye separation along the view's right axis
};

// Copies the view with the zoom that matches the physical field of view, and
// works out the eye's centre shift and displacement.
EYE_STEP begin_eye(const VIEW* view, VIEW* eye_view, const STEREO* s)
{
    *eye_view = *view;
    EYE_STEP e{};
    // A set-up of no width or no convergence has no field of view to match:
    // the zoom stays and the centres do not move, rather than dividing by 0.
    if (s->screen_width != 0 && s->convergence != 0) {
        eye_view->zoom = static_cast<int32_t>(int64_t{s->screen_distance} * 131072 / s->screen_width);
        e.shift = static_cast<int32_t>(int64_t{s->screen_pixels} * s->screen_distance * s->eye_spacing /
                                       (int64_t{2} * s->convergence * s->screen_width));
    }
    const int32_t half = static_cast<int32_t>((int64_t{s->world_scale} * s->eye_spacing) >> 17);
    for (int i = 0; i < 3; ++i) e.move[i] = m_mult(half, view->view_matrix[0][i]);
    return e;
}

void move_eye(VIEW* v, const EYE_STEP& e, int sign)
{
    for (int i = 0; i < 3; ++i)
        v->view_matrix[3][i] = sign > 0 ? wrap_add(v->view_matrix[3][i], e.move[i])
                                        : wrap_sub(v->view_matrix[3][i], e.move[i]);
}

}  // namespace

void make_stereo_view(const VIEW* view, VIEW* eye_view, const STEREO* stereo, int eye)
{
    const EYE_STEP e = begin_eye(view, eye_view, stereo);
    if (eye == LEFT_EYE) {
        eye_view->x_offset = wrap_sub(eye_view->x_offset, e.shift);
        move_eye(eye_view, e, -1);
    } else if (eye == RIGHT_EYE) {
        eye_view->x_offset = wrap_add(eye_view->x_offset, e.shift);
        move_eye(eye_view, e, +1);
    }
    initialize_screen_factors(eye_view);
}

void mirr_stereo_view(const VIEW* view, VIEW* eye_view, const STEREO* stereo, int eye)
{
    const EYE_STEP e = begin_eye(view, eye_view, stereo);
    if (eye == LEFT_EYE) {
        eye_view->x_offset = wrap_sub(eye_view->x_offset, e.shift);
        move_eye(eye_view, e, -1);
    } else if (eye == RIGHT_EYE) {
        // Mirrored, so the centre moves the other way on the screen.
        eye_view->x_offset = wrap_sub(eye_view->x_offset, e.shift);
        move_eye(eye_view, e, +1);
        eye_view->orientation = FLIP_X;
        eye_view->left = view->right;
        eye_view->right = wrap_mul(view->right, 2);
    }
    initialize_screen_factors(eye_view);
}
