// Dialog-unit arithmetic from font metrics.
#include "platform/dialog/dialog_units.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

namespace platform {
namespace {

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

} // namespace

DialogBaseUnits BaseUnitsOfFont(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    return {(letters / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogRect &rect, DialogBaseUnits units)
{
    return QRect(MulDiv(rect.x, units.cx, 4), MulDiv(rect.y, units.cy, 8),
        MulDiv(rect.cx, units.cx, 4), MulDiv(rect.cy, units.cy, 8));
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
