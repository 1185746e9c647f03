// Qt's translations over QTranslator.
#include "platform/dialog/framework_translations.h"

#include <memory>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace platform {

bool LoadFrameworkTranslations(std::string_view language)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (app == nullptr)
        return false;
    const QString name = QStringLiteral("qtbase_")
        + QString::fromLatin1(language.data(), static_cast<qsizetype>(language.size()));
    if (app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly) != nullptr)
        return true;
    // Owned by the application, so it lives as long as the texts it supplies.
    auto translator = std::make_unique<QTranslator>(app);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    translator->setObjectName(name);
    return QCoreApplication::installTranslator(translator.release());
}

} // namespace platform
