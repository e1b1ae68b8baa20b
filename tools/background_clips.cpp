// Paints the app's background scenes and writes each as a still picture (Backgrounds/NAME.png) and as
// a short looping film of the same picture with light drift (LiveBackgrounds/NAME.gif): clouds that
// sway, windows that light up and go dark, beacons that blink. Scenes are flat shapes in fractions of
// the picture, so one description paints the still at a large size and the film's small frames; every
// random choice comes from a fixed hash, so the output is the same on every run.
//
//   tavimo_background_clips OUTPUT_ASSETS_FOLDER
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "gif_writer.h"

namespace {

using tavimo::tools::GifWriter;
using tavimo::tools::Rgb;

constexpr double kPi = 3.14159265358979323846;

// The film: 96 frames of 12 centiseconds, so the drift loops every 11.52 seconds.
constexpr int kFrames = 96;
// GIF delays are counted in hundredths of a second, so 12 means 0.12 s a frame.
constexpr int kFrameCentiseconds = 12;
constexpr int kFilmWidth = 90, kFilmHeight = 160;
// Exactly six times the film in both directions. The equal proportions keep every shape alike in
// the two pictures.
constexpr int kStillWidth = 540, kStillHeight = 960;

// Gives a repeatable number from 0 up to but not including 1; the largest is 10006 / 10007.
// Compared with a share, a share of 0 therefore never succeeds and a share of 1 always does.
double Hash(int a, int b, int c) {
    std::uint32_t h = 2166136261u;
    for (int v : {a, b, c}) {
        h ^= static_cast<std::uint32_t>(v);
        h *= 16777619u;
        // Multiplying carries changes only towards the higher bits, so the shift brings them back
        // down to where the remainder and the next round can feel them.
        h ^= h >> 13;
    }
    return (h % 10007u) / 10007.0;
}

// A t of 0 gives a and 1 gives b. The bytes are widened to int before the subtraction, so a
// falling channel works too: from 250 to 120 at 0.5 gives 185. Values of t outside 0 to 1 could
// leave the range of a byte.
Rgb Mix(Rgb a, Rgb b, double t) {
    Rgb out;
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<std::uint8_t>(std::lround(a[i] + (b[i] - a[i]) * t));
    return out;
}

// A picture of palette indices, painted with shapes in fractions of its size.
class Canvas {
public:
    // The palette belongs to the caller and must outlive the canvas. Pixels start at index 0, so
    // anything a scene leaves unpainted shows the first colour entered in that palette.
    Canvas(int width, int height, std::vector<Rgb>& palette)
        : width_(width), height_(height), pixels_(std::size_t(width) * height, 0), palette_(palette) {}

    void Rect(double x0, double y0, double x1, double y1, Rgb colour) {
        // The left and top edges belong to the shape and the right and bottom ones do not, so two
        // rectangles that share an edge never claim the same pixel.
        Fill(colour, [&](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; });
    }
    // A disc of radius r in fractions of the width, centred at (cx, cy).
    void Disc(double cx, double cy, double r, Rgb colour) {
        // x is a fraction of the width but y of the height, so vertical distances are scaled into
        // widths first. At 540 by 960 a radius of 0.05 is then 27 pixels both ways instead of an
        // upright oval.
        double aspect = double(height_) / width_;
        Fill(colour, [&](double x, double y) {
            double dx = x - cx, dy = (y - cy) * aspect;
            return dx * dx + dy * dy <= r * r;
        });
    }
    // A triangle with its apex at (ax, ay) over the base from (x0, y) to (x1, y).
    void Gable(double ax, double ay, double x0, double x1, double y, Rgb colour) {
        Fill(colour, [&](double x, double yy) {
            // Also protects the division below: if the base is not under the apex, every row is
            // turned away here and y - ay is never used as a zero divisor.
            if (yy < ay || yy >= y) return false;
            // t is 0 at the apex and 1 at the base, and both edges slide from ax towards their own
            // corner by that share.
            double t = (yy - ay) / (y - ay);
            return x >= ax + (x0 - ax) * t && x < ax + (x1 - ax) * t;
        });
    }
    // Horizontal bands from `top` to `bottom`, stepping from one colour to the other.
    void Sky(double y0, double y1, Rgb top, Rgb bottom, int bands) {
        // Each band ends at the very value where the next begins, so no row falls between them.
        // Dividing by bands - 1 makes the last band exactly the bottom colour; a single band takes
        // the top colour and avoids a division by zero.
        for (int i = 0; i < bands; ++i)
            Rect(0, y0 + (y1 - y0) * i / bands, 1, y0 + (y1 - y0) * (i + 1) / bands,
                 Mix(top, bottom, bands == 1 ? 0 : double(i) / (bands - 1)));
    }

