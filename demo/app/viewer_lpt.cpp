// The viewer's parallel-port glove: the timer interrupt that samples it (and
// would drive the glasses), the wait for its first sample, and the count of
// main-loop passes without a fresh sample.
#include "demo/app/viewer_lpt.h"

#include <cstdio>
#include <cstdlib>

#include "demo/app/userint.h"
#include "demo/app/viewer_frame.h"
#include "demo/app/viewer_state.h"
#include "demo/devices/sgint.h"
#include "demo/devices/sgsppt.h"
#include "demo/render/fx3dkit.h"
#include "pc/pc.h"

namespace viewer {

namespace {
constexpr uint16_t glove_timer_rate = 6500;  // timer counts per glove poll
}

void start_timer_interrupt()
{
    if (vs.glove.use_parallel_glove) {
        glove_init(vs.glove.glove_deglitch);
        if (!vs.sw.mirror) {
            init_SG_interrupt(switch_sega, glove_int_handler, glove_timer_rate);
            std::atexit(sega_off);
        } else {
            init_SG_interrupt(nullptr, glove_int_handler, glove_timer_rate);
        }
    } else if (!vs.sw.mirror) {
        init_SG_interrupt(switch_sega, nullptr, 0);
        std::atexit(sega_off);
    }
}

void wait_for_parallel_glove()
{
    popmsg("Waiting for glove...");
    while (!glove_ready()) {
        if (pc::bioskey(1) != 0) {
            getkey();
            vs.running = 0;
            std::exit(0);
        }
    }
    refresh_display();
    glove_read(&vs.glove.glove_last);
}

void show_glove_misses()
{
    char text[8];
    std::snprintf(text, sizeof text, "%d", vs.glove.glove_misses);
    setup_hdwe(0);
    printxyc(20, 190, 0, text);
    reset_hdwe();
    vs.glove.glove_misses = 0;
}

}  // namespace viewer
