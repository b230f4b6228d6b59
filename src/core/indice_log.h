#pragma once
// What the search box and the grid refresh need of the loaded log, kept between key
// presses: per record its search text already case-folded, and the keys behind the status
// bar counts, the optional columns and the sidebar lists. Reading 100,000 records scattered
// in memory costs more than everything else a key release does, so the index is read
// instead, and a record only when it is new or changed.

#include "core/griglia.h"
#include "core/qso.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

namespace ludrano {

class IndiceLog {
public:
    // Brings the index in line with `log`. Cheap when nothing changed; when records were
    // added, removed, replaced or edited since the last call, only those are read again.
    // A raised `fermo` (a worker's) stops it: false, and the index is left empty.
    bool aggiorna(const QsoList& log, const std::atomic<bool>* fermo = nullptr);
    // An index made of copies of these records (on a worker) is made to stand for them, which
    // now hold what the copies held, with the same stamps. When they do not, it is left empty,
    // to be built again by the next aggiorna().
    void adotta(const QsoList& log);

    // The same records as cerca_qso(log, testo); `log` is the one of the last aggiorna()
    // (another log is searched record by record).
    QsoList cerca(const QsoList& log, const QString& testo) const;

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
    // Slots of the trimmed upper-case keys of one field, kept from one refresh to the next
    // so that a record read once keeps its slots; a slot no record uses any more stays.
    class Chiavi {
    public:
        int slot(QStringView grezzo);
        int quante() const { return static_cast<int>(m_chiavi.size()); }
        // The keys of the slots with a count above zero, in text order.
        QStringList ordinate(const std::vector<int>& conta) const;
        // Forgets the raw texts, which are views into the records of this refresh.
        void fine_giro() { m_grezzi.clear(); }

    private:
        QHash<QStringView, int> m_grezzi;
        QHash<QString, int> m_chiavi;
        QStringList m_per_slot;
    };

    bool valido(const QsoList& log) const;
    bool ricostruisci(const QsoList& log, bool da_capo, const std::atomic<bool>* fermo);
    void svuota();
    // The index of `log`, which is the indexed log with a few records more: da[i] is the old
    // place of record i, -1 for a new one.
    void inserisci_nuovi(const QsoList& log, const std::vector<qsizetype>& da);
    // Reads record q into place i of the per-record tables (all but the text offsets), its
    // search text appended to `testo`; true when it needs Qt's own comparison.
    bool leggi_record(qsizetype i, const Qso& q, std::vector<char16_t>& testo, std::vector<FieldId>& pieni);
    // What the log as a whole holds, from the per-record tables.
    void riassumi();
    int insieme(const std::vector<FieldId>& campi);

    // The indexed records by address, not by reference: a share of the caller's list would
    // make each insert into it copy the whole list. An address alone can be taken again by
    // another record; with its stamp (which names one content) it cannot mislead.
    std::vector<const Qso*> m_record;
    std::vector<std::uint64_t> m_versioni;
    // The search fields of record i, case-folded one code unit at a time and joined by a
    // NUL: m_testo[m_inizio[i] .. m_inizio[i + 1]).
    std::vector<char16_t> m_testo;
    std::vector<std::uint32_t> m_inizio;
    std::vector<std::uint32_t> m_lenti; // records with surrogate pairs: Qt's own comparison
    std::vector<std::uint8_t> m_lento;  // the same, by record
    // Slots of the trimmed upper-case keys by record, -1: empty.
    std::vector<std::int32_t> m_paese, m_banda, m_modo, m_satellite;
    std::vector<std::uint8_t> m_opzionali; // one bit per optional column filled
    std::vector<std::int32_t> m_insieme;   // the set of fields the record fills, in m_insiemi
    Chiavi m_paesi, m_bande, m_modi, m_satelliti;
    std::vector<std::vector<FieldId>> m_insiemi;
    QHash<QByteArray, int> m_id_insiemi;
    int m_num_paesi = 0, m_num_bande = 0;
    QSet<QString> m_campi;
    griglia::ListeSidebar m_liste; // with empty "all" texts
};

} // namespace ludrano
