/*
 * Builds small JSON scenes in a temporary folder and checks the resulting interface by its layout
 * rectangles, drawn pixels, pointer events and error messages. Tests write scene files with Scene,
 * have SceneBuilder build one beneath the root's object, and read components back by child path.
 * OffscreenCanvas turns the same tree into pixels, which ties the layout to the drawing. Scene
 * rectangles are in layout units, while canvas pixels and taps are in screen pixels: at the
 * fixture's scale of 0.4, layout x 350 is pixel 140.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/backends/headless/offscreen_canvas.h"
#include "engine/object_tree.h"
#include "engine/resources.h"
#include "engine/scene/scene_builder.h"
#include "engine/ui/button.h"
#include "engine/ui/input_field.h"
#include "engine/ui/label.h"
#include "engine/ui/reading_direction.h"
#include "engine/ui/sprite.h"
#include "engine/ui/ui_components.h"
#include "engine/ui/ui_root.h"
#include "support/test_folders.h"

namespace tavimo::engine::ui {
namespace {

using Json = nlohmann::json;

// A pixel of a drawn screen and the colour it must have.
struct Probe {
    int x, y;
    // Red is the highest byte and alpha the lowest, so opaque red is 0xFF0000FF.
    std::uint32_t rgba;
};

void ExpectPixels(const OffscreenCanvas& canvas, std::initializer_list<Probe> probes) {
    for (const Probe& p : probes)
        EXPECT_EQ(canvas.Pixel(p.x, p.y), p.rgba) << p.x << "," << p.y;
}

struct SceneFixture : ::testing::Test {
    // googletest constructs this anew for each test, so registration runs repeatedly in one
    // process and must tolerate that. The component types have to be known before a scene names
    // them.
    SceneFixture() {
        RegisterUiComponents();
        // The resource root is shared by the whole process; each fixture points it at its own
        // folder, where BuildFile finds scenes/screen.json for "screen".
        Resources::Instance().SetRoot(assets.path());
        std::filesystem::create_directories(assets / "scenes");
        root = tree.CreateObject("ui").AddComponent<UiRoot>();
        root->SetScreenSize(450, 800); // 1125 x 2000 layout units at scale 0.4
    }
    void Scene(const std::string& name, const std::string& json) {
        test::WriteFile(assets / ("scenes/" + name + ".json"), json);
    }
    test::TempFolder assets;
    ObjectTree tree;
    std::shared_ptr<UiRoot> root;
};

TEST_F(SceneFixture, BuildsIncludesWithValuesAndAnchorsThem) {
    // A placeholder that is the whole string takes the value with its JSON type, so size becomes
    // the array [500, 200]; inside a longer string it is spliced in, giving "red here".
    Scene("card", R"({"name": "Card", "components": [
        {"type": "Sprite", "color": "${colour}", "size": "${size}"},
        {"type": "Anchor", "centerX": [0.5, 0], "bottom": [1, -100]}],
      "children": [{"name": "Text", "components": [{"type": "Label", "text": "${text} here"}]}]})");
    Scene("screen",
          R"({"name": "Screen", "components": [{"type": "Widget", "size": [1125, 2000]}], "children": [
        {"include": "card", "name": "First", "with": {"colour": "#FF0000", "size": [500, 200], "text": "red"}}]})");
    GameObject& built = SceneBuilder().BuildFile(*root->Object(), "screen");
    root->UpdateLayout();
    GameObject* card = built.FindChild("First");
    ASSERT_NE(card, nullptr);
    auto sprite = card->GetComponent<Sprite>();
    EXPECT_EQ(sprite->GetColor(), Color::FromHex("FF0000"));
    // The centre 0.5 * 1125 = 562.5 less half the width gives x 312.5; the bottom edge 2000 - 100
    // = 1900 less the height gives y 1700.
    EXPECT_EQ(sprite->WorldRect(), (Rect{312.5f, 1700, 500, 200}));
    EXPECT_EQ(card->FindChild("Text")->GetComponent<Label>()->Text(), "red here");
}

TEST_F(SceneFixture, FaultsNameTheFileThePlaceAndTheFault) {
    struct Case {
        const char* json;
        const char* message;
    };
    const Case cases[] = {
        {R"({"name": "A", "components": [{"type": "Sprit"}]})", "unknown component type \"Sprit\""},
        {R"({"name": "A", "components": [{"type": "Sprite", "colr": "#FFFFFF"}]})",
         "unknown field \"colr\" of Sprite"},
        {R"({"name": "A", "components": [{"type": "Sprite", "color": "red"}]})",
         "Sprite.color: expected a colour"},
        {R"({"name": "A", "children": [{"name": "B", "components": [{"type": "Label", "fontSize": "big"}]}]})",
         "A: B: Label.fontSize: expected a whole number"},
        {R"({"name": "A", "children": [{"include": "missing"}]})",
         "scenes/missing.json: missing or unreadable"},
        {R"({"name": "A", "children": [{"include": "bad"}]})", "includes nest too deep"},
        {R"({"name": "A", "kids": []})", "unknown member \"kids\""},
        {R"([1, 2])", "an object must be a JSON object"},
        {R"({"name": )", "scenes/faulty.json"},
    };
    // Includes itself, so that only the depth limit ends the expansion.
    Scene("bad", R"({"include": "bad"})");
    for (const Case& c : cases) {
        Scene("faulty", c.json);
        try {
            SceneBuilder().BuildFile(*root->Object(), "faulty");
            ADD_FAILURE() << c.json;
        } catch (const SceneError& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.message)) << c.json;
            // The message starts with the file the build was asked for even when the fault lies in
            // an included one, so a missing include names both files.
            EXPECT_THAT(error.what(), ::testing::StartsWith("scenes/faulty.json")) << c.json;
        }
        // Objects of the failed build need to be gone only after a sweep. The next case builds
        // under the same root.
        tree.Sweep();
        EXPECT_EQ(root->Object()->Children().size(), 0u)
            << "a faulty scene leaves nothing behind: " << c.json;
    }
}

TEST_F(SceneFixture, TheSoftwareRendererDrawsWhatTheLayoutSays) {
    // Inside covers layout y 950 to 1350, beyond both edges of its panel at 1000 and 1100, so the
    // probes at pixel y 395 and 450 fall on the sprite's box but outside the panel.
    Scene("screen",
          R"({"name": "Screen", "components": [{"type": "Sprite", "size": [1125, 2000], "color": "#FFFFFF"}],
      "children": [
        {"name": "Box", "components": [{"type": "Sprite", "rect": [100, 100, 500, 250], "color": "#FF0000", "radius": 60}]},
        {"name": "Half", "components": [{"type": "Sprite", "rect": [100, 500, 1000, 100], "color": "#0000FF", "fill": 0.5}]},
        {"name": "RightQuarter", "components": [{"type": "Sprite", "rect": [100, 700, 1000, 100], "color": "#0000FF", "fill": 0.25, "fillOrigin": "Right"}]},
        {"name": "Clip", "components": [{"type": "Panel", "rect": [0, 1000, 1125, 100]}], "children": [
          {"name": "Inside", "components": [{"type": "Sprite", "rect": [0, -50, 1125, 400], "color": "#00FF00"}]}]},
        {"name": "Text", "components": [{"type": "Label", "rect": [100, 1500, 900, 200], "text": "[000000]MMMM[-]", "fontSize": 150}]}]})");
    SceneBuilder().BuildFile(*root->Object(), "screen");
    OffscreenCanvas canvas(450, 800);
    canvas.Render(*root);
    // The fill ends at layout x 600 (pixel 240) for Half and, counted from the right edge 1100, at
    // 850 (pixel 340) for RightQuarter. The corner probe at 41 is within the box, which starts at
    // pixel 40, but outside its 24-pixel arc.
    ExpectPixels(canvas, {
                             {140, 90, 0xFF0000FF},  // inside the rounded box (layout x 350, y 225)
                             {41, 41, 0xFFFFFFFF},   // its rounded-off corner
                             {100, 220, 0x0000FFFF}, // the filled half of the bar
                             {300, 220, 0xFFFFFFFF}, // the empty half
                             {420, 300, 0x0000FFFF}, // the quarter filled from the right
                             {300, 300, 0xFFFFFFFF}, // the rest of that bar
                             {200, 410, 0x00FF00FF}, // inside the panel
                             {200, 395, 0xFFFFFFFF}, // above it: clipped away
                             {200, 450, 0xFFFFFFFF}, // below it: clipped away
                         });
    // Text draws dark pixels inside its glyph boxes.
    auto label = root->Object()->FindChild("Screen/Text")->GetComponent<Label>();
    // Position 8 is the first M, since the colour tag's eight characters count too. The box is
    // local to the label; ToWorld gives layout units, which the loops multiply by 0.4 to get
    // pixels.
    Rect m = label->ToWorld(label->CharacterBox(8));
    // Counted by the top byte, red, which is 255 on the white ground and 0 in black text, so below
    // 128 means a pixel mostly covered by a glyph.
    int dark = 0;
    for (int y = int(m.y * 0.4f); y < int(m.Bottom() * 0.4f); ++y) {
        for (int x = int(m.x * 0.4f); x < int(m.Right() * 0.4f); ++x)
            dark += (canvas.Pixel(x, y) >> 24) < 128;
    }
    EXPECT_GT(dark, 100);
    std::filesystem::path png = assets / "shot.png";
    canvas.SavePng(png);
    EXPECT_GT(std::filesystem::file_size(png), 100u);
}

TEST_F(SceneFixture, ThePointerPressesReleasesAndClicksTheTopmostButton) {
    Scene("screen",
          R"({"name": "Screen", "components": [{"type": "Widget", "size": [1125, 2000]}], "children": [
        {"name": "Under", "components": [{"type": "Sprite", "rect": [0, 0, 1125, 1000]}, {"type": "Button"}]},
        {"name": "Over", "components": [{"type": "Sprite", "rect": [0, 0, 500, 500]}, {"type": "Button"}]}]})");
    GameObject& screen = SceneBuilder().BuildFile(*root->Object(), "screen");
    std::vector<std::string> journal;
    for (const char* name : {"Under", "Over"}) {
        auto button = screen.FindChild(name)->GetComponent<Button>();
        std::string n = name;
        button->OnPress().Add([&journal, n] { journal.push_back(n + ":press"); });
        button->OnRelease().Add([&journal, n] { journal.push_back(n + ":release"); });
        button->OnClick().Add([&journal, n] { journal.push_back(n + ":click"); });
    }
    root->Tap({100, 100});         // layout 250, 250: both, Over on top
    root->PointerDown({300, 100}); // layout 750, 250: Under only
    // Layout (750, 1500) lies below Under, which ends at 1000. The pressed button still gets its
    // release, but a click needs the pointer to come up on it.
    root->PointerUp({300, 600});   // slid off: released, no click
    root->Tap({300, 700});         // nothing there
    EXPECT_THAT(journal, ::testing::ElementsAre("Over:press", "Over:release", "Over:click", "Under:press",
                                                "Under:release"));
}

TEST_F(SceneFixture, AFieldShowsWhatAnInputMethodComposesUntilItIsTyped) {
    Scene("form", R"({"name": "Form", "components": [{"type": "Widget"}], "children": [
        {"name": "Field", "components": [{"type": "Label"}, {"type": "InputField", "placeholder": "Name", "placeholderObject": "../Hint"}]},
        {"name": "Hint", "components": [{"type": "Widget"}]}]})");
    GameObject& form = SceneBuilder().BuildFile(*root->Object(), "form");
    GameObject& object = *form.FindChild("Field");
    auto field = object.GetComponent<InputField>();
    auto label = object.GetComponent<Label>();
    std::vector<std::string> changes;
    field->OnChange().Add([&](const std::string& value) { changes.push_back(value); });
    field->Focus();
    field->Type("東");
    // The label reads its text as markup, so a typed bracket is followed by a zero width space,
    // which keeps it from opening a tag with the characters after it.
    field->SetComposition("きょう[");
    EXPECT_EQ(label->Text(), "東[u]きょう[\u200B[/u]") << "composed text shows underlined, as typed";
    EXPECT_EQ(field->Value(), "東");
    // Typing replaces the composition instead of adding to it, and only the two Type calls report
    // a change.
    field->Type("京");
    EXPECT_EQ(label->Text(), "東京");
    EXPECT_EQ(field->Composition(), "");
    EXPECT_THAT(changes, ::testing::ElementsAre("東", "東京")) << "composing changes no value";

    field->SetValue("");
    // The field still has the focus here: the hint follows whether value and composition are
    // empty, not the focus.
    EXPECT_TRUE(form.FindChild("Hint")->ActiveSelf());
    field->SetComposition("に");
    EXPECT_FALSE(form.FindChild("Hint")->ActiveSelf()) << "the placeholder gives way to the composition";
    field->Unfocus();
    EXPECT_EQ(field->Composition(), "") << "leaving the field drops what was not committed";
    EXPECT_TRUE(form.FindChild("Hint")->ActiveSelf());
}

TEST_F(SceneFixture, RightToLeftMirrorsPlacesButNotWhatALabelPlacesOnItsText) {
    Scene("screen",
          R"({"name": "Screen", "components": [{"type": "Widget", "size": [1125, 2000]}], "children": [
        {"name": "Back", "components": [{"type": "Sprite", "size": [100, 100]}, {"type": "Anchor", "left": [0, 40], "top": [0, 40]}]},
        {"name": "Text", "components": [{"type": "Label", "rect": [0, 300, 600, 100], "text": "abc", "align": "Left"}],
         "children": [{"name": "Box", "components": [{"type": "Sprite", "rect": [10, 0, 50, 50]}]}]},
        {"name": "Bar", "components": [{"type": "Sprite", "rect": [0, 600, 1000, 100], "color": "#0000FF", "fill": 0.25}]}]})");
    GameObject& screen = SceneBuilder().BuildFile(*root->Object(), "screen");
    auto back = screen.FindChild("Back")->GetComponent<Sprite>();
    auto label = screen.FindChild("Text")->GetComponent<Label>();
    auto box = screen.FindChild("Text/Box")->GetComponent<Sprite>();
    root->UpdateLayout();
    float leftToRightGlyph = label->ToWorld(label->CharacterBox(0)).x;
    EXPECT_EQ(back->WorldRect().x, 40);
    ReadingDirection::SetRightToLeft(true);
    root->UpdateLayout();
    EXPECT_EQ(back->WorldRect().x, 1125 - 40 - 100);
    EXPECT_EQ(label->WorldRect().x, 1125 - 600);
    // Mirrored within the label it would lie at 525 + 600 - 10 - 50 = 1065; its x of 10 is kept
    // instead, giving 535.
    EXPECT_EQ(box->WorldRect().x, 1125 - 600 + 10) << "placed on the text, in its coordinates";
    EXPECT_GT(label->ToWorld(label->CharacterBox(0)).x, leftToRightGlyph + 500)
        << "left alignment reads from the right";
    OffscreenCanvas canvas(450, 800);
    canvas.Render(*root);
    // The bar moves to layout x 125 to 1125 and its filled quarter to 875 to 1125, pixels 350 to
    // 450. Pixel 160, layout 400, is inside the bar but unfilled.
    EXPECT_EQ(canvas.Pixel(440, 260), 0x0000FFFFu) << "a bar fills from its start, the right";
    EXPECT_NE(canvas.Pixel(160, 260), 0x0000FFFFu);
    // The direction is process-wide, so later tests need it back. Keep the checks above as EXPECT:
    // a failing ASSERT would return before this line.
    ReadingDirection::SetRightToLeft(false);
}

TEST_F(SceneFixture, ATurnedWidgetDrawsTurnedWithItsChildrenButLaysOutUpright) {
    Scene("screen",
          R"({"name": "Screen", "components": [{"type": "Sprite", "size": [1125, 2000], "color": "#FFFFFF"}],
      "children": [
        {"name": "Bar", "components": [{"type": "Sprite", "rect": [362.5, 900, 400, 100], "color": "#FF0000", "rotation": 90}, {"type": "Button"}]},
        {"name": "Arm", "components": [{"type": "Widget", "rect": [462.5, 1400, 200, 200], "rotation": 90}], "children": [
          {"name": "Tip", "components": [{"type": "Sprite", "rect": [150, 75, 50, 50], "color": "#0000FF", "radius": 10}]}]}]})");
    SceneBuilder().BuildFile(*root->Object(), "screen");
    OffscreenCanvas canvas(450, 800);
    canvas.Render(*root);
    // The bar's centre is (562.5, 950), so turned it spans x 512.5 to 612.5 and y 750 to 1150. The
    // tip shows the sense of the turn, which the symmetric bar cannot: its offset (75, 0) from the
    // arm's centre becomes (0, 75), clockwise on the screen.
    ExpectPixels(
        canvas,
        {
            {225, 320, 0xFF0000FF}, // layout 562, 800: the bar stands upright about its centre
            {225, 440, 0xFF0000FF}, // layout 562, 1100
            {160, 380, 0xFFFFFFFF}, // layout 400, 950: where the bar lies when not turned
            {225, 630, 0x0000FFFF}, // layout 562, 1575: the arm's tip, turned a quarter below its centre
            {255, 600, 0xFFFFFFFF}, // layout 637, 1500: where the tip is when not turned
        });
    // The pointer keeps the upright box.
    EXPECT_NE(root->ButtonAt({400, 950}), nullptr);
    // ButtonAt takes layout units, unlike Tap. The point (562, 800) is red on the canvas but
    // outside the upright box, whose y runs from 900 to 1000.
    EXPECT_EQ(root->ButtonAt({562, 800}), nullptr);
}

TEST_F(SceneFixture, ARootFittedByHeightKeepsItsHeightInAWideWindow) {
    Scene(
        "screen",
        R"({"name": "Screen", "components": [{"type": "Widget"}, {"type": "Anchor", "left": [0, 0], "right": [1, 0], "top": [0, 0], "bottom": [1, 0]}],
      "children": [{"name": "Middle", "components": [{"type": "Sprite", "size": [200, 200], "color": "#00FF00"},
        {"type": "Anchor", "centerX": [0.5, 0], "centerY": [0.5, 0]}, {"type": "Button"}]}]})");
    SceneBuilder().BuildFile(*root->Object(), "screen");
    // The fit is set first and holds for the window size that follows: the scale becomes 720 /
    // 2000 = 0.36 and the width 1280 / 0.36, about 3555.6.
    root->Constrain(UiRoot::Fit::Height, 2000);
    root->SetScreenSize(1280, 720);
    EXPECT_FLOAT_EQ(root->Height(), 2000);
    EXPECT_NEAR(root->Width(), 1280 * 2000 / 720.0f, 0.01);
    EXPECT_FLOAT_EQ(root->Scale(), 0.36f);
    OffscreenCanvas canvas(1280, 720);
    canvas.Render(*root);
    EXPECT_EQ(canvas.Pixel(640, 360), 0x00FF00FFu);
    // The square's half side of 100 units is 36 pixels, so 40 pixels up shows the empty canvas,
    // opaque black, as the Screen widget draws nothing.
    EXPECT_EQ(canvas.Pixel(640, 360 - 40), 0x000000FFu); // 111 units up: outside the 200-unit square
    auto middle = root->Object()->FindChild("Screen/Middle")->GetComponent<Button>();
    int clicks = 0;
    middle->OnClick().Add([&clicks] { ++clicks; });
    root->Tap({640, 360});
    EXPECT_EQ(clicks, 1);
    // Back to fitting the width: the design width again, whatever the window.
    root->Constrain(UiRoot::Fit::Width, 1125);
    // The new fit applies to the current window without another SetScreenSize: the scale becomes
    // 1280 / 1125 and the height about 632.8.
    EXPECT_FLOAT_EQ(root->Width(), 1125);
    EXPECT_NEAR(root->Height(), 1125 * 720 / 1280.0f, 0.01);
}

} // namespace
} // namespace tavimo::engine::ui