    const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    // Finds a colour's palette entry or appends one. Entries are never moved or removed, so
    // indices in frames painted earlier with the same palette stay valid.
    std::uint8_t Index(Rgb colour) {
        for (std::size_t i = 0; i < palette_.size(); ++i) {
            if (palette_[i] == colour) return static_cast<std::uint8_t>(i);
        }
        // A pixel is one byte, so index 255 is the last that fits and the 257th colour must stop
        // the run.
        if (palette_.size() == 256) throw std::runtime_error("a scene uses more than 256 colours");
        palette_.push_back(colour);
        return static_cast<std::uint8_t>(palette_.size() - 1);
    }
    void Fill(Rgb colour, const std::function<bool(double, double)>& inside) {
        // Looked up before any pixel is tested, so a colour takes a palette entry even if its
        // shape covers nothing.
        std::uint8_t index = Index(colour);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                // A pixel belongs to a shape when its centre does. Only pixels of the picture are
                // visited, so shapes may reach past the edges freely, while one that slips between
                // centres leaves no mark.
                if (inside((x + 0.5) / width_, (y + 0.5) / height_))
                    pixels_[std::size_t(y) * width_ + x] = index;
            }
        }
    }

    int width_, height_;
    std::vector<std::uint8_t> pixels_;
    // A reference, so that all frames of a film add to one common palette.
    std::vector<Rgb>& palette_;
};

// Where the drift stands: `phase` runs from 0 to 1 over the loop; 0 for the still.
struct Moment {
    double phase = 0;
    // A swing of `amplitude` (a fraction of the width, or of the height) in whole pixels of the film,
    // so that a shape stays put between the frames where it moves by a pixel.
    double SwayX(double amplitude, double offset) const { return Swing(amplitude, offset, kFilmWidth); }
    double SwayY(double amplitude, double offset) const { return Swing(amplitude, offset, kFilmHeight); }
    double Swing(double amplitude, double offset, int pixels) const {
        // The offset is a share of the loop, and the sine repeats after a whole one, so the last
        // frame leads smoothly into the first. For a cloud with amplitude 0.04 the peak is 0.04 *
        // 90 = 3.6, rounded to 4 film pixels or 4 / 90 of the width. The still uses the same
        // steps, and with an offset of 0.4 it shows the cloud 2 / 90 to the right.
        return std::round(amplitude * std::sin(2 * kPi * (phase + offset)) * pixels) / pixels;
    }
    // On or off in one of `slots` equal parts of the loop, by a fixed draw per (seed, item, slot).
    bool Lit(int seed, int item, int slots, double share) const {
        // With 24 slots each one covers 4 of the 96 frames. The remainder keeps the slot in range
        // should phase ever be 1.
        int slot = static_cast<int>(phase * slots) % slots;
        // The whole-number division holds one draw for three slots, and adding the item staggers
        // the changes. Item 0 may change at slots 3, 6 and 9, item 1 at slots 2, 5 and 8, so
        // neighbouring lights do not all switch together.
        return Hash(seed, item, (slot + item) / 3) < share;
    }
};

void Cloud(Canvas& c, const Moment& m, double cx, double cy, double size, Rgb colour, double offset) {
    // All four shapes are placed from this one x, so the cloud moves as a piece. The offset sets
    // clouds swaying at different points of the loop.
    double x = cx + m.SwayX(0.04, offset);
    c.Disc(x, cy, size, colour);
    c.Disc(x - size * 1.1, cy + size * 0.25, size * 0.7, colour);
    c.Disc(x + size * 1.1, cy + size * 0.2, size * 0.75, colour);
    // Joins the three discs with a flat underside. Sizes count in widths but vertical steps in
    // heights, so at 9:16 the middle disc reaches 0.5625 of its size below its centre, just past
    // this rectangle's 0.55.
    c.Rect(x - size * 1.6, cy + size * 0.3, x + size * 1.7, cy + size * 0.55, colour);
}

