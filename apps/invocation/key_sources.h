// Where the pre-shared key of a headless tool comes from: --key on the command line, --key-file,
// or the BRELVANE_KEY environment variable, so a script need not put the secret in its arguments.
// The key itself never appears in any text this returns.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "protocol/key_text.h"

namespace invocation {

inline constexpr const char *kKeyEnvironmentVariable = "BRELVANE_KEY";

// A key is at most 99 bytes: a bigger file is some other file given by mistake.
inline constexpr std::size_t kMostKeyFileBytes = std::size_t {64} << 10;

struct KeyChoice
{
    std::optional<std::string> key; // --key, as given
    std::optional<std::string> keyFile; // --key-file path
    std::optional<std::string> environment; // BRELVANE_KEY's value (EnvironmentUtf8)
};

struct KeyTextChoice
{
    std::optional<protocol::KeyText> keyText; // none when no source gave a key
    std::string error; // names the source, never the key
};

// --key wins over --key-file, which wins over the environment. A key file's first line is the
// key (its line ending and a UTF-8 byte order mark dropped); a file that is a folder, holds more
// than kMostKeyFileBytes or has nothing on its first line is refused. The key goes through the
// window's own derivation, so a key the window refuses is refused here too.
KeyTextChoice ChooseKeyText(const KeyChoice &choice);

// UTF-8 key text to the key text used in checks; error when the window would refuse it.
KeyTextChoice KeyTextFromUtf8(const std::string &key, const std::string &sourceName);

} // namespace invocation
