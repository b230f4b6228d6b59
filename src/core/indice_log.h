#pragma once
// What the search box and the grid refresh need of the loaded log, kept between key
// presses: per record its search text already case-folded, and the keys behind the status
// bar counts, the optional columns and the sidebar lists. Reading 100,000 records scattered
// in memory costs more than everything else a key release does, so the index is read
// instead and the records only when one of them changed.

#include "core/griglia.h"
#include "core/qso.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ludrano {

class IndiceLog {
public:
    // Brings the index in line with `log`. Cheap when nothing changed; when a record was
    // added, removed, replaced or edited since the last call the log is read again.
    void aggiorna(const QsoList& log);

    // The same records as cerca_qso(log, testo) over the log of the last aggiorna().
    QsoList cerca(const QString& testo) const;

    // The names of the fields some record fills with more than blanks.
    const QSet<QString>& campi_presenti() const { return m_campi; }

    // griglia::liste_sidebar of the log, with these "all" texts.
    griglia::ListeSidebar liste_sidebar(const QString& tutte, const QString& tutti) const;

    // What the status bar and the optional columns need of a part of the log.
    struct Conteggi {
        int dxcc = 0;  // distinct countries, trimmed and upper-cased, as the statistics count them
        int bande = 0; // distinct bands, likewise
        QSet<QString> opzionali; // the optional columns some record of the part fills
    };
    // Nothing when `parte` is not made of the log's records in log order (the filters and
    // the search keep that order); the caller then reads the records itself.
    std::optional<Conteggi> conteggi(const QsoList& parte) const;

private:
    void ricostruisci(const QsoList& log);
    bool valido(const QsoList& log) const;

    QsoList m_log;
    std::vector<std::uint64_t> m_versioni;
    // The search fields of record i, case-folded one code unit at a time and joined by a
    // NUL: m_testo[m_inizio[i] .. m_inizio[i + 1]).
    std::vector<char16_t> m_testo;
    std::vector<std::uint32_t> m_inizio;
    std::vector<std::uint32_t> m_lenti; // records with surrogate pairs: Qt's own comparison
    std::vector<std::int32_t> m_paese, m_banda; // slots of the trimmed upper-case keys, -1: empty
    std::vector<std::uint8_t> m_opzionali;      // one bit per optional column filled
    int m_num_paesi = 0, m_num_bande = 0;
    QSet<QString> m_campi;
    griglia::ListeSidebar m_liste; // with empty "all" texts
};

} // namespace ludrano
