// DLGTEMPLATEEX and DLGITEMTEMPLATEEX, written word by word.
#include "platform/dialog/win32/dialog_template_ex.h"

namespace platform {
namespace {

// Windows' predefined control classes, by ordinal.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;

constexpr DWORD kChild = 0x40000000; // WS_CHILD
constexpr int kFontWeightNormal = 400;
constexpr std::uint8_t kDefaultCharset = 1;

class Writer
{
public:
    void Word(std::uint16_t value) { m_words.push_back(value); }
    void Dword(DWORD value)
    {
        Word(static_cast<std::uint16_t>(value & 0xFFFF));
        Word(static_cast<std::uint16_t>(value >> 16));
    }
    void Short(int value) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(value))); }
    void Text(std::u16string_view text)
    {
        for (const char16_t c : text)
            Word(static_cast<std::uint16_t>(c));
        Word(0);
    }
    void Ordinal(std::uint16_t value)
    {
        Word(0xFFFF);
        Word(value);
    }
    void AlignToDword()
    {
        if (m_words.size() % 2 != 0)
            Word(0);
    }
    std::vector<std::uint16_t> Take() { return std::move(m_words); }

private:
    std::vector<std::uint16_t> m_words;
};

std::uint16_t ClassOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
        return kButtonClass;
    case ControlKind::Edit:
        return kEditClass;
    case ControlKind::Label:
    case ControlKind::Icon:
        break;
    }
    return kStaticClass;
}

void WriteControl(Writer &out, const ControlTemplate &control)
{
    out.AlignToDword();
    out.Dword(0); // help id
    out.Dword(0); // extended style
    out.Dword(control.style | kChild | WS_VISIBLE);
    out.Short(control.rect.x);
    out.Short(control.rect.y);
    out.Short(control.rect.cx);
    out.Short(control.rect.cy);
    out.Dword(static_cast<DWORD>(control.id));
    out.Ordinal(ClassOf(control.kind));
    if (control.kind == ControlKind::Icon)
        out.Ordinal(static_cast<std::uint16_t>(control.iconId));
    else
        out.Text(control.text);
    out.Word(0); // no creation data
}

} // namespace

std::vector<std::uint16_t> BuildDialogTemplateEx(const DialogTemplate &dialogTemplate)
{
    Writer out;
    out.Word(1); // version
    out.Word(0xFFFF); // the extended template's signature
    out.Dword(0); // help id
    out.Dword(dialogTemplate.exStyle);
    out.Dword(dialogTemplate.style | kAddedDialogStyles);
    out.Word(static_cast<std::uint16_t>(dialogTemplate.controls.size()));
    out.Short(0);
    out.Short(0);
    out.Short(dialogTemplate.cx);
    out.Short(dialogTemplate.cy);
    out.Word(0); // no menu
    out.Word(0); // the dialog class
    out.Text(dialogTemplate.caption);
    if (dialogTemplate.style & DS_SETFONT) {
        out.Word(static_cast<std::uint16_t>(dialogTemplate.fontPointSize));
        out.Word(kFontWeightNormal);
        out.Word(kDefaultCharset << 8); // not italic; the charset is the high byte
        out.Text(dialogTemplate.fontName);
    }
    for (const ControlTemplate &control : dialogTemplate.controls)
        WriteControl(out, control);
    return out.Take();
}

} // namespace platform
