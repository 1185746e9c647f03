// Line-break translation between window text and Qt text documents.
#include "platform/dialog/qt/window_text.h"

namespace platform {

QString ToQString(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string FromQString(const QString &text)
{
    return std::u16string(
        reinterpret_cast<const char16_t *>(text.utf16()), static_cast<std::size_t>(text.size()));
}

QString ToDocumentText(std::u16string_view windowText)
{
    QString out;
    out.reserve(static_cast<qsizetype>(windowText.size()));
    for (std::size_t i = 0; i < windowText.size(); ++i) {
        if (windowText[i] == u'\r' && i + 1 < windowText.size() && windowText[i + 1] == u'\n') {
            out.append(QChar(u'\n'));
            ++i;
        } else {
            out.append(QChar(windowText[i]));
        }
    }
    return out;
}

std::u16string FromDocumentText(const QString &documentText)
{
    std::u16string out;
    out.reserve(static_cast<std::size_t>(documentText.size()) + 64);
    for (const QChar c : documentText) {
        // Shift+Enter puts a line separator into the box; a multi-line box on the system this
        // tool follows breaks every line with "\r\n", whatever key made it.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            out += u"\r\n";
        else
            out += static_cast<char16_t>(c.unicode());
    }
    return out;
}

} // namespace platform
