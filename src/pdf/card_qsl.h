#pragma once
// The QSL card PDF: one card per contact, either on pages of the card's own size or four to
// a landscape A4 sheet with dashed cut lines.

#include "core/qsl_card.h"

#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

namespace ludrano::pdf {

struct CardPdf {
    std::vector<card::Elemento> elementi;
    std::optional<QString> bg_image_path;
    QString stazione;
    bool quattro_per_foglio = false;
};

// The background as printed: nothing when the path is unset, missing or no picture;
// pictures far larger than the card needs at 300 dpi are reduced to that.
QImage sfondo_card(const std::optional<QString>& path);

// One element's text as a card prints it, in points from the card's top-left corner. The
// text stays whole on its card: one that runs past an edge moves in, one wider than the
// card is set smaller down to the smallest size and then cut short with "…".
struct TestoCard {
    QString testo;
    double corpo = 0;
    QPointF base; // start of the baseline
    bool come_posto = true; // at its own size and place
};
TestoCard posa_testo_card(const card::Elemento& e, const QString& testo);

// Writes one card per contact; the file is whole or absent. Returns, for each element in
// card order, on how many cards it was not printed as placed. Throws std::runtime_error.
std::vector<int> scrivi_card(const QString& percorso, const CardPdf& card, const QsoList& qsos);

} // namespace ludrano::pdf
