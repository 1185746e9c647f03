// Icons from the resources compiled into the program (painted at build time by paint_app_icon).
#include "res/icons.h"

#include "res/resource.h"

namespace res {

QIcon LoadIcon(int id)
{
    if (id != IDI_APP_ICON)
        return {};
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/brelvane/app_icon_%1.png").arg(size), QSize(size, size));
    return icon;
}

} // namespace res
