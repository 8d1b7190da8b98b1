// The motion a pointer made, from the places a host reports it at (the
// browser gives places, not motion). The first place counts no motion, as
// a mouse that has just come into the picture has not moved the PC's.
#pragma once

namespace pc {

class PointerMotion {
public:
    struct Step {
        int dx, dy;
    };
    Step moved_to(int x, int y)
    {
        const Step step = seen_ ? Step{x - x_, y - y_} : Step{0, 0};
        seen_ = true;
        x_ = x;
        y_ = y;
        return step;
    }

private:
    bool seen_ = false;
    int x_ = 0, y_ = 0;
};

}  // namespace pc