void Windows(Canvas& c, const Moment& m, double x0, double y0, double x1, double y1, int cols, int rows,
             Rgb lit, Rgb dark, int seed, double share) {
    double w = (x1 - x0) / cols, h = (y1 - y0) / rows;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < cols; ++k) {
            // Numbers the panes row by row, giving each its own draw under the shared seed.
            int item = r * cols + k;
            // Each pane leaves a quarter of its cell free at the left, right and top and a fifth
            // below, so the wall painted earlier shows through as the frame.
            c.Rect(x0 + k * w + w * 0.25, y0 + r * h + h * 0.25, x0 + (k + 1) * w - w * 0.25,
                   y0 + (r + 1) * h - h * 0.2, m.Lit(seed, item, 24, share) ? lit : dark);
        }
    }
}

void Stars(Canvas& c, const Moment& m, double bottom, int count, int seed) {
    for (int i = 0; i < count; ++i) {
        // The place depends on seed and index alone, so stars never move.
        double x = Hash(seed, i, 1), y = Hash(seed, i, 2) * bottom;
        // The shifted seed keeps the twinkling draws apart from the draws that placed the stars.
        c.Disc(x, y, 0.006, m.Lit(seed + 7, i, 16, 0.7) ? Rgb{255, 250, 220} : Rgb{120, 130, 170});
    }
}

void Skyline(Canvas& c, const Moment& m, double base, Rgb body, Rgb lit, Rgb dark, int seed, int towers) {
    // Starts slightly outside the picture so that the first tower is cut by the edge. Towers past
    // the right edge are simply not painted.
    double x = -0.02;
    for (int i = 0; i < towers; ++i) {
        double width = 0.1 + Hash(seed, i, 3) * 0.12;
        // Towers stand at least 0.12 and less than 0.40 high, so the row count below is never
        // zero.
        double top = base - 0.12 - Hash(seed, i, 4) * 0.28;
        c.Rect(x, top, x + width, base, body);
        // The seed differs for each tower, or all of them would light the same windows at the same
        // time.
        Windows(c, m, x + 0.01, top + 0.02, x + width - 0.01, base - 0.01, 3, int((base - top) / 0.03), lit,
                dark, seed * 31 + i, 0.55);
        x += width + 0.01;
    }
}

void Ground(Canvas& c, double y, Rgb colour) {
    // Covers everything painted below y so far, so its place in a scene decides what stands behind
    // the ground and what in front.
    c.Rect(0, y, 1, 1, colour);
}

using Painter = std::function<void(Canvas&, const Moment&)>;

