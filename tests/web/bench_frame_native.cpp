// The frame benchmark of the page (bench_frame_web.cpp) natively, driven a
// line at a time on its input, so that bench_frame_web.py can take runs of
// frames here and in the page in turn, a few milliseconds apart:
//   scene NAME   makes the scene ready: answers 1, or 0 when it cannot be drawn
//   frames N     draws N frames: answers the microseconds they took
//   polygons     answers the polygons the last frame drew
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

extern "C" {
int deskvr_bench_scenes();
const char* deskvr_bench_scene(int i);
int deskvr_bench_ready(int i);
void deskvr_bench_frames(int n);
int deskvr_bench_polygons();
}

namespace {

int scene_index(const char* name)
{
    for (int i = 0; i < deskvr_bench_scenes(); ++i)
        if (std::strcmp(deskvr_bench_scene(i), name) == 0) return i;
    return -1;
}

}  // namespace

int main()
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        int n = 0;
        if (std::strncmp(line, "scene ", 6) == 0) {
            std::printf("%d\n", deskvr_bench_ready(scene_index(line + 6)));
        } else if (std::sscanf(line, "frames %d", &n) == 1 && n > 0) {
            const auto start = std::chrono::steady_clock::now();
            deskvr_bench_frames(n);
            const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
            std::printf("%.3f\n", took.count());
        } else if (std::strcmp(line, "polygons") == 0) {
            std::printf("%d\n", deskvr_bench_polygons());
        } else {
            std::fprintf(stderr, "bench_frame_native: unknown request: %s\n", line);
            return 2;
        }
        std::fflush(stdout);
    }
    return 0;
}
