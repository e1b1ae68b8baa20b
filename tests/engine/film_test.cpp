/*
 * Builds GIF files in memory, reads them with Film::Read and checks the composed RGBA frames,
 * their durations and the wording of refusals. Simple films come from helpers, while the
 * composition test joins its blocks byte by byte so that it controls each flag. The player tests
 * move a ManualClock by hand, which makes every position predictable. The last test follows a
 * player's frame through a texture onto an offscreen canvas.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/clock.h"
#include "engine/film/film.h"
#include "engine/film/film_player.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/ui/texture.h"
#include "engine/ui/ui_root.h"
#include "gif_writer.h"
#include "support/test_films.h"
#include "support/test_folders.h"

namespace tavimo::engine::film {
namespace {

using ::testing::HasSubstr;
using Rgb = std::array<std::uint8_t, 3>;

// The span borrows the string's storage. A temporary string passed here lives until the end of the
// full expression, long enough for a Film::Read call in the same statement but not for a stored
// span.
std::span<const unsigned char> Bytes(const std::string& s) {
    return {reinterpret_cast<const unsigned char*>(s.data()), s.size()};
}

// Packs a pixel as 0xRRGGBBAA, so expected colours read like hex literals. In a film 3 wide, pixel
// (2, 1) is number 1 * 3 + 2 = 5 and starts at byte 20.
std::uint32_t Rgba(const Film& film, std::size_t frame, int x, int y) {
    const auto* p = film.Frames()[frame].rgba.data() + (std::size_t(y) * film.Width() + x) * 4;
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

TEST(FilmTest, FramesKeepTheirPixelsAndDurations) {
    std::string bytes = test::SolidColourFilm({{255, 0, 0}, {0, 255, 0}, {0, 0, 255}}, 5, 3, 2);
    auto film = Film::Read(Bytes(bytes), "three");
    ASSERT_EQ(film->Frames().size(), 3u);
    EXPECT_EQ(film->Width(), 3);
    EXPECT_EQ(film->Height(), 2);
    EXPECT_EQ(Rgba(*film, 0, 2, 1), 0xFF0000FFu);
    EXPECT_EQ(Rgba(*film, 1, 0, 0), 0x00FF00FFu);
    EXPECT_EQ(Rgba(*film, 2, 1, 1), 0x0000FFFFu);
    EXPECT_DOUBLE_EQ(film->Length(), 0.15);
    // Each frame lasts 0.05 s and owns its start but not its end, so 0.05 already belongs to frame
    // 1. Times before the start or past the end give the first or last frame.
    const std::pair<double, std::size_t> at[] = {{-1, 0}, {0, 0}, {0.049, 0}, {0.05, 1}, {0.12, 2}, {9, 2}};
    for (auto [seconds, frame] : at)
        EXPECT_EQ(film->FrameAt(seconds), frame) << seconds;
    // A frame without a duration shows for the default time.
    EXPECT_DOUBLE_EQ(Film::Read(Bytes(test::SolidColourFilm({{1, 2, 3}}, 0)), "still")->Length(),
                     Film::kDefaultFrameSeconds);
}

TEST(FilmTest, NoisyFramesSurviveTheDictionaryFillingUp) {
    // 200 colours of noise over 64 x 64 pixels: the compressor's dictionary fills and restarts many times.
    std::vector<Rgb> palette;
    // The third channel wraps at 256, but the first differs for each index, so no two entries
    // share a colour and a wrongly decoded index can't go unnoticed.
    for (int i = 0; i < 200; ++i)
        palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    // A fixed seed gives the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::vector<std::vector<std::uint8_t>> frames(2, std::vector<std::uint8_t>(64 * 64));
    tools::GifWriter writer(64, 64, palette);
    for (auto& frame : frames) {
        for (auto& index : frame)
            index = static_cast<std::uint8_t>(random() % 200);
        writer.AddFrame(frame, 10);
    }
    auto film = Film::Read(Bytes(writer.Finish()), "noise");
    ASSERT_EQ(film->Frames().size(), 2u);
    for (std::size_t f = 0; f < 2; ++f) {
        for (int i = 0; i < 64 * 64; ++i) {
            const Rgb& c = palette[frames[f][i]];
            // A fatal check stops at the first wrong pixel; one decoding slip would otherwise
            // report thousands.
            ASSERT_EQ(Rgba(*film, f, i % 64, i / 64),
                      std::uint32_t(c[0]) << 24 | std::uint32_t(c[1]) << 16 | std::uint32_t(c[2]) << 8 | 0xFF)
                << "frame " << f << " pixel " << i;
        }
    }
}

TEST(FilmTest, AFaultyOrOversizedFileIsRefusedInWords) {
    const std::string good = test::SolidColourFilm({{9, 9, 9}, {8, 8, 8}, {7, 7, 7}}, 10, 8, 8);
    std::string outside = good;
    // Byte 6 is the low byte of the width, directly after the six-byte signature.
    outside[6] = 4; // the picture shrinks to 4 pixels wide under frames of 8
    std::string badCode = good;
    // The 0x2C that opens an image is followed by eight bytes of position and size and one of
    // flags, so offset 10 holds the LZW code size.
    badCode.replace(good.find('\x2C') + 10, 1, "\x0C");
    struct Case {
        std::string bytes;
        GifLimits limits;
        const char* message;
    };
    // The cuts follow the layout: the header takes 13 bytes and the colour table, padded to four
    // entries, 12 more. A cut at 9 falls in the header, one at 20 in the table, and after 25 the
    // next byte is read as the start of a block. In the last case a frame takes 8 * 8 * 4 = 256
    // bytes, so the limit of 512 has room for two of the three.
    const Case cases[] = {
        {"", {}, "it is not a GIF file"},
        {"\x89PNG\r\n\x1a\n", {}, "it is not a GIF file"},
        {good.substr(0, 9), {}, "the file ends inside the header"},
        {good.substr(0, 20), {}, "the file ends inside the colour table"},
        {good.substr(0, good.size() - 1), {}, "the file ends inside the blocks before the trailer"},
        {good.substr(0, good.find('\x2C') + 5), {}, "the file ends inside frame 1"},
        {good.substr(0, 25) + "\x3B", {}, "holds no frame"},
        {good.substr(0, 25) + "\x07", {}, "an unknown block"},
        {outside, {}, "frame 1 reaches outside the picture"},
        {badCode, {}, "frame 1 has an LZW code size of 12"},
        {good, {.maxBytes = 100}, "more than the 100 a film may have"},
        {good, {.maxSide = 7}, "larger than 7 on a side"},
        {good, {.maxFrames = 2}, "more than 2 frames"},
        {good, {.maxDecodedBytes = 8 * 8 * 4 * 2}, "frames would take more than"},
    };
    for (const Case& c : cases) {
        // Caught by hand rather than with EXPECT_THROW, because the message has to be examined
        // too: it must give the reason and the film's name.
        try {
            Film::Read(Bytes(c.bytes), "bad", c.limits);
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message));
            EXPECT_THAT(e.what(), HasSubstr("film bad"));
        }
    }
    // The undamaged bytes decode under the default limits, so the refusals above come from the
    // damage or the tightened limit.
    EXPECT_EQ(DecodeGif(Bytes(good)).frames.size(), 3u);
}

// An image's data as 3-bit codes, a clear code before every two indices so the width never grows:
// the plainest stream a GIF may hold.
std::string ImageData(const std::vector<int>& indices) {
    // With a code size of 2, codes 0 to 3 are colours, 4 clears the dictionary and 5 ends the
    // stream.
    std::vector<int> codes;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % 2 == 0) codes.push_back(4);
        codes.push_back(indices[i]);
    }
    codes.push_back(5);
    std::string packed;
    std::uint32_t buffer = 0;
    int filled = 0;
    for (int code : codes) {
        // Codes are packed lowest bit first. Codes 4, 3, 1 give 4 + (3 << 3) + (1 << 6) = 0x5C as
        // the first byte, and the ninth bit carries over into the next.
        buffer |= std::uint32_t(code) << filled;
        for (filled += 3; filled >= 8; filled -= 8, buffer >>= 8)
            packed += char(buffer & 0xFF);
    }
    if (filled > 0) packed += char(buffer & 0xFF);
    // The data goes out as a single sub-block whose length is one byte, so it must not exceed 255
    // bytes. Sixteen indices need 25 codes, which is 75 bits or 10 bytes. The explicit lengths
    // matter: a plain "\0" literal would make an empty string and lose the terminator.
    return std::string("\x02", 1) + char(packed.size()) + packed + std::string("\0", 1);
}

std::string Control(int disposal, int transparent = -1) {
    std::string control = "\x21\xF9\x04";
    // The disposal method sits above bit 1, and bit 0 says whether the transparent index counts.
    // Control(3, 3) gives 12 | 1 = 13.
    control += char((disposal << 2) | (transparent >= 0 ? 1 : 0));
    control += std::string("\x14\x00", 2); // 20 centiseconds
    control += char(transparent >= 0 ? transparent : 0);
    return control + std::string("\0", 1);
}

// packedAndTable is the flags byte, followed by the image's own colour table when the flags
// announce one. Indices are palette numbers in stored order, which for an interlaced image is not
// top to bottom.
std::string Image(int left, int top, int width, int height, const std::string& packedAndTable,
                  const std::vector<int>& indices) {
    std::string image = "\x2C";
    // Each value takes two bytes, low byte first.
    for (int v : {left, top, width, height})
        image += std::string{char(v & 0xFF), char(v >> 8)};
    return image + packedAndTable + ImageData(indices);
}

TEST(FilmTest, FramesAreComposedAsTheirControlsSay) {
    // Red, green, blue and white on a 4 x 4 picture.
    std::string gif = std::string("GIF89a\x04\x00\x04\x00\x81\x00\x00", 13) +
                      std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF", 12);
    // Disposal 1 leaves the red picture standing as the ground for the frames after it.
    gif += Control(1) + Image(0, 0, 4, 4, std::string("\0", 1), std::vector<int>(16, 0));
    // Green in the middle, its top left pixel transparent; the picture before it comes back after it.
    gif += Control(3, 3) + Image(1, 1, 2, 2, std::string("\0", 1), {3, 1, 1, 1});
    // Blue in the corner, cleared after it shows.
    gif += Control(2) + Image(0, 0, 1, 1, std::string("\0", 1), {2});
    // This image has no control block, so it gets the default duration.
    gif += Image(3, 3, 1, 1, std::string("\0", 1), {3});
    // An interlaced column: rows stored as 0, 2, 1, 3.
    gif += Image(0, 0, 1, 4, std::string("\x40", 1), {0, 2, 1, 3});
    // A colour table of its own: black and yellow.
    gif += Image(3, 0, 1, 1, std::string("\x80\x00\x00\x00\xFF\xFF\x00", 7), {1});
    gif += "\x3B";
    auto film = Film::Read(Bytes(gif), "composed");
    ASSERT_EQ(film->Frames().size(), 6u);
    constexpr std::uint32_t red = 0xFF0000FF, green = 0x00FF00FF, blue = 0x0000FFFF, white = 0xFFFFFFFF;
    struct Probe {
        std::size_t frame;
        int x, y;
        std::uint32_t rgba;
    };
    // Frame 2 shows red again at (2, 2) because the green square was undone. Frame 3 is fully
    // transparent at (0, 0), where the blue pixel was cleared. In frame 4 the stored indices 0, 2,
    // 1, 3 land on rows 0, 2, 1, 3, so the column reads red, green, blue, white downwards.
    const Probe probes[] = {
        {0, 0, 0, red},        {0, 3, 3, red},  {1, 1, 1, red},   {1, 2, 1, green}, {1, 2, 2, green},
        {1, 3, 3, red},        {2, 0, 0, blue}, {2, 2, 2, red},   {3, 0, 0, 0},     {3, 3, 3, white},
        {3, 2, 2, red},        {4, 0, 0, red},  {4, 0, 1, green}, {4, 0, 2, blue},  {4, 0, 3, white},
        {5, 3, 0, 0xFFFF00FF}, {5, 1, 1, red},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Rgba(*film, p.frame, p.x, p.y), p.rgba)
            << "frame " << p.frame << " at " << p.x << "," << p.y;
    EXPECT_DOUBLE_EQ(film->Frames()[0].seconds, 0.2);
    EXPECT_DOUBLE_EQ(film->Frames()[3].seconds, Film::kDefaultFrameSeconds);
}

TEST(FilmTest, LoadFindsAFilmByNameAndSaysWhenThereIsNone) {
    test::TempFolder assets;
    Resources::Instance().SetRoot(assets.path());
    test::WriteFile(assets / "Clips/red.gif", test::SolidColourFilm({{255, 0, 0}}, 10));
    // Only the signature is there, so reading fails. Callers can tell a damaged file, which
    // throws, from an absent one, which gives null.
    test::WriteFile(assets / "Clips/broken.gif", "GIF89a");
    EXPECT_EQ(Film::Load("Clips/red")->Name(), "Clips/red");
    EXPECT_EQ(Film::Load("Clips/missing"), nullptr);
    EXPECT_THROW(Film::Load("Clips/broken"), std::runtime_error);
}

TEST(FilmPlayerTest, PlaysPausesEndsAndLoopsWithTheClock) {
    ManualClock clock;
    // The player asks this function for the time, and the lambda refers to the clock, so the clock
    // must outlive the player.
    FilmPlayer player([&] { return clock.Now(); });
    EXPECT_EQ(player.Length(), 0);
    player.Play(); // nothing to play
    EXPECT_FALSE(player.IsPlaying());
    player.Open(
        Film::Read(Bytes(test::SolidColourFilm({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}, 25)), "four"));
    EXPECT_FALSE(player.IsPlaying()) << "an opened film waits on its first frame";
    // Time that passes before Play doesn't count towards the position.
    clock.Advance(3);
    EXPECT_EQ(player.FrameIndex(), 0u);

    player.Play();
    clock.Advance(0.3);
    EXPECT_EQ(player.FrameIndex(), 1u);
    player.Pause();
    clock.Advance(5);
    EXPECT_DOUBLE_EQ(player.Position(), 0.3) << "a paused film holds its frame";
    player.Play();
    // Four frames of 0.25 s make one second. Playback goes on from 0.3, not from the time the
    // clock reached during the pause, so it arrives at 0.75, where the last frame starts.
    clock.Advance(0.45);
    EXPECT_EQ(player.FrameIndex(), 3u);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_FALSE(player.Ended());
    // This would reach 1.05, but without looping the position stops at the length.
    clock.Advance(0.3);
    EXPECT_TRUE(player.Ended());
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_DOUBLE_EQ(player.Position(), 1.0);
    EXPECT_EQ(player.FrameIndex(), 3u) << "an ended film stays on its last frame";

    player.Play(); // from the start again
    EXPECT_FALSE(player.Ended());
    EXPECT_EQ(player.FrameIndex(), 0u);
    player.SetLooping(true);
    // Two whole rounds drop out of 2.6 s and leave 0.6, inside the third frame. The comparison
    // allows for rounding in the wrapped time.
    clock.Advance(2.6);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_NEAR(player.Position(), 0.6, 1e-9);
    EXPECT_EQ(player.FrameIndex(), 2u);
    player.Rewind();
    EXPECT_EQ(player.FrameIndex(), 0u);
    player.Open(nullptr);
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_EQ(player.Position(), 0);
}

TEST(FilmPlayerTest, ATextureDrawsThePlayersFrameOnShow) {
    test::TempFolder assets;
    Resources::Instance().SetRoot(assets.path());
    ManualClock clock;
    auto player = std::make_shared<FilmPlayer>([&] { return clock.Now(); });
    player->Open(Film::Read(Bytes(test::SolidColourFilm({{255, 0, 0}, {0, 0, 255}}, 50)), "two"));
    ObjectTree tree;
    auto root = tree.CreateObject("ui").AddComponent<ui::UiRoot>();
    auto texture = root->Object()->AddChild("film").AddComponent<ui::Texture>();
    // The rectangle and the canvas are both 9:16, and the probed pixel is the centre of the
    // canvas.
    texture->SetLocalRect({0, 0, 1125, 2000});
    texture->SetPlayer(player);
    OffscreenCanvas canvas(90, 160);
    canvas.Render(*root);
    EXPECT_EQ(canvas.Pixel(45, 80), 0xFF0000FFu);
    EXPECT_EQ(texture->Describe(), "film two frame 0");
    player->Play();
    // Each frame lasts half a second, so 0.6 s is in the second, blue one.
    clock.Advance(0.6);
    canvas.Render(*root);
    EXPECT_EQ(canvas.Pixel(45, 80), 0x0000FFFFu);
    EXPECT_EQ(texture->Describe(), "film two frame 1");
    player->Open(nullptr);
    texture->SetImage("missing");
    EXPECT_EQ(texture->Describe(), "texture missing");
}

} // namespace
} // namespace tavimo::engine::film