// The keys become file names and every scene paints from back to front, since later shapes
// overwrite earlier ones. A painter must depend only on the moment it is given, because the film
// calls it once for each frame.
std::map<std::string, Painter> Scenes() {
    std::map<std::string, Painter> scenes;
    scenes["default"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.7, {120, 178, 214}, {214, 232, 240}, 10);
        Cloud(c, m, 0.3, 0.18, 0.07, {240, 248, 252}, 0);
        Cloud(c, m, 0.75, 0.3, 0.05, {232, 242, 248}, 0.4);
        c.Disc(0.2, 0.95, 0.6, {122, 170, 132});
        c.Disc(0.9, 1.0, 0.55, {96, 150, 116});
        c.Rect(0, 0.88, 1, 1, {84, 136, 104});
    };
    scenes["vegas"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.75, {18, 14, 52}, {120, 44, 110}, 12);
        Stars(c, m, 0.35, 30, 11);
        Skyline(c, m, 0.78, {34, 24, 60}, {255, 196, 90}, {58, 44, 86}, 5, 8);
        c.Rect(0.42, 0.28, 0.5, 0.78, {44, 30, 74});
        // Centred on the tower drawn just before. With 12 slots of 8 frames and one draw for three
        // slots, the light can change at most every 24 frames, or 2.88 s.
        c.Disc(0.46, 0.27, 0.05, m.Lit(3, 0, 12, 0.6) ? Rgb{255, 90, 160} : Rgb{180, 60, 120});
        Ground(c, 0.78, {26, 20, 40});
        for (int i = 0; i < 12; ++i)
            c.Rect(i / 12.0, 0.8, i / 12.0 + 0.04, 0.81,
                   m.Lit(9, i, 12, 0.5) ? Rgb{255, 220, 120} : Rgb{80, 60, 70});
    };
    scenes["vegas2"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.7, {10, 20, 48}, {40, 90, 140}, 12);
        Stars(c, m, 0.4, 24, 23);
        c.Disc(0.78, 0.14, 0.06, {240, 236, 210});
        Skyline(c, m, 0.74, {20, 30, 56}, {120, 220, 255}, {36, 52, 80}, 17, 9);
        Ground(c, 0.74, {14, 20, 34});
        c.Rect(0, 0.82, 1, 0.84, {60, 70, 96});
    };
    scenes["hotel"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.8, {250, 160, 110}, {120, 96, 150}, 12);
        Cloud(c, m, 0.25, 0.15, 0.05, {255, 200, 170}, 0.2);
        c.Rect(0.15, 0.22, 0.85, 0.82, {92, 70, 96});
        c.Rect(0.12, 0.2, 0.88, 0.24, {72, 52, 78});
        Windows(c, m, 0.18, 0.26, 0.82, 0.72, 6, 12, {255, 214, 140}, {118, 94, 120}, 41, 0.45);
        c.Rect(0.4, 0.72, 0.6, 0.82, {60, 44, 62});
        c.Rect(0.36, 0.7, 0.64, 0.72, {220, 170, 90});
        Ground(c, 0.82, {70, 60, 70});
    };
    scenes["house"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.7, {110, 170, 220}, {200, 226, 240}, 10);
        Cloud(c, m, 0.25, 0.16, 0.06, {250, 252, 255}, 0.1);
        Cloud(c, m, 0.8, 0.26, 0.045, {240, 246, 252}, 0.6);
        // Painted before the house, whose walls reach down to 0.76 and so stand in front of the
        // horizon at 0.72.
        Ground(c, 0.72, {118, 170, 96});
        c.Rect(0.22, 0.5, 0.78, 0.76, {236, 214, 180});
        // The base lies on the top of the walls and extends 0.06 beyond them on each side as
        // eaves.
        c.Gable(0.5, 0.34, 0.16, 0.84, 0.5, {170, 80, 64});
        c.Rect(0.44, 0.62, 0.56, 0.76, {120, 80, 60});
        Windows(c, m, 0.26, 0.54, 0.42, 0.66, 1, 1, {255, 226, 150}, {150, 190, 210}, 51, 0.3);
        // Each window is a grid of one pane and thus item 0, so only the different seeds let the
        // two switch separately.
        Windows(c, m, 0.58, 0.54, 0.74, 0.66, 1, 1, {255, 226, 150}, {150, 190, 210}, 52, 0.3);
        c.Disc(0.1, 0.7, 0.08, {80, 140, 80});
        c.Disc(0.92, 0.68, 0.1, {70, 130, 74});
        c.Rect(0, 0.8, 1, 0.82, {150, 190, 120});
    };
    scenes["airport"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.68, {90, 150, 210}, {206, 222, 236}, 10);
        Cloud(c, m, 0.3, 0.2, 0.05, {248, 250, 255}, 0.3);
        // Every part of the plane is placed from px and py, so it drifts as one. The vertical sway
        // runs a quarter loop ahead of the horizontal one, which turns the drift into a small
        // oval; in the still the plane is at 0.55 across and at its lowest, 2 / 160 below 0.16.
        double px = 0.55 + m.SwayX(0.05, 0.0), py = 0.16 + m.SwayY(0.01, 0.25);
        c.Rect(px - 0.12, py - 0.008, px + 0.12, py + 0.012, {236, 240, 246});
        c.Gable(px - 0.11, py - 0.035, px - 0.12, px - 0.07, py - 0.004, {210, 218, 230}); // tail fin
        c.Rect(px - 0.03, py + 0.004, px + 0.04, py + 0.01, {180, 190, 206});              // wing
        c.Rect(0.0, 0.5, 0.62, 0.7, {190, 200, 214});
        Windows(c, m, 0.02, 0.54, 0.6, 0.62, 10, 1, {250, 250, 255}, {120, 150, 180}, 61, 0.8);
        c.Rect(0.74, 0.3, 0.8, 0.7, {170, 180, 196});
        c.Rect(0.7, 0.26, 0.84, 0.32, {110, 150, 190});
        c.Disc(0.77, 0.25, 0.01, m.Lit(62, 0, 8, 0.5) ? Rgb{255, 60, 60} : Rgb{120, 40, 40});
        Ground(c, 0.7, {96, 104, 112});
        for (int i = 0; i < 8; ++i)
            c.Rect(i / 8.0 + 0.02, 0.84, i / 8.0 + 0.08, 0.85, {236, 236, 236});
    };
    scenes["cloth"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.45, {150, 196, 226}, {226, 236, 242}, 8);
        c.Rect(0, 0.3, 1, 1, {230, 214, 196});
        c.Rect(0.08, 0.42, 0.92, 0.86, {250, 244, 236});
        c.Rect(0.06, 0.3, 0.94, 0.4, {200, 90, 90});
        // Stripes are 0.055 wide and repeat every 0.11, so the base colour shows between them in
        // equal widths.
        for (int i = 0; i < 8; ++i)
            c.Rect(0.06 + i * 0.11, 0.3, 0.115 + i * 0.11, 0.4, {246, 236, 228});
        c.Rect(0.1, 0.5, 0.9, 0.51, {150, 130, 110});
        Rgb shirts[] = {{60, 120, 180}, {230, 170, 60}, {120, 170, 110}, {200, 90, 110}, {150, 110, 180}};
        for (int i = 0; i < 5; ++i) {
            // The offsets spread the five shirts evenly over the loop. 0.008 * 90 is 0.72, so a
            // shirt moves by one film pixel at most and rests for part of the time.
            double x = 0.15 + i * 0.15 + m.SwayX(0.008, i * 0.2);
            c.Rect(x, 0.52, x + 0.1, 0.66, shirts[i]);
            c.Rect(x - 0.03, 0.52, x + 0.13, 0.56, shirts[i]);
        }
        c.Rect(0.08, 0.72, 0.92, 0.74, {170, 140, 110});
        Ground(c, 0.86, {180, 160, 140});
    };
    scenes["gas"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.7, {60, 80, 140}, {246, 170, 110}, 12);
        Cloud(c, m, 0.7, 0.2, 0.05, {250, 190, 160}, 0.5);
        c.Disc(0.2, 0.62, 0.08, {255, 214, 140});
        Ground(c, 0.68, {60, 58, 66});
        c.Rect(0.1, 0.38, 0.9, 0.42, {230, 60, 60});
        c.Rect(0.16, 0.42, 0.19, 0.7, {200, 200, 210});
        c.Rect(0.81, 0.42, 0.84, 0.7, {200, 200, 210});
        for (int i = 0; i < 2; ++i) {
            double x = 0.34 + i * 0.22;
            c.Rect(x, 0.52, x + 0.1, 0.7, {240, 240, 240});
            c.Rect(x + 0.02, 0.55, x + 0.08, 0.6,
                   m.Lit(71, i, 12, 0.6) ? Rgb{120, 230, 140} : Rgb{60, 110, 80});
        }
        // Lies within the canopy and has to be painted after it. With 6 slots and three to a draw
        // there are two draws, so the strip can change only at the middle of the loop and where it
        // starts over.
        c.Rect(0.1, 0.405, 0.9, 0.415, m.Lit(72, 0, 6, 0.8) ? Rgb{255, 240, 200} : Rgb{250, 120, 110});
        c.Rect(0, 0.84, 1, 0.85, {220, 200, 120});
    };
    scenes["govOffice"] = [](Canvas& c, const Moment& m) {
        c.Sky(0, 0.7, {120, 170, 220}, {220, 230, 240}, 10);
        Cloud(c, m, 0.7, 0.14, 0.06, {250, 252, 255}, 0.7);
        c.Gable(0.5, 0.24, 0.1, 0.9, 0.36, {226, 222, 210});
        c.Rect(0.1, 0.36, 0.9, 0.4, {206, 200, 186});
        // The darker wall goes first so that the six columns below stand out against it.
        c.Rect(0.12, 0.4, 0.88, 0.7, {180, 176, 166});
        for (int i = 0; i < 6; ++i)
            c.Rect(0.15 + i * 0.13, 0.4, 0.2 + i * 0.13, 0.7, {240, 236, 226});
        c.Rect(0.06, 0.7, 0.94, 0.74, {200, 196, 184});
        c.Rect(0.02, 0.74, 0.98, 0.78, {186, 182, 170});
        c.Rect(0.495, 0.1, 0.505, 0.24, {90, 90, 90});
        // Added to both the top and the bottom of the flag, so it bobs without changing height. It
        // is 0 in the still.
        double wave = m.SwayY(0.01, 0);
        c.Rect(0.505, 0.1 + wave, 0.6, 0.15 + wave, {50, 90, 170});
        Ground(c, 0.78, {130, 170, 110});
    };
    return scenes;
}

