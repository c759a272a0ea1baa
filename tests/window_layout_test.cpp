// The main window's design in twips, turned into pixels at the usual
// screen resolutions.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ui/Form1Layout.h"

namespace wof {
namespace {

// At 96 DPI each pixel is 1440 / 96 = 15 twips, so 6510 twips is 6510 * 96 / 1440 = 434 pixels
// exactly.
TEST(TwipsToPixels, IsFifteenTwipsAPixelAt96Dpi) {
    EXPECT_EQ(TwipsToPixels(0, 96), 0);
    EXPECT_EQ(TwipsToPixels(15, 96), 1);
    EXPECT_EQ(TwipsToPixels(1440, 96), 96);
    EXPECT_EQ(TwipsToPixels(6510, 96), 434);
}

TEST(TwipsToPixels, IsTwelveTwipsAPixelAt120Dpi) {
    EXPECT_EQ(TwipsToPixels(12, 120), 1);
    EXPECT_EQ(TwipsToPixels(1440, 120), 120);
    EXPECT_EQ(TwipsToPixels(240, 120), 20);
}

// ScaleRounded adds half the divisor, 720, before dividing by 1440. For 6 twips at 120 DPI that
// gives (720 + 720) / 1440 = 1. For 7 twips at 96 DPI it gives (672 + 720) / 1440 = 0.
TEST(TwipsToPixels, RoundsToTheNearestPixelWithHalvesUp) {
    EXPECT_EQ(TwipsToPixels(7, 96), 0);    // 0.47
    EXPECT_EQ(TwipsToPixels(8, 96), 1);    // 0.53
    EXPECT_EQ(TwipsToPixels(6, 120), 1);   // 0.5
    EXPECT_EQ(TwipsToPixels(1455, 120), 121);  // 121.25
    EXPECT_EQ(TwipsToPixels(6510, 120), 543);  // 542.5
}

// For negative products the half is subtracted and the division truncates toward zero. So -720
// becomes -1440 / 1440 = -1, while -600 becomes -1320 / 1440 = 0.
TEST(TwipsToPixels, RoundsNegativeHalvesAwayFromZeroAsMulDivDoes) {
    EXPECT_EQ(TwipsToPixels(-6, 120), -1);
    EXPECT_EQ(TwipsToPixels(-5, 120), 0);
}

// 2000000000 * 144 is 2.88e11, far past 32 bits. The product is taken in 64 bits, so dividing by
// 1440 still gives exactly 200000000.
TEST(TwipsToPixels, DoesNotOverflowForLargeValues) {
    EXPECT_EQ(TwipsToPixels(2000000000, 144), 200000000);
}

// Left and width scale by dpi.x, top and height by dpi.y. So 1440 twips down at 120 DPI is 120
// pixels, and 720 twips is 60.
TEST(TwipsToPixels, UsesTheHorizontalDpiAcrossAndTheVerticalDownwards) {
    const PixelRect rect = TwipsToPixels(TwipsRect{1440, 1440, 2880, 720}, Dpi{96, 120});
    EXPECT_EQ(rect, (PixelRect{96, 120, 192, 60}));
}

// The divisor is 72 points * 100 = 7200. At 120 DPI, 825 gives 99000 / 7200 = 13.75, which rounds
// to 14 and is returned as -14. The negative sign asks GDI for character height rather than cell
// height.
TEST(FontHeightForPointSize, IsTheNegatedCharacterHeightInPixels) {
    EXPECT_EQ(FontHeightForPointSize(825, 96), -11);
    EXPECT_EQ(FontHeightForPointSize(1425, 96), -19);
    EXPECT_EQ(FontHeightForPointSize(825, 120), -14);   // 13.75
    EXPECT_EQ(FontHeightForPointSize(1425, 120), -24);  // 23.75
    EXPECT_EQ(FontHeightForPointSize(800, 72), -8);
}

// The five control rectangles, taken as member pointers so that every test can loop over them. The
// client area is a size, not a rectangle, so it is not among them.
constexpr const PixelRect Form1Layout::*kControls[] = {&Form1Layout::label1, &Form1Layout::label2,
                                                       &Form1Layout::command2, &Form1Layout::command1,
                                                       &Form1Layout::label3};

// Each member is compared on its own, so every field that differs is reported separately.
void ExpectLayout(const Form1Layout& layout, const Form1Layout& expected) {
    EXPECT_EQ(layout.client, expected.client);
    for (const PixelRect Form1Layout::*rect : kControls) EXPECT_EQ(layout.*rect, expected.*rect);
    EXPECT_EQ(layout.windowFontHeight, expected.windowFontHeight);
    EXPECT_EQ(layout.headingFontHeight, expected.headingFontHeight);
}

// A screen that reports no resolution on either axis (GetDeviceCaps
// answers 0 without a device) gets the 96 DPI window, not one of 0x0.
TEST(LayoutForm1, At96DpiAndWhereTheScreenReportsNone) {
    // LayoutForm1 falls back to 96 on both axes when either axis is zero or below. So {120, 0}
    // gets the whole 96 DPI window, not 120 across.
    for (const Dpi dpi : {Dpi{96, 96}, Dpi{0, 0}, Dpi{120, 0}, Dpi{0, 120}, Dpi{-96, -96}}) {
        SCOPED_TRACE(testing::Message() << dpi.x << "x" << dpi.y << " DPI");
        ExpectLayout(LayoutForm1(dpi), {{434, 197},
                                        {16, 16, 401, 41},
                                        {16, 56, 385, 57},
                                        {200, 128, 97, 25},
                                        {304, 128, 97, 25},
                                        {16, 176, 193, 17},
                                        -11,
                                        -19});
    }
}

// Large fonts must not change the window's proportions: every length is
// a quarter larger than at 96 DPI, give or take the rounding of one pixel.
TEST(LayoutForm1, At120DpiIsTheSameWindowAQuarterLarger) {
    const Form1Layout large = LayoutForm1(Dpi{120, 120});
    ExpectLayout(large, {{543, 246},
                         {20, 20, 501, 51},
                         {20, 70, 481, 71},
                         {250, 160, 121, 31},
                         {380, 160, 121, 31},
                         {20, 220, 241, 21},
                         -14,
                         -24});
    const Form1Layout small = LayoutForm1(Dpi{96, 96});
    // Collects 2 client lengths plus 4 lengths for each of the 5 controls, 22 pairs in all.
    std::vector<std::pair<int, int>> lengths = {{small.client.width, large.client.width},
                                                {small.client.height, large.client.height}};
    for (const PixelRect Form1Layout::*rect : kControls) {
        for (int PixelRect::*length : {&PixelRect::left, &PixelRect::top, &PixelRect::width, &PixelRect::height})
            lengths.push_back({small.*rect.*length, large.*rect.*length});
    }
    // The one-pixel tolerance absorbs rounding. For example, a client height of 197 scaled by 1.25
    // is 246.25, while the layout gives 246.
    for (const auto& [smallPixels, largePixels] : lengths)
        EXPECT_NEAR(largePixels, smallPixels * 1.25, 1.0) << smallPixels << " at 96 DPI";
}

TEST(LayoutForm1, ControlsStayInsideTheClientAreaAtCommonResolutions) {
    // Rounding each rectangle separately must never push a control's far edge past the rounded
    // client size, even at 72 and 192 DPI.
    for (const int dpi : {72, 96, 120, 144, 192}) {
        const Form1Layout layout = LayoutForm1(Dpi{dpi, dpi});
        for (const PixelRect Form1Layout::*rect : kControls) {
            const PixelRect& control = layout.*rect;
            EXPECT_GE(control.left, 0) << dpi;
            EXPECT_GE(control.top, 0) << dpi;
            EXPECT_LE(control.left + control.width, layout.client.width) << dpi;
            EXPECT_LE(control.top + control.height, layout.client.height) << dpi;
        }
    }
}

// Label2 is drawn over the lowest 15 twips of Label1; the overlap must
// survive the rounding, neither vanishing nor growing into a gap.
TEST(LayoutForm1, Label2OverlapsTheBottomOfLabel1) {
    for (const int dpi : {96, 120, 144}) {
        const Form1Layout layout = LayoutForm1(Dpi{dpi, dpi});
        const int label1Bottom = layout.label1.top + layout.label1.height;
        EXPECT_GT(label1Bottom, layout.label2.top) << dpi;
        // The overlap may exceed 15 twips rounded by at most one pixel, because both label edges
        // are rounded independently.
        EXPECT_LE(label1Bottom - layout.label2.top, TwipsToPixels(15, dpi) + 1) << dpi;
    }
}

TEST(LayoutForm1, ButtonsAreTheSameSizeOnOneRowWithCommand1OnTheRight) {
    for (const int dpi : {96, 120, 144}) {
        const Form1Layout layout = LayoutForm1(Dpi{dpi, dpi});
        EXPECT_EQ(layout.command1.top, layout.command2.top) << dpi;
        EXPECT_EQ(layout.command1.width, layout.command2.width) << dpi;
        EXPECT_EQ(layout.command1.height, layout.command2.height) << dpi;
        // Strictly greater: Command1 must start past Command2's right edge, leaving a gap rather
        // than touching it.
        EXPECT_GT(layout.command1.left, layout.command2.left + layout.command2.width) << dpi;
    }
}

}  // namespace
}  // namespace wof
