// From typed options to a terminal's options, with the same refusals as the window.
#include "apps/cli/run_plan.h"

#include <cstdlib>

#include "apps/cli/hex_operand.h"
#include "apps/invocation/command_line.h"
#include "apps/invocation/imei_text.h"
#include "platform/runtime/runtime_numbers.h"
#include "platform/runtime/utf8_text.h"
#include "protocol/hand_built_frame.h"
#include "protocol/terminal_messages.h"
#include "session/route_positions.h"

namespace cli {

invocation::KeyTextChoice ChooseKey(const CliOptions &options)
{
    return invocation::ChooseKeyText({options.key, options.keyFile,
        invocation::EnvironmentUtf8(invocation::kKeyEnvironmentVariable)});
}

PlanResult MakeRunPlan(const CliOptions &o)
{
    PlanResult result;
    RunPlan plan;
    auto &t = plan.terminal;

    const auto key = ChooseKey(o);
    if (!key.error.empty())
        return {std::nullopt, key.error};
    if (!key.keyText)
        return {std::nullopt, "a key is needed: --key, --key-file or the BRELVANE_KEY variable"};
    t.keyText = *key.keyText;

    if (!invocation::ReadImei(*o.imei))
        return {std::nullopt, invocation::ImeiRefusal("--imei")};
    t.imeiText = platform::Utf8ToUtf16(*o.imei);
    if (const auto login = protocol::MakeLogin(t.imeiText); !login.refusal.empty())
        return {std::nullopt, "--imei: " + platform::Utf16ToUtf8(login.refusal)};
    t.host = o.host;
    t.port = static_cast<std::uint16_t>(*o.port);

    if (o.lonlat) {
        const auto text = platform::Utf8ToUtf16(*o.lonlat);
        if (const auto position = protocol::MakePosition(text); !position.refusal.empty())
            return {std::nullopt, "--lonlat: " + platform::Utf16ToUtf8(position.refusal)};
        double longitude = 0, latitude = 0;
        platform::ScanTwoDoubles(text, longitude, latitude);
        t.positions = std::make_unique<session::FixedPosition>(longitude, latitude);
    }
    if (o.routeFile) {
        auto read = route::ReadRouteFile(*o.routeFile);
        if (!read.error.empty())
            return {std::nullopt, "--route: " + read.error};
        plan.notes = read.route.warnings;
        plan.route = std::make_unique<route::Route>(std::move(read.route));
        t.positions = std::make_unique<session::RoutePositions>(
            *plan.route, route::PlaybackOptions {o.followTime, o.speed, o.loop, 0});
    }

    const protocol::KeyTextResult keyResult {t.keyText, {}};
    for (const auto &hex : o.send) {
        // The window reads a stray character as a zero digit and then blames the frame's start
        // (协议标志位不正确); a script is told its text is not hexadecimal. An odd count of
        // digits keeps the window's reading.
        if (const auto notHex = NotHexDigitText(hex))
            return {std::nullopt, "--send: the text is not hexadecimal (" + *notHex + ")"};
        auto frame
            = protocol::CheckHandBuiltFrame(platform::Utf8ToUtf16(hex), [&] { return keyResult; });
        if (!frame.refusal.empty())
            return {std::nullopt, "--send: " + platform::Utf16ToUtf8(frame.refusal)};
        if (!frame.notice.empty())
            plan.notes.push_back("--send: " + platform::Utf16ToUtf8(frame.notice));
        t.handBuilt.push_back(std::move(frame.bytes));
    }

    if (o.heartbeat)
        t.heartbeatEvery = session::Seconds(*o.heartbeat);
    if (o.positionEvery)
        t.positionEvery = session::Seconds(*o.positionEvery);
    t.frameLimit = o.count ? static_cast<std::size_t>(*o.count) : 0;
    t.replyTimeout = session::Seconds(o.replyTimeout);
    t.connectTimeout = session::Seconds(o.connectTimeout);
    t.reconnect
        = {o.reconnect, session::Seconds(o.reconnectDelay), session::Seconds(o.reconnectMax), 0.2};
    result.plan = std::move(plan);
    return result;
}

} // namespace cli
