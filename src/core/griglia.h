#pragma once
// What the main grid shows of a record: its columns, cell texts, row tags and sort keys.
// Free of widgets so every rule can be checked on its own.

#include "core/qso.h"

#include <nlohmann/json.hpp>

#include <QColor>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>

namespace ludrano::griglia {

enum class Allinea { Centro, Sinistra };

struct Colonna {
    const char* id;
    const char* titolo;
    int larghezza;
    Allinea allinea;
};

inline constexpr int kNumColonne = 18;
// `_COLONNE_DEF`: the grid's columns in their order.
extern const std::array<Colonna, kNumColonne> COLONNE_DEF;
// `_COLONNE_HIDDEN_DEFAULT`
QSet<QString> colonne_nascoste_default();
// Index of a column id, or -1.
int indice_colonna(QStringView id);
// The optional columns: shown only while some shown record has the field.
bool is_opzionale(QStringView id);
// Width of an optional column when present (contest is wider than in the table).
int larghezza_opzionale(QStringView id);

bool lotw_confermato(const Qso& q);
bool eqsl_confermato(const Qso& q);

// "MODE (SUBMODE)" or the mode alone.
QString modo_visualizzato(const Qso& q);
// The mode that colours the row.
QString modo_colore(const Qso& q);

// Cell text of column `col` for the record at 0-based position `pos`.
QString testo_cella(const Qso& q, int col, int pos, bool in_coda);

enum class Tag { Even, Odd, Ft8, Ft4, Cw, SatRow, Eme };
Tag tag_riga(const Qso& q, int pos, bool colora_righe);
inline Tag tag_posizione(int pos) { return pos % 2 == 0 ? Tag::Even : Tag::Odd; }

struct ColoriTag {
    QColor sfondo, testo; // an invalid text colour keeps the grid's own
};
ColoriTag colori_tag(Tag t, bool scuro);

struct Palette {
    QColor sfondo, testo, intestazione, testo_intestazione, intestazione_attiva;
};
Palette palette_griglia(bool scuro);

// The text a heading sort orders a cell by: the cell text, except the date and time
// columns, which order by the stored qso_date / time_on (dd/mm/yyyy would order by day).
QString testo_ordinamento(const Qso& q, int col, int pos, bool in_coda);

// The heading sort: `ids` are the row ids in screen order, `testi` their sort texts.
// Returns the ids in the new order (stable). All-numeric columns order by value, others by
// lower-case text; a column mixing both orders by (text, id text) as plain text. The date
// and time columns (per_testo) always order by plain text.
QList<int> ordina_righe(const QList<int>& ids, const QStringList& testi, bool discendente, bool per_testo = false);

// Column layout of a station profile (its colonne_ordine / colonne_nascoste keys), with
// the defaults when absent or malformed; a null profile gives the defaults.
struct Layout {
    QStringList ordine;
    QSet<QString> nascoste;
};
Layout layout_colonne(const nlohmann::ordered_json* profilo);
// The columns the grid shows, in layout order: an optional column exactly when some shown
// record fills it (`presenti`), any other unless the layout hides it.
QStringList colonne_mostrate(const Layout& l, const QSet<QString>& presenti);

// Status-bar texts.
struct TestiStato {
    QString qso, dxcc, bande, filtro;
};
TestiStato testi_stato(qsizetype visibili, qsizetype totali, int dxcc, int bande);
// The sidebar count label: empty, or "▶ n / tot QSO visibili".
QString etichetta_visibili(qsizetype visibili, qsizetype totali);

// The sidebar's option lists, in one pass over the log: the "all" text, then the distinct
// bands and modes in text order; the satellites: "all", the fixed list, then the other
// names of satellite contacts in text order.
struct ListeSidebar {
    QStringList bande, modi, satelliti;
};
ListeSidebar liste_sidebar(const QsoList& log, const QString& tutte, const QString& tutti);
// The fixed satellites of the sidebar filter.
const QStringList& satelliti_fissi();

} // namespace ludrano::griglia
