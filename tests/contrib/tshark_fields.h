// Both sides of a dissector comparison for a whole capture: what protocol/ decodes from a
// conversation's segments, and what tshark with our dissector prints for the file, field by field.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/pcapng_writer.h"
#include "protocol/frame_reader.h"
#include "tests/contrib/dissector_fields.h"
#include "tests/support/tshark_runner.h"

namespace dissectortest {

// The fields protocol/ gives for a conversation, each direction read as it arrived.
inline FieldValues ExpectedFields(const capture::TcpConversation &c, const protocol::KeyText *key)
{
    FieldValues fields;
    protocol::FrameReader fromClient, fromServer;
    for (const capture::TcpSegment &s : c.segments) {
        std::vector<protocol::StreamItem> items;
        (s.direction == capture::Direction::ClientToServer ? fromClient : fromServer)
            .Feed(s.bytes.data(), s.bytes.size(), items);
        for (const protocol::StreamItem &item : items)
            AppendExpected(item, key, fields);
    }
    EXPECT_EQ(fromClient.Pending() + fromServer.Pending(), 0u)
        << "the session ends on a whole frame";
    return fields;
}

// tshark with the dissector at this path on the capture, its fields as AppendExpected writes them.
inline FieldValues TsharkFields(const std::string &dissector, const std::string &capturePath,
    const std::vector<std::string> &options, const std::vector<std::string> &environment)
{
    std::vector<std::string> args {"-X", "lua_script:" + dissector, "-r", capturePath, "-T",
        "fields", "-E", "occurrence=a", "-E", "aggregator=;"};
    args.insert(args.end(), options.begin(), options.end());
    for (const auto &field : Fields()) {
        args.push_back("-e");
        args.push_back(field.first);
    }
    const testsupport::TsharkRun run = testsupport::RunTshark(args, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err
                               << "\n(as root, tshark runs Lua scripts only when its init.lua sets "
                                  "run_user_scripts_when_superuser = true)";
    FieldValues fields;
    for (const auto &row : testsupport::FieldRows(run.out)) {
        if (row.size() != Fields().size())
            continue;
        for (std::size_t i = 0; i < row.size(); ++i) {
            const auto &[name, kind] = Fields()[i];
            std::size_t from = 0;
            while (from < row[i].size()) {
                const std::size_t end = std::min(row[i].find(';', from), row[i].size());
                const std::string value = row[i].substr(from, end - from);
                from = end + 1;
                if (kind == FieldKind::Text && !value.starts_with("Wrong check")
                    && value != "Bytes that are not a frame")
                    continue; // TCP's own notes
                fields[name].push_back(Normalised(kind, value));
            }
        }
    }
    return fields;
}

// Each field's values as tshark shows them, against the values expected.
inline void ExpectSameFields(const FieldValues &shown, const FieldValues &expected)
{
    for (const auto &[name, kind] : Fields()) {
        SCOPED_TRACE(name);
        const auto e = expected.find(name);
        const auto s = shown.find(name);
        EXPECT_EQ(s == shown.end() ? std::vector<std::string> {} : s->second,
            e == expected.end() ? std::vector<std::string> {} : e->second);
    }
}

} // namespace dissectortest
