// A list of terminals' own keys: one "imei,key" line each (the key is everything after the first
// comma, and may be empty), blank lines and lines starting with '#' skipped, a UTF-8 byte order
// mark dropped. A list without a single key is refused, and so is a file that is a folder or larger
// than the platform's bound for text files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "protocol/key_text.h"

namespace invocation {

struct KeysFileResult
{
    std::unordered_map<std::int64_t, protocol::KeyText> keys; // by IMEI
    std::string error; // names the file and line; never shows a key
};

KeysFileResult ReadKeysText(std::string_view content, std::string_view name);
KeysFileResult ReadKeysFile(const std::string &path);

} // namespace invocation
