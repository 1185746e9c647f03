// Dialog fonts and their base units from Qt's font metrics.
#include "platform/dialog/qt/dialog_font.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

namespace platform {

DialogBaseUnits BaseUnitsOfFont(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QFont DialogFont(std::u16string_view fontName, int pointSize)
{
    const QString family
        = QString::fromUtf16(fontName.data(), static_cast<qsizetype>(fontName.size()));
    QFont font = QApplication::font();
    if (QFontDatabase::families().contains(family))
        font.setFamily(family);
    font.setPointSize(pointSize);
    return font;
}

} // namespace platform
