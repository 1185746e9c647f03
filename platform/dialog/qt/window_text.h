// Window text as the dialog code sees it: UTF-16 with "\r\n" line breaks. Qt's text widgets break
// lines with a single character, so multi-line boxes translate at their edge and a text written
// into a box reads back exactly as written.
#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace platform {

QString ToQString(std::u16string_view text);
std::u16string FromQString(const QString &text);

// "\r\n" becomes one line break for a Qt text document; everything else passes as it is.
QString ToDocumentText(std::u16string_view windowText);

// A Qt text document's raw text as window text: every line break (paragraph separator,
// Shift+Enter's line separator, "\n") becomes "\r\n".
std::u16string FromDocumentText(const QString &documentText);

} // namespace platform
