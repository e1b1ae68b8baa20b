#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "engine/color_x.h"
#include "engine/object_tree.h"
#include "engine/ui/transform_x.h"
#include "engine/ui/widget.h"

namespace tavimo::engine {
namespace {

TEST(ColorX, ReadsSixDigitsAndWritesThemBack) {
    struct Case {
        const char* hex;
        std::optional<Colour> colour;
    };
    const Case cases[] = {
        {"0B7FAB", Colour{11 / 255.0f, 127 / 255.0f, 171 / 255.0f, 1}},
        {"0b7fab", Colour{11 / 255.0f, 127 / 255.0f, 171 / 255.0f, 1}},
        {"000000", Colour{0, 0, 0, 1}},
        {"#0B7FAB", std::nullopt},
        {"0B7FA", std::nullopt},
        {"0B7FAB80", std::nullopt},
        {"0B7FAG", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ColorX::FromHex(c.hex), c.colour) << c.hex;
    // Every byte of every channel comes back as it was read, in upper case.
    for (int byte = 0; byte < 256; ++byte) {
        char hex[7];
        std::snprintf(hex, sizeof hex, "%02x%02X%02x", byte, 255 - byte, byte / 2);
        std::string upper = hex;
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(ColorX::ToHex(*ColorX::FromHex(hex)), upper);
    }
    // Alpha is not written; channels are clamped; halves round to even as the score colours do.
    EXPECT_EQ(ColorX::ToHex({1, 0.5f, 0, 0.2f}), "FF8000");
    EXPECT_EQ(ColorX::ToHex({2, -1, 1.5f / 255, 1}), "FF0002");
}

TEST(TransformX, FindsADescendantDepthFirstAndResetsAWidget) {
    ObjectTree tree;
    GameObject& top = tree.CreateObject("x");
    GameObject& first = top.AddChild("first");
    GameObject& deep = first.AddChild("x");
    top.AddChild("x");
    deep.SetActive(false);
    EXPECT_EQ(TransformX::FindChildRecursively(top, "x"), &deep);    // below the first child, though hidden
    EXPECT_EQ(TransformX::FindChildRecursively(deep, "x"), nullptr); // never the object itself
    EXPECT_EQ(TransformX::FindChildRecursively(top, "missing"), nullptr);
    EXPECT_EQ(tree.Find("x"), &top);

    auto widget = first.AddComponent<ui::Widget>();
    widget->SetLocalRect({10, 20, 300, 400});
    widget->SetRotation(45);
    widget->SetOffset({5, 6});
    TransformX::Reset(first);
    EXPECT_EQ(widget->LocalRect(), (ui::Rect{0, 0, 300, 400}));
    EXPECT_EQ(widget->Rotation(), 0);
    EXPECT_EQ(widget->Offset(), (ui::Point{0, 0}));
    TransformX::Reset(top); // no widget: nothing happens
}

} // namespace
} // namespace tavimo::engine
