// plgconv: meshes to PLG objects and figures for the viewer, and back to OBJ.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "demo/render/color256.h"
#include "pc/usage.h"
#include "tools/plgconv/convert.h"

namespace {

// Printed after the message of every command-line error. The help text repeats this line as its
// own first line, so a change to the synopsis has to be made in both.
const char* const usage = "usage: plgconv [options] INPUT OUTPUT\n";

// The numbers quoted here, such as 400 units, sort value 2 and 120 seconds, are plain text and do
// not follow the code when a default changes.
const char* const help =
    "usage: plgconv [options] INPUT OUTPUT\n"
    "\n"
    "Turns a model (OBJ, STL, PLY, glTF/GLB, 3DS, FBX, OFF, ... anything the Open Asset\n"
    "Import Library reads) into objects and figures for demo, and PLG objects and figures\n"
    "back into OBJ. OUTPUT decides what is written:\n"
    "  NAME.plg   PLG objects, one per part, in world coordinates\n"
    "  NAME.fig   a figure: a segment per part at its place, each part in a PLG file\n"
    "             NAME_PART.plg beside it (run demo from that folder)\n"
    "  NAME.obj   OBJ with a material file NAME.mtl beside it\n"
    "\n"
    "options:\n"
    "  --size N          scale so that the longest side is N world units\n"
    "  --scale F         world units per unit of the source (default 1; without --size\n"
    "                    or --scale a model under 50 units across is sized to 400)\n"
    "  --center          centre the model on the origin\n"
    "  --floor           centre in x and z and stand the model on y = 0\n"
    "  --up y|z          the source's up axis (default y; CAD and STL files are often z)\n"
    "  --surface TYPE    cosine, absolute, metal or glass for every face (default: by\n"
    "                    material: metallic is metal, transparent is glass, else cosine)\n"
    "  --merge           merge coplanar neighbouring faces into convex polygons\n"
    "  --max-polygons N  simplify to at most N polygons in all\n"
    "  --sort N          sort value of a figure's objects (default 2)\n"
    "  --time-limit S    seconds the model's import may take (default 120); the import\n"
    "                    runs apart, within limits of time, memory and stack\n"
    "  --help            this text;  --version  the version\n"
    "\n"
    "Colours (of the material, or vertex or PNG and JPEG texture colours averaged over\n"
    "each face) go to the nearest of the viewer's 15 hues in 16 shades. Bad input is\n"
    "reported in one line and writes nothing.\n";

// Accepts the whole string or nothing: strtod must use at least one character and stop at the
// terminator, so "1e3" gives 1000 while "12px" and an empty string fail. "nan", "inf" and
// overflowing values such as "1e999" fail the finite test. On failure *out keeps its old value.
bool number(const char* s, double* out)
{
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (end == s || *end || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

// Returns the exit status so that main can report and leave in one statement. Status 2 means a bad
// command line; a conversion that fails ends with 1.
int fail_usage(const std::string& message)
{
    std::fprintf(stderr, "plgconv: %s\n%s", message.c_str(), usage);
    return 2;
}

}  // namespace

// Reads the whole command line before any conversion starts. Options and file names may come in
// any order, and a repeated option overwrites the earlier value.
int main(int argc, char** argv)
{
    plgconv::Options o;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument whatever it looks like and moves i past it, so the loop does not
        // see it again as a file name. In "--size --merge" the text "--merge" becomes the value
        // and then fails as a number.
        auto value = [&](const char** out) {
            if (i + 1 >= argc) return false;
            *out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        double d = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(help, stdout);
            return 0;
        } else if (a == "--version") {
            std::printf("plgconv (deskvr) %s\n", pc::version());
            return 0;
        } else if (a == "--size") {
            // The order of the tests matters: v is set only when value() succeeds, and d only when
            // number() does.
            if (!value(&v) || !number(v, &d) || d <= 0) return fail_usage("--size needs a positive number of world units");
            o.size = d;
        } else if (a == "--scale") {
            if (!value(&v) || !number(v, &d) || d <= 0) return fail_usage("--scale needs a positive number");
            o.scale = d;
            // Kept apart from the value because "--scale 1" leaves the same number as the default,
            // while the help promises automatic sizing only when no scale is given.
            o.scale_given = true;
        } else if (a == "--center" || a == "--centre") {
            o.center = true;
        } else if (a == "--floor") {
            o.floor = true;
        } else if (a == "--up") {
            // strcmp gives zero on a match, so this refuses a value that differs from both. Whole
            // strings are compared, so "yz" fails and v[0] below can only be 'y' or 'z'.
            if (!value(&v) || (std::strcmp(v, "y") && std::strcmp(v, "z"))) return fail_usage("--up takes y or z");
            o.up = v[0];
        } else if (a == "--surface") {
            if (!value(&v)) return fail_usage("--surface takes cosine, absolute, metal or glass");
            const std::string s = v;
            if (s == "cosine") o.surface = SURFACE_COSINE;
            else if (s == "absolute") o.surface = SURFACE_ABSOLUTE;
            else if (s == "metal") o.surface = SURFACE_METAL;
            else if (s == "glass") o.surface = SURFACE_GLASS;
            else return fail_usage("--surface takes cosine, absolute, metal or glass, not '" + s + "'");
        } else if (a == "--merge") {
            o.merge = true;
        } else if (a == "--max-polygons") {
            // Range and wholeness are tested on the double, before the cast: 2.5 differs from its
            // floor and is refused, and the ceiling of 1e9 fits a long even where that has 32
            // bits.
            if (!value(&v) || !number(v, &d) || d < 1 || d != std::floor(d) || d > 1e9)
                return fail_usage("--max-polygons needs a whole number of at least 1");
            o.max_polygons = static_cast<long>(d);
        } else if (a == "--sort") {
            // Zero is allowed here, and 65535 is the largest value of an unsigned 16-bit number.
            if (!value(&v) || !number(v, &d) || d < 0 || d > 65535 || d != std::floor(d))
                return fail_usage("--sort needs a whole number from 0 to 65535");
            o.sort = static_cast<int>(d);
        } else if (a == "--time-limit") {
            // Fractions pass, unlike in the two options above: 0.5 is half a second. The ceiling
            // is one day.
            if (!value(&v) || !number(v, &d) || d <= 0 || d > 86400)
                return fail_usage("--time-limit needs a number of seconds from 0 to 86400");
            o.import_seconds = d;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" has length 1 and so counts as a file name. A file whose name starts with
            // a dash needs a path in front, such as "./-part.obj".
            return fail_usage("unknown option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return fail_usage(files.size() < 2 ? "INPUT and OUTPUT are needed" : "too many files");
    if (o.size > 0 && o.scale != 1) return fail_usage("--size and --scale cannot both be given");
    if (o.center && o.floor) return fail_usage("--center and --floor cannot both be given");
    // Position alone decides the roles: the first name is read and the second is written.
    o.input = files[0];
    o.output = files[1];

    plgconv::Report report;
    std::vector<std::string> written;
    std::string error;
    // Standard output stays empty on failure; the reason goes to standard error as one line.
    if (!plgconv::convert(o, &report, &written, &error)) {
        std::fprintf(stderr, "plgconv: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& line : plgconv::describe(o, report, written)) std::printf("plgconv: %s\n", line.c_str());
    return 0;
}
