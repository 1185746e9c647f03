// The tools' outputs: a file asked for is checked before a run starts, so an hour's run is not
// lost to a mistyped folder at its end; every write is checked, so a full disk or a closed pipe
// ends in exit status 1 with a message, never in a silent 0.
#pragma once

#include <string>
#include <string_view>

namespace invocation {

// Empty when a file can be written at path (UTF-8); otherwise "cannot write PATH: why". An
// existing file is left as it is; one made by the check is removed again.
std::string OutputPathRefusal(const std::string &path);

// Writes text to the file at path, replacing it. Empty, or "cannot write PATH: why".
std::string WriteTextFile(const std::string &path, std::string_view text);

// Flushes stdout. Empty when everything written to it so far got out, otherwise
// "cannot write to stdout".
std::string FlushStandardOutput();

} // namespace invocation
