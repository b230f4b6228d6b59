#pragma once
// What the next start of the program would show, read from the files as the start-up reads
// them, and a log's records in a form that compares independently of order.

#include "core/profili_file.h"
#include "core/qso.h"
#include "test_env.h"

#include <QStringList>

namespace ludrano::test {

// The file the start-up profile reopens, empty when it reopens none.
inline QString file_del_prossimo_avvio(const QString& profili_path)
{
    const FileProfili f = leggi_file_profili(profili_path);
    const auto nome = nome_profilo_predefinito(f.contenuto);
    if (!nome)
        return {};
    const json::Ordered& p = f.contenuto[nome->toStdString()];
    return flag_profilo(p, "pref_apri_ultimo_log", false) ? testo_profilo(p, "ultimo_log_path") : QString();
}

// The records as sorted texts of their non-blank fields (blank fields are never written).
inline QStringList come_testi(const QsoList& l)
{
    QStringList out;
    for (const QsoPtr& q : l) {
        QStringList c = campi(*q);
        c.removeIf([](const QString& s) { return s.endsWith(u'='); });
        out << c.join(u'|');
    }
    out.sort();
    return out;
}

} // namespace ludrano::test
