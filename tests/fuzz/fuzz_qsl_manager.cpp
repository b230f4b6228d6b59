// The QSL-manager result page on any bytes (read as ISO-8859-1, as the client does): every
// row holds a manager callsign, a year of four digits and an info text without tags.

#include "net/qsl_manager.h"
#include "fuzz_comune.h"

#include <QRegularExpression>

using namespace ludrano;
using namespace ludrano::net;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dati, size_t n)
{
    static const QRegularExpression manager(QStringLiteral("^[A-Za-z0-9/]+$"));
    static const QRegularExpression anno(QStringLiteral("^[0-9]{4}$"));
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    const QString pagina = QString::fromLatin1(fuzz::byte(dati, n));
    for (const RigaManager& r : leggi_pagina_manager(pagina, QStringLiteral("QA9XYZ"))) {
        fuzz::verifica(manager.match(r.manager).hasMatch(), "a manager that is no callsign");
        fuzz::verifica(anno.match(r.anno).hasMatch(), "a year that is not four digits");
        fuzz::verifica(!r.info.contains(tag), "a tag left in the info");
        fuzz::verifica(r.info == r.info.trimmed(), "an info with blanks at its ends");
    }
    return 0;
}
