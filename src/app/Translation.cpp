/*
 * Turns Qt's own texts and formats Polish with one environment variable and one translator.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace rasto {

void UsePolishLocale() {
    qputenv("LC_ALL", "pl_PL.UTF-8");
}

QTranslator* InstallQtTranslation(QCoreApplication& app) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_pl"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Already a child of app, it would otherwise stay there unused until app goes.
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

} // namespace rasto
