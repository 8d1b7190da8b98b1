// The hand demo's start, its two-page display, the main loop, reading the
// glove from the box and the glove keypad commands.
#include "hand/bgi_hand.h"

#include <cstdio>
#include <cstdlib>

#include "glovelink/deglitch.h"
#include "pc/conio.h"
#include "pc/graphics.h"

// Starts at 1 so that the first frame puts the mesh on both pages.
int16_t Draw_Redraw = 1;
int16_t Glove_Deglitch = 0;
int16_t BGI_Page = 0;
int16_t BGI_Width = 0;
int16_t BGI_Height = 0;

namespace {

constexpr const char* Banner[] = {
    " HAND - Ein einfaches Demo zum Projekt 'Lumenfeld'",
    "        aus der Zeitschrift Rundblick 9, 10, 11 und 12/1992.",
    " Hand ist in kurzer Zeit entstanden. Der Umgang mit dem",
    " PowerGlove, serbox und Hand erfordert entwas \u00dcbung.",
    " -> Geben Sie also nicht so schnell auf.",
    " -> Tips und Tricks finden Sie in der Datei HAND.TXT",
    " Viel Spass im virtuellen Squash-Center.\n",
    " Taste dr\u00fccken...",
};

constexpr VECTOR start_center = {30, 30, -200};

void discard_keys()
{
    while (kbhit()) (void)getch();
}

// A step of the eye, stopping at `limit`; the view has changed.
void move_eye(int16_t* c, int step, int limit)
{
    int v = *c + step;
    // Stops exactly on the limit: -298 with step -5 gives -303, which becomes -300.
    if ((step < 0 && v < limit) || (step > 0 && v > limit)) v = limit;
    *c = static_cast<int16_t>(v);
    Draw_Redraw = 1;
}

}  // namespace

int Hand_Main()
{
    if (!pg_auxinit(1, 19200, -1)) return 1;
    // Registered as soon as the line is open, so that the exit in Disp_Init also puts the
    // interrupt vector back.
    if (std::atexit(pg_auxexit) != 0) {
        pg_auxexit();
        return 1;
    }
    discard_keys();
    for (const char* line : Banner) std::puts(line);
    std::fflush(stdout);
    while (!kbhit()) {
    }
    discard_keys();
    Disp_Init();
    Glove_Demo();
    Disp_Exit();
    return 0;
}

void Disp_Init()
{
    int driver = EGA, mode = EGAHI;
    initgraph(&driver, &mode, "");
    const int error = graphresult();
    if (error != grOk) {
        std::puts("Hand: BGI-Fehler: ");
        std::puts(grapherrormsg(error));
        std::exit(1);
    }
    BGI_Width = static_cast<int16_t>(getmaxx());
    BGI_Height = static_cast<int16_t>(getmaxy());
    Draw_Center = start_center;
    // Scales are in tenths, in whole numbers: with EGAHI's 640 by 350 pixels, 639 * 10 / 500 gives
    // 12 and 349 * 10 / 500 gives 6. The x offset is then 639 - 307 = 332.
    Draw_Xscale = static_cast<int16_t>(BGI_Width * 10 / 500);
    Draw_Yscale = static_cast<int16_t>(BGI_Height * 10 / 500);
    Draw_Xoff = static_cast<int16_t>(BGI_Width - Draw_Xscale * 256 / 10);
    Draw_Yoff = static_cast<int16_t>(BGI_Height - Draw_Yscale * 256 / 10);
    BGI_Page = 0;
}

void Disp_Exit() { closegraph(); }

// Shows the page just drawn and turns drawing to the other one.
void Disp_Flip()
{
    setvisualpage(BGI_Page);
    BGI_Page = static_cast<int16_t>(BGI_Page ^ 1);
    setactivepage(BGI_Page);
}

// Leaves both pages with the mesh alone. The two flips bring BGI_Page back to its value on entry.
void Disp_Redraw()
{
    setwritemode(COPY_PUT);
    Disp_Flip();
    cleardevice();
    Draw_Mesh();
    Disp_Flip();
    cleardevice();
    Draw_Mesh();
    // From now on a figure drawn twice on a page is gone again.
    setwritemode(XOR_PUT);
    Draw_Redraw = 0;
}

