// Where the 协议解析 window opens: beside the main window on the main window's screen, so that the
// table and the buttons that fill it are both in sight. Plain rectangles in screen coordinates, so
// each window system's backend asks its own screens and frames and places by the same rule.
#pragma once

namespace inspector {

struct ScreenRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int Right() const { return x + width; } // one past the last column
    int Bottom() const { return y + height; } // one past the last row
    bool operator==(const ScreenRect &) const = default;
};

// How far the window keeps from the main window's frame.
inline constexpr int kPlacementGap = 8;

// The frame of a window of width × height (frame included) opened beside main (frame included) on
// screen (its area free of panels): to the right of main when it fits there, else to the left, else
// where it covers the least of main (at the screen's right or left edge, below or above main), top
// aligned with main as far as the screen allows. A window larger than the screen is cut to it.
ScreenRect PlaceBeside(const ScreenRect &main, int width, int height, const ScreenRect &screen);

} // namespace inspector
