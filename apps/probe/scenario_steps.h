// The steps scenarios share: a frame sent and its answer judged, what a server did after a frame
// it may treat as it likes, and the login most scenarios start with.
#pragma once

#include <optional>
#include <string>

#include "apps/probe/scenario.h"

namespace probe {

// "no reply within 5.0 s", or "no reply, closed by the server" when the server ended the
// connection first.
std::string NoReply(const Link &link, Duration wait);

// Sends frame and waits for its reply: none when it came with a right check, otherwise what went
// wrong ("heartbeat: no reply within 5 s, closed by the server").
std::optional<std::string> ExpectAnswer(
    Link &link, const Bytes &frame, const char *what, Duration wait);

// What the server did within wait after the frames sent so far: a reply (and its check), silence
// or a close. Raw bytes sent are owed nothing, so only replies past `repliesBefore` count.
std::string Aftermath(Link &link, std::size_t repliesBefore, Duration wait);

// A fresh connection with the scenarios' terminal logged in and answered; null with the failure
// in why ("login: ...") otherwise.
std::unique_ptr<Link> OpenLoggedIn(ScenarioContext &context, std::string &why);
std::unique_ptr<Link> OpenLoggedIn(ScenarioContext &context, std::int64_t imei, std::string &why);

} // namespace probe