void Glove_Demo()
{
    // Three generations are kept because the page being drawn lags two frames behind: the pp_
    // copies hold the figures still on it.
    GLOVE_DATA glove, p_glove, pp_glove;
    CUBE cube, p_cube, pp_cube;
    Glove_Init(&glove);
    Glove_Init(&p_glove);
    Glove_Init(&pp_glove);
    Cube_Init(&cube);
    Cube_Init(&p_cube);
    Cube_Init(&pp_cube);
    pg_datamode(0);
    // Glove_Read expects a sample already asked for, so the first request is made here.
    pg_request();
    discard_keys();
    int16_t count = 0;
    do {
        pp_glove = p_glove;
        p_glove = glove;
        pp_cube = p_cube;
        p_cube = cube;
        Glove_Read(&glove);
        Glove_Keys(&glove, &cube);
        Cube_Simulate(&glove, &p_glove, &cube);
        if (Draw_Redraw) {
            Disp_Redraw();
            // Both pages have lost their figures. Drawing the old ones now would make them appear
            // instead of removing them, so the next two frames skip that step.
            count = 0;
        }
        // This page still shows what was drawn two frames ago: draw it again
        // to take it away.
        if (count < 2) {
            ++count;
        } else {
            Draw_Glove(&pp_glove);
            Draw_Cube(&pp_cube);
        }
        Draw_Glove(&glove);
        Draw_Cube(&cube);
        Disp_Flip();
    } while (glove.keys != 0x0A && !kbhit());
    discard_keys();
    pg_cmdmode();
}

void Glove_Init(GLOVE_DATA* glove)
{
    *glove = GLOVE_DATA{};
    glove->gstat1 = 6;
}

void Glove_Read(GLOVE_DATA* glove)
{
    // Fields the box does not send keep their values.
    GLOVE_DATA s = *glove;
    // On failure the previous sample stays whole, its key code included, and its z is not scaled a
    // second time.
    if (!pg_read_sample(&s, 5)) return;
    // The next sample comes in while this frame is drawn.
    pg_request();
    // Such a sample is dropped whole, but the request for the next one is already out.
    if (s.rot == static_cast<int8_t>(0xFF)) return;
    *glove = s;
    if (Glove_Deglitch) {
        deglitch(glove);
        dehyst(glove);
    }
    // Scaling comes after the filters, so their thresholds apply to the glove's own units.
    Glove_ScaleZ(glove);
}

void Glove_ScaleZ(GLOVE_DATA* glove)
{
    int z = 3 * glove->z;
    // Keeps z within int8_t: 50 gives 150 and becomes 127, -50 becomes -127.
    if (z > 127 || z < -127) z = z > 0 ? 127 : -127;
    glove->z = static_cast<int8_t>(z);
}

// Acts on the code in every frame, so a held key repeats its step until the limit.
void Glove_Keys(GLOVE_DATA* glove, CUBE* cube)
{
    switch (glove->keys) {
    // The cast is needed because keys is signed: the byte 0x82 is stored as -126, not 130.
    case static_cast<int8_t>(0x82): cube->grab = 1; break;
    case 1: Glove_Deglitch = 1; break;
    case 2: Glove_Deglitch = 0; break;
    case 3: Cube_Auto = 1; break;
    case 4: Cube_Auto = 0; break;
    case 5: move_eye(&Draw_Center.z, -5, -300); break;
    case 6: move_eye(&Draw_Center.z, 5, -175); break;
    case 9:
        glove->gstat1 = static_cast<int8_t>(glove->gstat1 - 1);
        // Wraps within 0 to 11: from 0 the step gives -1, which becomes 11.
        if (glove->gstat1 < 0) glove->gstat1 = static_cast<int8_t>(glove->gstat1 + 12);
        break;
    case 11:
        Draw_Center = start_center;
        // Also sets keys to 0 and gstat1 back to 6. The older copies in Glove_Demo keep their
        // values, which does no harm because the redraw below clears both pages.
        Glove_Init(glove);
        Cube_Init(cube);
        Draw_Redraw = 1;
        break;
    case 12: move_eye(&Draw_Center.y, 5, 50); break;
    case 13: move_eye(&Draw_Center.x, 5, 50); break;
    case 14: move_eye(&Draw_Center.x, -5, -50); break;
    case 15: move_eye(&Draw_Center.y, -5, -50); break;
    default: break;
    }
}
