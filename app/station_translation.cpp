#include "app/station_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

namespace {
Q_LOGGING_CATEGORY(lcTranslation, "vela.app.translation")

const char kChineseTranslation[] = ":/translations/veladisplay_zh_CN.qm";
} // namespace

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

    // Qt's own texts (the standard buttons "Yes", "No", "Cancel" of the
    // station's questions, the file dialogs) come from Qt's translations,
    // installed with Qt; without them a box would ask in Chinese and answer
    // in English.
    auto *qtTranslator = new QTranslator(app);
    const QString qtFolder = QLibraryInfo::location(QLibraryInfo::TranslationsPath);
    if (qtTranslator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"),
                           QStringLiteral("_"), qtFolder)) {
        app->installTranslator(qtTranslator);
    } else {
        qCWarning(lcTranslation) << "Qt's own translation not found in" << qtFolder;
        delete qtTranslator;
    }
    return true;
}
