// For comparison with the renderer's benchmark: a software OpenGL (Mesa's
// off-screen renderer) filling the same 1500 small squares and 200 large
// ones into a 320x200 8-bit-per-channel buffer, frame by frame; and the
// renderer's own scenes (the sample world and both square scenes), projected
// once by its pipeline from the start view, drawn far to near in GL.
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/osmesa.h>

#include <cstdlib>
#include <vector>

#include "demo/app/viewer_state.h"
#include "demo/render/fx3dkit.h"
#include "demo/render/pipeline.h"
#include "demo/render/render.h"
#include "tests/scenes/render_scenes.h"

namespace {

using namespace viewer;

struct Context {
    Context() : pixels(320 * 200 * 4)
    {
        ctx = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
        ok = ctx && OSMesaMakeCurrent(ctx, pixels.data(), GL_UNSIGNED_BYTE, 320, 200);
        if (!ok) return;
        glViewport(0, 0, 320, 200);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 320, 200, 0, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_DEPTH_TEST);
        glShadeModel(GL_FLAT);
    }
    ~Context()
    {
        if (ctx) OSMesaDestroyContext(ctx);
    }
    OSMesaContext ctx = nullptr;
    std::vector<unsigned char> pixels;
    bool ok = false;
};

Context& context()
{
    static Context c;
    return c;
}

// A grid of cols x rows squares covering the screen, each in its own colour,
// drawn far to near as the renderer's sorted polygons are.
void draw_grid(int cols, int rows, float cell_w, float cell_h)
{
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_QUADS);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            const int hue = (i + j) % 15;
            glColor3ub(static_cast<GLubyte>(hue * 17), static_cast<GLubyte>(255 - hue * 13),
                       static_cast<GLubyte>(j * 8));
            const float x = i * cell_w, y = j * cell_h;
            glVertex3f(x, y, static_cast<float>(j));
            glVertex3f(x, y + cell_h, static_cast<float>(j));
            glVertex3f(x + cell_w, y + cell_h, static_cast<float>(j));
            glVertex3f(x + cell_w, y, static_cast<float>(j));
        }
    glEnd();
    glFinish();
}

void BM_gl_1500_small_squares(benchmark::State& state)
{
    if (!context().ok) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    for (auto _ : state) draw_grid(50, 30, 320.0f / 50, 200.0f / 30);
    state.counters["polygons/s"] = benchmark::Counter(1500.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_gl_1500_small_squares)->Unit(benchmark::kMicrosecond);

void BM_gl_200_large_squares(benchmark::State& state)
{
    if (!context().ok) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    // About 1,800 pixels each, overlapping as the renderer's large squares do.
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBegin(GL_QUADS);
        for (int k = 0; k < 200; ++k) {
            const float x = static_cast<float>((k * 37) % 280), y = static_cast<float>((k * 23) % 160);
            glColor3ub(static_cast<GLubyte>(k), static_cast<GLubyte>(255 - k), 128);
            glVertex2f(x, y);
            glVertex2f(x, y + 42);
            glVertex2f(x + 42, y + 42);
            glVertex2f(x + 42, y);
        }
        glEnd();
        glFinish();
    }
    state.counters["polygons/s"] = benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_gl_200_large_squares)->Unit(benchmark::kMicrosecond);

// A scene's screen polygons as the renderer draws them, far to near: each
// its displayed colour word and its points in screen pixels.
struct ScreenPolygon {
    int color;
    std::vector<int> points;
};

std::vector<ScreenPolygon> projected(OBJLIST* list)
{
    std::vector<ScreenPolygon> out;
    setenv("DESKVR_VIDEO", "headless", 0);
    setup_render();
    if (enter_graphics() != 0) return out;
    const VIEW v = scenes::start_view(vs.views.default_view);
    set_drawpage(1);
    render(list, &v);
    for (int i = 0; i < npols; ++i) {
        const DPOLY* d = static_cast<const DPOLY*>(vispolys[i].ptr);
        ScreenPolygon p{d->color, {}};
        TVERTEX* const* t = dpoly_points(d);
        for (int k = 0; k < d->count; ++k) {
            p.points.push_back(static_cast<int16_t>((t[k]->sx + 2) >> 2));
            p.points.push_back(static_cast<int16_t>((t[k]->sy + 2) >> 2));
        }
        out.push_back(std::move(p));
    }
    return out;
}

void draw_projected(benchmark::State& state, const std::vector<ScreenPolygon>& polygons)
{
    if (!context().ok) return state.SkipWithError("no OSMesa context");
    if (polygons.empty()) return state.SkipWithError("the scene projected to nothing");
    for (auto _ : state) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (const ScreenPolygon& p : polygons) {
            const int c = p.color;
            glColor3ub(static_cast<GLubyte>((c >> 8) * 17), static_cast<GLubyte>(c * 16), static_cast<GLubyte>(c));
            glBegin(GL_POLYGON);
            for (size_t k = 0; k + 1 < p.points.size(); k += 2)
                glVertex2f(static_cast<float>(p.points[k]), static_cast<float>(p.points[k + 1]));
            glEnd();
        }
        glFinish();
    }
    state.counters["polygons"] = static_cast<double>(polygons.size());
}

void BM_gl_sample_world(benchmark::State& state)
{
    static const std::vector<ScreenPolygon> polygons = projected(scenes::sample_world());
    draw_projected(state, polygons);
}
BENCHMARK(BM_gl_sample_world)->Unit(benchmark::kMicrosecond);

void BM_gl_projected_1500_small_squares(benchmark::State& state)
{
    static const std::vector<ScreenPolygon> polygons = projected(scenes::small_squares());
    draw_projected(state, polygons);
}
BENCHMARK(BM_gl_projected_1500_small_squares)->Unit(benchmark::kMicrosecond);

void BM_gl_projected_200_large_squares(benchmark::State& state)
{
    static const std::vector<ScreenPolygon> polygons = projected(scenes::large_squares());
    draw_projected(state, polygons);
}
BENCHMARK(BM_gl_projected_200_large_squares)->Unit(benchmark::kMicrosecond);

}  // namespace
