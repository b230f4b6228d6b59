#include "gui/traduzioni_qt.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <memory>

namespace ludrano {

bool carica_traduzioni_qt(const QString& lingua)
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    static QTranslator* installato = nullptr;
    if (installato) {
        QCoreApplication::removeTranslator(installato);
        delete installato;
        installato = nullptr;
    }
    if (lingua.compare(u"IT", Qt::CaseInsensitive) != 0)
        return true; // Qt's own texts are English
    auto t = std::make_unique<QTranslator>();
    // "qt" gathers the catalogues of the modules (qtbase and the others) for the language.
    if (!t->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qt"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installato = t.release();
    QCoreApplication::installTranslator(installato);
    return true;
}

} // namespace ludrano
