#pragma once
// The QSL card PDF: one card per contact, either on pages of the card's own size or four to
// a landscape A4 sheet with dashed cut lines.

#include "core/qsl_card.h"

#include <QImage>
#include <QString>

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

// Writes one card per contact; the file is whole or absent. Throws std::runtime_error.
void scrivi_card(const QString& percorso, const CardPdf& card, const QsoList& qsos);

} // namespace ludrano::pdf
