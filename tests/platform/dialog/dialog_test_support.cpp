// Driving dialogs in tests: what both backends share.
#include "tests/platform/dialog/dialog_test_support.h"

namespace dialogtest {

// Joins each surrogate pair into one code point, then writes one to four bytes by its size. D83D
// DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written as F0 9F 98 80. A surrogate without its
// partner is not dropped but written as three bytes.
std::string Utf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The id must belong to a control of the dialog, as the result of the lookup is used unchecked.
std::u16string Text(platform::CDialogEx &dialog, int id)
{
    return dialog.GetDlgItem(id)->GetWindowText();
}

bool Enabled(platform::CDialogEx &dialog, int id)
{
    return dialog.GetDlgItem(id)->IsWindowEnabled() != platform::FALSE;
}

// The hook captures this and the one it replaces is kept, so nested recorders must end in reverse
// order.
MessageBoxRecorder::MessageBoxRecorder()
{
    m_previous = platform::SetMessageBoxHookForTest([this](const platform::ShownMessageBox &box) {
        // Recorded before the action runs, so an action that reads Texts() already finds this box.
        m_shown.push_back(box);
        if (m_action)
            m_action(box);
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    platform::SetMessageBoxHookForTest(std::move(m_previous));
}

void MessageBoxRecorder::OnShown(std::function<void(const platform::ShownMessageBox &)> action)
{
    m_action = std::move(action);
}

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const auto &box : m_shown)
        texts.push_back(Utf8(box.text));
    return texts;
}

// One flat list without borders between boxes: two boxes of two buttons each give four texts.
std::vector<std::string> MessageBoxRecorder::ButtonTexts() const
{
    std::vector<std::string> texts;
    for (const auto &box : m_shown) {
        for (const std::u16string &button : box.buttonTexts)
            texts.push_back(Utf8(button));
    }
    return texts;
}

} // namespace dialogtest
