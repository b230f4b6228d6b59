/*
 * Edits a working copy of the grid's column order and hidden set, so the grid is untouched until
 * Apply. Moving a row changes `m_ordine` and redraws all the rows, while a tick only updates
 * `m_nascoste`, since the box already shows its new state. Apply emits a signal, and the choice is
 * then read through `ordine()` and `nascoste()`.
 */
#include "gui/dialogs/colonne_griglia.h"

#include "config.h"
#include "core/griglia.h"
#include "gui/stile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

namespace ludrano {

namespace {
// The "#" column is always shown: its box is disabled and Apply never hides it.
const QString kFissa = QStringLiteral("n");
} // namespace

ColonneGrigliaDialog::ColonneGrigliaDialog(QWidget* parent, const QStringList& ordine, const QSet<QString>& nascoste)
    : QDialog(parent), m_ordine(ordine), m_nascoste(nascoste)
{
    setObjectName(QStringLiteral("colonne_griglia"));
    setWindowTitle(QStringLiteral("📋 Personalizza colonne griglia"));
    setModal(true);
    resize(400, 520);
    // Comes after `resize`, whose width it repeats; the height of 520 stays free to change.
    setFixedWidth(400); // resizable in height only
    auto* lay = new QVBoxLayout(this);
    auto* titolo = new QLabel(QStringLiteral("📋 Colonne della griglia principale"), this);
    titolo->setStyleSheet(QStringLiteral("font-weight:bold;font-size:12pt;"));
    lay->addWidget(titolo);
    auto* spiega = new QLabel(T("dv_spunta_mostra"), this);
    spiega->setStyleSheet(QStringLiteral("color:%1;font-size:10pt;").arg(colore_secondario()));
    lay->addWidget(spiega);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(360);
    scroll->setMinimumHeight(360);
    auto* interno = new QWidget(scroll);
    m_righe = new QVBoxLayout(interno);
    scroll->setWidget(interno);
    lay->addWidget(scroll, 1, Qt::AlignHCenter);
    disegna();

    QPushButton* applica = nullptr;
    lay->addLayout(riga_applica_annulla(this, &applica));
    // Connected to the signal and not to `accept`, so the press alone does not close the window.
    connect(applica, &QPushButton::clicked, this, &ColonneGrigliaDialog::applica_richiesto);
}

void ColonneGrigliaDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    in_primo_piano(this);
}

// Walks the order instead of the set, because a `QSet` has no fixed order. Ids that are not in
// `m_ordine` drop out too: with order n, call, band and hidden set {band, n, xyz} the result is
// just band.
QStringList ColonneGrigliaDialog::nascoste() const
{
    QStringList out;
    for (const QString& id : m_ordine)
        if (id != kFissa && m_nascoste.contains(id))
            out << id;
    return out;
}

// Both positions are checked before the swap, so "up" on row 0 (other row -1) and "down" on the
// last row do nothing, not even a redraw.
void ColonneGrigliaDialog::sposta(int riga, int passo)
{
    const int altra = riga + passo;
    if (riga < 0 || riga >= m_ordine.size() || altra < 0 || altra >= m_ordine.size())
        return;
    m_ordine.swapItemsAt(riga, altra);
    disegna();
}

void ColonneGrigliaDialog::spunta(const QString& id, bool mostrata)
{
    if (mostrata)
        m_nascoste.remove(id);
    else
        m_nascoste.insert(id);
}

void ColonneGrigliaDialog::disegna()
{
    // Empties the layout before refilling it. A row is hidden at once because `deleteLater` leaves
    // it alive until the event loop runs, and it would otherwise stay visible among the new rows.
    while (QLayoutItem* it = m_righe->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            w->hide();
            w->deleteLater(); // the click that asked for the redraw may come from it
        }
        delete it;
    }
    for (int r = 0; r < m_ordine.size(); ++r) {
        const QString id = m_ordine[r];
        // A negative index means the id has no entry in the column table; the row then shows the
        // id itself as its title.
        const int c = griglia::indice_colonna(id);
        auto* riga = new QWidget;
        auto* rl = new QHBoxLayout(riga);
        rl->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(c >= 0 ? QString::fromUtf8(griglia::COLONNE_DEF[c].titolo) : id, riga);
        box->setObjectName(QStringLiteral("spunta_") + id);
        box->setFixedWidth(200);
        // Set before `toggled` is connected, so drawing the rows does not call `spunta`.
        box->setChecked(!m_nascoste.contains(id));
        box->setEnabled(id != kFissa);
        if (id == kFissa) {
            // A lone greyed "#" in the regular weight is two faint pixels wide: bold, its
            // strokes take their whole colour.
            QFont f = box->font();
            f.setBold(true);
            box->setFont(f);
        }
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) { spunta(id, on); });
        rl->addWidget(box);
        for (auto [testo, passo] : {std::pair{"▲", -1}, std::pair{"▼", +1}}) {
            auto* b = new QPushButton(QString::fromUtf8(testo), riga);
            b->setObjectName(QStringLiteral("%1_%2").arg(passo < 0 ? "su" : "giu", id));
            b->setFixedSize(28, 24);
            b->setStyleSheet(foglio_glifo(false, uguale("#4A5568"), uguale("#2D3748"), 12));
            // The row number is fixed in the button. That holds because a successful move redraws
            // everything, giving each new button its current row.
            connect(b, &QPushButton::clicked, this, [this, r, passo = passo] { sposta(r, passo); });
            rl->addWidget(b);
        }
        rl->addStretch(1);
        // `riga` was made without a parent; adding it to the layout makes it a child of the
        // scrolled widget, which then owns it.
        m_righe->addWidget(riga);
    }
    m_righe->addStretch(1);
}

} // namespace ludrano
