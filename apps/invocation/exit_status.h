// The exit statuses the headless tools share, so a script can branch on them the same way for
// each tool. A tool may give 1 and 3 a further meaning of its own (brelvane-cli's 1 also means a
// reply was missing under --expect-replies); it documents it in its --help.
#pragma once

namespace invocation {

inline constexpr int kExitOk = 0;
// Output could not be written: stdout (a full disk, a closed pipe) or a file asked for.
inline constexpr int kExitWriteFailed = 1;
// Bad options or input, with a message naming the option; nothing was sent.
inline constexpr int kExitBadInput = 2;
// The server could not be reached: no connection was ever made.
inline constexpr int kExitUnreachable = 3;
// A second SIGINT or SIGTERM ended the run at once, after its summary: 128 + SIGINT, as a shell
// reports a program that Ctrl+C ended.
inline constexpr int kExitForced = 130;

} // namespace invocation
