// The inspector's table under a flood: it keeps within its bounds by dropping its oldest rows, a
// batch at a time, and the newest rows stay.
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/inspector/traffic_table_model.h"

namespace {

std::vector<inspector::TrafficRow> Rows(std::size_t count, std::size_t bytesEach, std::uint8_t tag)
{
    std::vector<inspector::TrafficRow> rows(count);
    for (inspector::TrafficRow &row : rows) {
        row.frame = false;
        row.bytes.assign(bytesEach, tag);
    }
    return rows;
}

TEST(TrafficTableModel, DropsTheOldestRowsToStayWithinItsRowAndByteBounds)
{
    struct Case
    {
        const char *name;
        std::size_t maxRows, maxBytes, batches, rowsPerBatch, bytesEach;
    };
    const Case cases[] = {
        {"rows", 100, 1'000'000, 30, 7, 3},
        {"bytes", 1'000'000, 1000, 30, 7, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        inspector::TrafficTableModel model(c.maxRows, c.maxBytes);
        for (std::size_t b = 0; b < c.batches; ++b)
            model.Append(Rows(c.rowsPerBatch, c.bytesEach, static_cast<std::uint8_t>(b)));
        const auto kept = static_cast<std::size_t>(model.rowCount());
        EXPECT_LE(kept, c.maxRows);
        EXPECT_LE(kept * c.bytesEach, c.maxBytes);
        const std::size_t fits = std::min(c.maxRows, c.maxBytes / c.bytesEach);
        EXPECT_GE(kept, fits / 2); // trimming does not throw away far more than it must
        EXPECT_EQ(kept + model.Dropped(), c.batches * c.rowsPerBatch);
        EXPECT_EQ(model.Row(model.rowCount() - 1).bytes[0], c.batches - 1);
    }
}

} // namespace