std::vector<std::uint8_t> Paint(const Painter& painter, int width, int height, std::vector<Rgb>& palette,
                                double phase) {
    // Each frame starts on a fresh canvas and only the palette carries over. The pixels are copied
    // out, since the canvas ends with this call.
    Canvas canvas(width, height, palette);
    painter(canvas, Moment{phase});
    return canvas.Pixels();
}

void WriteStill(const Painter& painter, const std::filesystem::path& path) {
    std::vector<Rgb> palette;
    auto pixels = Paint(painter, kStillWidth, kStillHeight, palette, 0);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kStillWidth, kStillHeight, 24, SDL_PIXELFORMAT_RGB24);
    for (int y = 0; y < kStillHeight; ++y) {
        // Rows are found through the pitch, because a surface may pad them beyond three bytes a
        // pixel.
        auto* row = static_cast<std::uint8_t*>(surface->pixels) + std::size_t(y) * surface->pitch;
        for (int x = 0; x < kStillWidth; ++x) {
            const Rgb& colour = palette[pixels[std::size_t(y) * kStillWidth + x]];
            std::copy(colour.begin(), colour.end(), row + x * 3);
        }
    }
    // Zero means success. The result is kept so that the surface is freed on both paths before a
    // failure throws.
    int failed = IMG_SavePNG(surface, path.c_str());
    SDL_FreeSurface(surface);
    if (failed != 0) throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
}

