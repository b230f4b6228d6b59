#pragma once
// The QSL card PDF: one card per contact, either on pages of the card's own size or four to
// a landscape A4 sheet with dashed cut lines.

#include "core/qsl_card.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <vector>

namespace ludrano::pdf {

struct Avanzamento;

struct CardPdf {
    std::vector<card::Elemento> elementi;
    std::optional<QString> bg_image_path;
    QString stazione;
    bool quattro_per_foglio = false;
};

// The background as printed: nothing when the path is unset, missing or no picture;
// pictures far larger than the card needs at 300 dpi are reduced to that.
QImage sfondo_card(const std::optional<QString>& path);

// How far inside the card's edges a text that had to be moved in ends, in millimetres: the
// cut of a sheet of four cards then trims no letter, as on the labels.
inline constexpr double kMargineCard = 2.0;

// One element's text as a card prints it, in points from the card's top-left corner; each
// line break of the text starts a new line under the one before, every line aligned on the
// element's anchor. A text that lies kMargineCard or more inside every edge stays as placed.
// One nearer an edge, or past it, moves in to lie kMargineCard inside every edge; one wider
// than that room is set smaller down to the smallest size and then cut short with "…". A text
// that lay wholly on the card and kept its size and lines still counts as placed.
struct RigaCard {
    QString testo;
    QPointF base; // start of the baseline
};
struct TestoCard {
    QString testo; // the first line
    double corpo = 0;
    QPointF base; // start of the first line's baseline
    bool come_posto = true; // at its own size, on the card where it was put (or at most the margin in)
    std::vector<RigaCard> righe; // every line, the first included
};
TestoCard posa_testo_card(const card::Elemento& e, const QString& testo);
// The PDF face of an element ("Helvetica-Bold", ...), from its weight and slant.
QString faccia_card(const card::Elemento& e);
// The lines of a text: a line break of any kind (CR LF, CR, LF, line separator) ends one.
QStringList righe_card(const QString& testo);

// Writes one card per contact; the file is whole or absent. Returns, for each element in
// card order, on how many cards it was not printed as placed. Throws std::runtime_error, and
// GenerazioneAnnullata once `avanzamento` asks it to stop (looked at card by card, then page
// by page as the file is written), with no file written.
std::vector<int> scrivi_card(const QString& percorso, const CardPdf& card, const QsoList& qsos,
                             Avanzamento* avanzamento = nullptr);

} // namespace ludrano::pdf
