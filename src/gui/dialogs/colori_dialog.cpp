/*
 * Lets the user pick one colour per key and hands the whole map back on Save. `DialogoColori` does
 * all the work from a `Descrizione`, and the two classes at the end only supply keys, texts, size
 * and defaults. Choosing and restoring change `m_colori` and repaint the swatches through
 * `ridipingi`; `salva` alone copies the map to `risultato`.
 */
#include "gui/dialogs/colori_dialog.h"

#include "config.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ludrano {

// `m_colori` starts from `m_d.predefiniti` and not from `d`, which has been moved from by then;
// this relies on `m_d` being declared before `m_colori`. The given colours are then laid over the
// defaults: an unknown key or an unusable colour is skipped, so each default key keeps a colour.
DialogoColori::DialogoColori(QWidget* parent, Descrizione d, const MappaColori& correnti)
    : QDialog(parent), m_d(std::move(d)), m_colori(m_d.predefiniti)
{
    // Only this window's keys, each with a usable colour.
    for (const auto& [chiave, colore] : correnti)
        if (m_colori.contains(chiave) && colore_valido(colore))
            m_colori[chiave] = colore;

    setObjectName(QString::fromLatin1(m_d.nome_oggetto));
    setWindowTitle(T(m_d.titolo));
    setModal(true);
    setFixedSize(m_d.dimensione);
    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(T(m_d.titolo), this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:13pt;"));
    lay->addWidget(testa);

    auto* griglia = new QGridLayout;
    int r = 0;
    for (const auto& [chiave, etichetta] : m_d.righe) {
        const QString k = QString::fromLatin1(chiave);
        griglia->addWidget(new QLabel(T(etichetta), this), r, 0);
        auto* campione = new QPushButton(this);
        campione->setObjectName(QStringLiteral("colore_") + k);
        campione->setFixedSize(60, 28);
        connect(campione, &QPushButton::clicked, this, [this, k] { scegli_colore(k); });
        griglia->addWidget(campione, r++, 1);
        // Must come before `ridipingi`, which looks the swatch up in this map and would find none
        // to paint.
        m_campioni.insert(k, campione);
        ridipingi(k);
    }
    lay->addLayout(griglia);
    lay->addStretch(1);

    const bool scuro = tema_scuro();
    auto* bottoni = new QHBoxLayout;
    auto* salva = new QPushButton(T(m_d.salva), this);
    salva->setObjectName(QStringLiteral("salva"));
    salva->setStyleSheet(foglio_pulsante(scuro, uguale("#2B6CB0"), uguale("#2C5282"), uguale("white"), 10));
    auto* ripristina = new QPushButton(T(m_d.ripristina), this);
    ripristina->setObjectName(QStringLiteral("ripristina"));
    ripristina->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
    bottoni->addWidget(salva);
    bottoni->addWidget(ripristina);
    lay->addLayout(bottoni);
    connect(salva, &QPushButton::clicked, this, &DialogoColori::salva);
    connect(ripristina, &QPushButton::clicked, this, &DialogoColori::ripristina);
    solo_principale_predefinito(this, "salva");
}

// A key outside the map is ignored, so this cannot add new keys. The chooser opens on the key's
// current colour.
void DialogoColori::scegli_colore(const QString& chiave)
{
    const QString* attuale = m_colori.find(chiave);
    if (!attuale)
        return;
    const std::optional<QColor> c = prompts().choose_color(this, m_d.titolo_scelta, QColor(*attuale));
    // No value means the chooser was cancelled; an invalid colour is dropped in the same way.
    if (!c || !c->isValid())
        return;
    // Stored as upper-case #RRGGBB without alpha: red 43, green 108, blue 176 becomes #2B6CB0.
    m_colori[chiave] = c->name(QColor::HexRgb).toUpper();
    ridipingi(chiave);
}

// Replaces the whole map first, then repaints, since `ridipingi` takes its colour from `m_colori`.
void DialogoColori::ripristina()
{
    m_colori = m_d.predefiniti;
    for (const auto& [chiave, colore] : m_colori)
        ridipingi(chiave);
}

void DialogoColori::salva()
{
    // Filled before `accept`, so code reacting to the close already finds the result. It holds
    // every key, changed or not.
    risultato = m_colori;
    accept();
}

void DialogoColori::ridipingi(const QString& chiave)
{
    // `value` gives a null pointer for a key without a swatch, and such a key is passed over.
    if (QPushButton* b = m_campioni.value(chiave))
        b->setStyleSheet(QStringLiteral("QPushButton{background:%1;border:1px solid #4A5568;border-radius:3px;}")
                             .arg(m_colori.value(chiave)));
}

// The braces fill `Descrizione` by position, so their order must follow its fields. Each key in
// the rows also needs a default in the map given here: a key without one would have no colour to
// show and `scegli_colore` would ignore it.
ColoriDialog::ColoriDialog(QWidget* parent, const MappaColori& colori_correnti)
    : DialogoColori(parent,
                    {"colori_dialog",
                     "colori_titolo",
                     QSize(380, 320),
                     {{"primario", "colori_primario"},
                      {"secondario", "colori_secondario"},
                      {"riga_pari", "colori_riga_pari"}},
                     AspettoReport::colori_pdf_predefiniti(),
                     QStringLiteral("Scegli colore"),
                     "colori_salva",
                     "colori_ripristina"},
                    colori_correnti)
{
}

// Same positional layout as above, with four rows and the HTML defaults.
ColoriHtmlDialog::ColoriHtmlDialog(QWidget* parent, const MappaColori& colori_correnti)
    : DialogoColori(parent,
                    {"colori_html_dialog",
                     "colori_html_titolo",
                     QSize(400, 280),
                     {{"primario", "colori_html_primario"},
                      {"secondario", "colori_html_secondario"},
                      {"bg_scuro", "colori_html_bg_scuro"},
                      {"bg_chiaro", "colori_html_bg_chiaro"}},
                     DEFAULT(),
                     QString(), // the chooser has no title of its own here
                     "colori_html_salva",
                     "colori_html_ripristina"},
                    colori_correnti)
{
}

} // namespace ludrano
