#include "apps/invocation/key_sources.h"

#include <fstream>
#include <sstream>

#include "apps/invocation/command_line.h"
#include "apps/invocation/utf8_text.h"

namespace invocation {

KeyTextChoice KeyTextFromUtf8(const std::string &key, const std::string &sourceName)
{
    KeyTextChoice choice;
    const protocol::KeyTextResult derived = protocol::DeriveKeyText(Utf8ToUtf16(key));
    if (!derived.refusal.empty()) {
        // The window's own text (too long, or a character the encoding cannot hold): it tells
        // the rule, not the key.
        choice.error = sourceName + ": " + Utf16ToUtf8(derived.refusal);
        return choice;
    }
    choice.keyText = derived.keyText;
    return choice;
}

KeyTextChoice ChooseKeyText(const KeyChoice &choice)
{
    if (choice.key)
        return KeyTextFromUtf8(*choice.key, "--key");
    if (choice.keyFile) {
        std::ifstream in(PathFromUtf8(*choice.keyFile), std::ios::binary);
        if (!in)
            return {std::nullopt, "--key-file: cannot read " + *choice.keyFile};
        std::string line;
        std::getline(in, line);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return KeyTextFromUtf8(line, *choice.keyFile);
    }
    if (choice.environment)
        return KeyTextFromUtf8(*choice.environment, kKeyEnvironmentVariable);
    return {};
}

} // namespace invocation
