/*
 * Turns a list of keys into a map from IMEI to derived key text, stopping at the first line it
 * refuses. ReadKeysFile loads the file and passes its content to ReadKeysText, with the path as
 * the name errors start with. After a refusal keys can still hold the lines before it, so error
 * has to be checked first.
 */
#include "apps/invocation/keys_file.h"

#include <charconv>

#include "apps/invocation/key_sources.h"
#include "platform/runtime/text_file.h"

namespace invocation {

KeysFileResult ReadKeysText(std::string_view content, std::string_view name)
{
    KeysFileResult result;
    std::size_t lineNumber = 0;
    for (const std::string_view line :
        platform::SplitLines(platform::WithoutByteOrderMark(content))) {
        ++lineNumber;
        // Leading blanks count only for the skip: "  # note" is passed over, but " 12,k" is
        // refused because from_chars takes no space.
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == '#')
            continue;

        const std::string where = std::string(name) + ":" + std::to_string(lineNumber);
        const std::size_t comma = line.find(',');
        std::int64_t imei = 0;
        // Without a comma this is the whole line, and the npos test below returns before comma + 1
        // could wrap to 0.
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
        // "007,a" and "7,b" are both IMEI 7, so the second is a duplicate.
        if (!result.keys.emplace(imei, *key.keyText).second) {
            result.error = where + ": IMEI " + std::to_string(imei) + " is listed twice";
            return result;
        }
    }
    // An emptied file or a folder would leave every terminal on the default key without a word.
    if (result.keys.empty())
        result.error = std::string(name) + ": no \"imei,key\" line";
    return result;
}

KeysFileResult ReadKeysFile(const std::string &path)
{
    const platform::TextFileResult file = platform::ReadTextFile(path);
    if (!file.error.empty())
        return {{}, path + ": " + file.error};
    return ReadKeysText(file.content, path);
}

} // namespace invocation
