#include "ui/inspector/placement.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace inspector {

namespace {

std::int64_t Overlap(const ScreenRect &a, const ScreenRect &b)
{
    const std::int64_t w = std::min(a.Right(), b.Right()) - std::max(a.x, b.x);
    const std::int64_t h = std::min(a.Bottom(), b.Bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

// start moved as little as it takes for length to fit between low and high (which it does).
int Within(int start, int length, int low, int high)
{
    return std::clamp(start, low, high - length);
}

} // namespace

ScreenRect PlaceBeside(const ScreenRect &main, int width, int height, const ScreenRect &screen)
{
    // A system that cannot say where its screen is gets the window to the right, as asked.
    if (screen.width <= 0 || screen.height <= 0)
        return {main.Right() + kPlacementGap, main.y, width, height};
    ScreenRect placed;
    placed.width = std::clamp(width, 1, screen.width);
    placed.height = std::clamp(height, 1, screen.height);
    const int alignedY = Within(main.y, placed.height, screen.y, screen.Bottom());

    const int rightX = main.Right() + kPlacementGap;
    if (rightX + placed.width <= screen.Right() && rightX >= screen.x) {
        placed.x = rightX;
        placed.y = alignedY;
        return placed;
    }
    const int leftX = main.x - kPlacementGap - placed.width;
    if (leftX >= screen.x && leftX + placed.width <= screen.Right()) {
        placed.x = leftX;
        placed.y = alignedY;
        return placed;
    }

    // No room at either side: of the places that keep it whole on the screen, the one that hides
    // least of the main window, in this order when they tie.
    const int alignedX = Within(main.x, placed.width, screen.x, screen.Right());
    const std::array<ScreenRect, 4> candidates = {{
        {screen.Right() - placed.width, alignedY, placed.width, placed.height},
        {screen.x, alignedY, placed.width, placed.height},
        {alignedX, Within(main.Bottom() + kPlacementGap, placed.height, screen.y, screen.Bottom()),
            placed.width, placed.height},
        {alignedX,
            Within(
                main.y - kPlacementGap - placed.height, placed.height, screen.y, screen.Bottom()),
            placed.width, placed.height},
    }};
    return *std::min_element(
        candidates.begin(), candidates.end(), [&](const ScreenRect &a, const ScreenRect &b) {
            return Overlap(a, main) < Overlap(b, main);
        });
}

} // namespace inspector
