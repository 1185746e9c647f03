#include "apps/invocation/key_sources.h"

#include "platform/runtime/text_file.h"
#include "platform/runtime/utf8_text.h"

namespace invocation {

namespace {

// The key of a key file: its first line, without the byte order mark Notepad writes (as part of
// the key it would make every check wrong without a word). A file with nothing on its first line
// is refused: a folder, an emptied file or a blank first line would otherwise be the empty key,
// and every reply would read as wrongly signed.
KeyTextChoice KeyFromFile(const std::string &path)
{
    const std::string source = "--key-file: " + path;
    const platform::TextFileResult file = platform::ReadTextFile(path, kMostKeyFileBytes);
    if (!file.error.empty())
        return {std::nullopt, source + ": " + file.error};
    const std::vector<std::string_view> lines
        = platform::SplitLines(platform::WithoutByteOrderMark(file.content));
    if (lines.empty() || lines.front().empty())
        return {
            std::nullopt, source + ": no key on its first line (for the empty key, give --key '')"};
    return KeyTextFromUtf8(std::string(lines.front()), source);
}

} // namespace

KeyTextChoice KeyTextFromUtf8(const std::string &key, const std::string &sourceName)
{
    KeyTextChoice choice;
    const protocol::KeyTextResult derived = protocol::DeriveKeyText(platform::Utf8ToUtf16(key));
    if (!derived.refusal.empty()) {
        // The window's own text (too long, or a character the encoding cannot hold): it tells
        // the rule, not the key.
        choice.error = sourceName + ": " + platform::Utf16ToUtf8(derived.refusal);
        return choice;
    }
    choice.keyText = derived.keyText;
    return choice;
}

KeyTextChoice ChooseKeyText(const KeyChoice &choice)
{
    if (choice.key)
        return KeyTextFromUtf8(*choice.key, "--key");
    if (choice.keyFile)
        return KeyFromFile(*choice.keyFile);
    if (choice.environment)
        return KeyTextFromUtf8(*choice.environment, kKeyEnvironmentVariable);
    return {};
}

} // namespace invocation
