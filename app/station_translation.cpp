#include "app/station_translation.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {
Q_LOGGING_CATEGORY(lcTranslation, "vela.app.translation")

const char kChineseTranslation[] = ":/translations/veladisplay_zh_CN.qm";
}

// The compiled translations live in a resource of this static library: the
// linker keeps it only when something names it.
static void registerTranslationResource()
{
    Q_INIT_RESOURCE(veladisplay_translations);
}

bool installStationTranslation(QCoreApplication *app, const QLocale &locale)
{
    if (locale.language() != QLocale::Chinese)
        return false;
    registerTranslationResource();
    auto *translator = new QTranslator(app);
    if (!translator->load(QString::fromLatin1(kChineseTranslation))) {
        qCWarning(lcTranslation) << "translation could not be loaded:" << kChineseTranslation;
        delete translator;
        return false;
    }
    app->installTranslator(translator);
    qCDebug(lcTranslation) << "translation installed for" << locale.name();
    return true;
}
