// The glove-driven hand: the line to the glove box, one sample per pass of
// the main loop from it (or from the parallel-port glove), and the hand
// figure posed from the sample when it moved.
#include "demo/app/viewer_glove.h"

#include <cstdint>
#include <cstdlib>

#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/devices/sgsppt.h"
#include "glovelink/aux_io.h"
#include "glovelink/deglitch.h"
#include "glovelink/pg_io.h"
#include "pc/pc.h"

namespace viewer {

namespace {

constexpr int32_t degree = 65536;  // 1 degree in 16.16

// Joint angles by bend value, 0 (straight) to 3 (fully bent).
constexpr int32_t thumb_base_angles[4] = {-30 * degree, -37 * degree, -50 * degree, -65 * degree};
constexpr int32_t thumb_tip_angles[4] = {0, 25 * degree, 50 * degree, 75 * degree};
constexpr int32_t finger_angles[4] = {0, 30 * degree, 60 * degree, 75 * degree};

// Re-synchronisations after a failed read before the sample is given up.
constexpr int serbox_retries = 5;

constexpr int8_t invalid_rot = static_cast<int8_t>(0xFF);

// Turns joint `num` of the hand, when the figure has it.
void turn_joint(int num, int32_t rx, int32_t ry, int32_t rz)
{
    if (SEGMENT* s = vs.glove.hand_segs[num]) abs_rot_segment(s, rx, ry, rz);
}

bool same_pose(const GLOVE_DATA& a, const GLOVE_DATA& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.rot == b.rot && a.fingers == b.fingers;
}

}  // namespace

void serbox_read(GLOVE_DATA* data)
{
    // Fields the box does not send keep their values.
    GLOVE_DATA s = *data;
    if (!pg_read_sample(&s, serbox_retries)) return;
    // The next sample travels while this one is used and the frame drawn.
    pg_request();
    if (s.rot == invalid_rot) return;
    *data = s;
    if (vs.glove.glove_deglitch) deglitch(data);
    dehyst(data);
}

void pose_hand(const GLOVE_DATA* g)
{
    if (!vs.glove.hand_root) return;
    // 16-bit products of the signed sample bytes.
    abs_move_segment(vs.glove.hand_root, static_cast<int16_t>(15 * g->x), static_cast<int16_t>(15 * g->y),
                     static_cast<int16_t>(-100 * g->z));
    // Roll 1 is the neutral wrist; each step turns the hand 30 degrees.
    abs_rot_segment(vs.glove.hand_root, 80 * degree, 20 * degree, -30 * (g->rot - 1) * degree);

    const unsigned f = static_cast<uint8_t>(g->fingers);
    const unsigned thumb = (f >> 6) & 3, index = (f >> 4) & 3, middle = (f >> 2) & 3, ring = f & 3;
    turn_joint(1, 0, thumb_base_angles[thumb], 0);
    turn_joint(2, thumb_tip_angles[thumb], -90 * degree, 37 * degree);
    turn_joint(3, finger_angles[index], 0, 0);
    turn_joint(4, finger_angles[index], 0, 0);
    turn_joint(5, finger_angles[middle], 0, 0);
    turn_joint(6, finger_angles[middle], 0, 0);
    turn_joint(7, finger_angles[ring], 0, 0);
    turn_joint(8, finger_angles[ring], 0, 0);
    // The glove has no little-finger sensor: it follows the ring finger.
    turn_joint(9, finger_angles[ring], 0, 0);
    turn_joint(10, finger_angles[ring], 0, 0);

    update_segment(vs.glove.hand_root);
    vs.frame.redraw = 1;
}

void open_glove_box()
{
    if (!pg_auxinit(1, 19200, -1)) std::exit(1);
    if (std::atexit(pg_auxexit) != 0) {
        pg_auxexit();
        std::exit(1);
    }
}

void wait_for_glove_box()
{
    pg_datamode(0);
    pc::delay_ms(100);
    pg_request();
    pc::delay_ms(100);
    refresh_display();
    serbox_read(&vs.glove.glove_last);
}

void glove_update()
{
    if (vs.glove.use_parallel_glove) {
        (void)glove_read(&vs.glove.glove_sample);  // the latest sample, new or not
    } else if (vs.glove.use_serbox) {
        serbox_read(&vs.glove.glove_sample);
    } else {
        return;
    }
    if (vs.glove.use_serbox && vs.glove.glove_sample.rot == invalid_rot) return;
    if (same_pose(vs.glove.glove_sample, vs.glove.glove_last)) return;  // nothing moved
    vs.glove.glove_last = vs.glove.glove_sample;
    pose_hand(&vs.glove.glove_last);
}

}  // namespace viewer