void WriteFilm(const Painter& painter, const std::filesystem::path& path) {
    // The palette grows as frames are painted: collect it over the whole loop first.
    std::vector<Rgb> palette;
    std::vector<std::vector<std::uint8_t>> frames;
    for (int i = 0; i < kFrames; ++i)
        frames.push_back(Paint(painter, kFilmWidth, kFilmHeight, palette, double(i) / kFrames));
    // A frame like the one before it only lengthens that one: the player, and the window that redraws
    // when the frame on show changes, then have nothing to do until something moves.
    GifWriter writer(kFilmWidth, kFilmHeight, palette);
    // Has no step of its own: i jumps to the first frame that differs. If frames 10 to 12 are
    // alike they become one frame of 36 centiseconds, and the delays always add up to 96 * 12 =
    // 1152. Comparing indices is enough because all frames share one palette without repeated
    // colours.
    for (std::size_t i = 0; i < frames.size();) {
        std::size_t same = i + 1;
        while (same < frames.size() && frames[same] == frames[i])
            ++same;
        writer.AddFrame(frames[i], kFrameCentiseconds * static_cast<int>(same - i));
        i = same;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string bytes = writer.Finish();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened leaves the stream failed and the write without effect, so
    // this one check covers both cases.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_ASSETS_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::path root = argv[1];
        std::filesystem::create_directories(root / "Backgrounds");
        std::filesystem::create_directories(root / "LiveBackgrounds");
        // The first scene that fails ends the run with exit code 1, and pictures written before it
        // stay on disk. The default scene gets only its still.
        for (const auto& [name, painter] : Scenes()) {
            WriteStill(painter, root / "Backgrounds" / (name + ".png"));
            if (name != "default") WriteFilm(painter, root / "LiveBackgrounds" / (name + ".gif"));
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "background clips: %s\n", e.what());
        return 1;
    }
    return 0;
}
