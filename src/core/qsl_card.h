#pragma once
// The QSL card layout: its elements (fields of the contact and fixed texts placed on a
// 140 x 90 mm card), the text each prints for a contact, and the template file.

#include "core/json_file.h"
#include "core/qso.h"

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace ludrano::card {

inline constexpr double CARD_W = 140.0;
inline constexpr double CARD_H = 90.0;
// The sizes an element's text takes, in points: the properties panel keeps what is typed
// within them, and a template read from its file is brought within them too.
inline constexpr int CORPO_MIN = 6;
inline constexpr int CORPO_MAX = 48;
// The key of a fixed text.
inline constexpr char16_t STATICO[] = u"__static__";

// What the operator can add, in button order: (key, label).
const std::vector<std::pair<QString, QString>>& CAMPI();
// The label of a key, or nothing for a key outside the table.
std::optional<QString> etichetta_campo(const QString& campo);

// A card element: a JSON object whose known keys are campo, x_mm, y_mm, font_size, bold,
// italic, color, align, testo_statico; keys read from a template that are not known are
// kept in their place.
using Elemento = json::Ordered;
// A new element of that key, the n-th on the card (n counted from 0).
Elemento nuovo_elemento(const QString& campo, int n);

QString campo(const Elemento& e);
double numero(const Elemento& e, const char* chiave, double riserva);
bool flag(const Elemento& e, const char* chiave);
QString testo(const Elemento& e, const char* chiave, const QString& riserva = {});

// The text a field prints for one contact; `stazione` is the station callsign.
QString valore_campo(const QString& campo, const Qso& qso, const QString& stazione);

struct Template {
    std::optional<QString> bg_image_path;
    std::vector<Elemento> elementi;
};

// Writes the template whole (bg_image_path, then elementi; keys beginning with "_" left
// out). Throws std::runtime_error.
void salva_template(const QString& path, const Template& t);

struct LetturaTemplate {
    enum class Stato {
        Assente,     // no file: nothing to do
        Illeggibile, // not readable or not JSON: the card stays as it is
        Parziale,    // an element was malformed: `t` holds the background and the elements before it
        Completa,
    };
    Stato stato = Stato::Assente;
    Template t;
    QString errore;
};
LetturaTemplate carica_template(const QString& path);

} // namespace ludrano::card
