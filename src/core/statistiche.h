#pragma once
// Log statistics: contacts, countries, bands, modes, continents and confirmations of a
// list of records, computed afresh in one pass by every caller.

#include "core/qso.h"

#include <QSet>
#include <QString>
#include <QStringView>

#include <unordered_map>
#include <utility>
#include <vector>

namespace ludrano {

// A map from text key to value that keeps its keys in order of first insertion; lookups
// by QStringView need no string. Pies and Excel sections stable-sort it by value, so equal
// values stay in this order.
template <class V>
class MappaOrdinata {
public:
    using Voce = std::pair<QString, V>;

    int size() const { return static_cast<int>(m_voci.size()); }
    bool empty() const { return m_voci.empty(); }
    bool contains(QStringView chiave) const { return m_indice.find(chiave) != m_indice.end(); }
    // The value of a key, or nullptr.
    const V* find(QStringView chiave) const
    {
        const auto it = m_indice.find(chiave);
        return it == m_indice.end() ? nullptr : &m_voci[it->second].second;
    }
    // The value of a key, or `altrimenti`.
    V value(QStringView chiave, V altrimenti = V()) const
    {
        const V* v = find(chiave);
        return v ? *v : altrimenti;
    }
    // The position of a key, appending it with a default value on first sight.
    int posizione(const QString& chiave)
    {
        const auto [it, nuova] = m_indice.try_emplace(chiave, size());
        if (nuova)
            m_voci.emplace_back(chiave, V());
        return it->second;
    }
    V& operator[](const QString& chiave) { return m_voci[posizione(chiave)].second; }
    V& valore_at(int i) { return m_voci[i].second; }

    const std::vector<Voce>& voci() const { return m_voci; }
    auto begin() const { return m_voci.begin(); }
    auto end() const { return m_voci.end(); }

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(QStringView s) const noexcept { return qHash(s); }
    };
    struct Uguale {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
    };
    std::vector<Voce> m_voci;
    std::unordered_map<QString, int, Hash, Uguale> m_indice;
};

using ConteggiOrdinati = MappaOrdinata<int>;

// What one country key gathers.
struct DettaglioPaese {
    int qso = 0;
    QSet<QString> bande; // non-empty band keys, no order
    QSet<QString> modi;  // non-empty mode keys, no order
    int lotw = 0;
    int eqsl = 0;
    QString continente; // of the country's last record in list order
    bool operator==(const DettaglioPaese&) const = default;
};

// Keys are field values trimmed and upper-cased; empty keys count nowhere but in totale
// and the continents. dxcc counts distinct country names, not entity codes.
struct StatisticheLog {
    int totale = 0;
    int dxcc = 0;
    MappaOrdinata<DettaglioPaese> dxcc_dettaglio;
    int bande = 0;
    int modi_distinti = 0;
    ConteggiOrdinati ripartizione_modi;
    ConteggiOrdinati ripartizione_continenti; // EU NA SA AS AF OC AN or "Altri"; every record once
    ConteggiOrdinati ripartizione_bande;
    int lotw_confermati = 0; // status Y or V, or no status and a real date
    int eqsl_confermati = 0; // status Y, or no status and a real date
};

// The statistics of a list of records; a missing field (or a null record) reads as empty.
// The confirmation rule of LoTW (anche_v) and eQSL on a trimmed status and date: a status
// of Y (or V for LoTW), or no status and a date other than 00000000.
bool conferma_qsl(QStringView stato, QStringView data, bool anche_v);

StatisticheLog calcola_statistiche(const QsoList& qsos);

} // namespace ludrano
