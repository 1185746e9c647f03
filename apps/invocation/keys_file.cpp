#include "apps/invocation/keys_file.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "apps/invocation/command_line.h"
#include "apps/invocation/key_sources.h"

namespace invocation {

KeysFileResult ReadKeysText(std::string_view content, std::string_view name)
{
    KeysFileResult result;
    std::size_t lineNumber = 0;
    while (!content.empty()) {
        const std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content.remove_prefix(end == std::string_view::npos ? content.size() : end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;

        const std::string where = std::string(name) + ":" + std::to_string(lineNumber);
        const std::size_t comma = line.find(',');
        std::int64_t imei = 0;
        const std::string_view imeiText = line.substr(0, comma);
        const auto [ptr, ec]
            = std::from_chars(imeiText.data(), imeiText.data() + imeiText.size(), imei);
        if (comma == std::string_view::npos || ec != std::errc {}
            || ptr != imeiText.data() + imeiText.size() || imei <= 0) {
            result.error = where + ": expected \"imei,key\" with a positive decimal IMEI";
            return result;
        }
        const KeyTextChoice key = KeyTextFromUtf8(std::string(line.substr(comma + 1)), where);
        if (!key.error.empty()) {
            result.error = key.error;
            return result;
        }
        if (!result.keys.emplace(imei, *key.keyText).second) {
            result.error = where + ": IMEI " + std::to_string(imei) + " is listed twice";
            return result;
        }
    }
    return result;
}

KeysFileResult ReadKeysFile(const std::string &path)
{
    std::ifstream in(PathFromUtf8(path), std::ios::binary);
    if (!in)
        return {{}, "cannot read " + path};
    const std::string content {
        std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ReadKeysText(content, path);
}

} // namespace invocation
