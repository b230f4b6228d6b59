/*
 * Lets the user order and hide the buttons of two toolbar groups, one tab each. The window edits
 * its own copy of both groups: a move changes the order and redraws that tab, while a tick only
 * changes the set of hidden ids. Apply sends a signal without closing the window, and the opener
 * reads the choice from that copy.
 */
#include "gui/dialogs/personalizza_toolbar.h"

#include "config.h"
#include "core/toolbar.h"
#include "gui/stile.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

namespace ludrano {

// Filters the order by the hidden set, keeping the sequence: order A, B, C with B hidden gives A,
// C. A hidden id that is not in the order has no effect.
QStringList PersonalizzaToolbarDialog::Gruppo::visibili() const
{
    QStringList out;
    for (const QString& id : ordine)
        if (!nascosti.contains(id))
            out << id;
    return out;
}

PersonalizzaToolbarDialog::PersonalizzaToolbarDialog(QWidget* parent, const std::array<Gruppo, 2>& iniziale)
    : QDialog(parent), m_gruppi(iniziale)
{
    setObjectName(QStringLiteral("personalizza_toolbar"));
    setWindowTitle(QStringLiteral("🎛 Personalizza toolbar"));
    setModal(true);
    resize(420, 520);
    setMinimumWidth(420);
    setMaximumWidth(420);
    auto* lay = new QVBoxLayout(this);
    auto* titolo = new QLabel(QStringLiteral("🎛 Personalizza toolbar"), this);
    titolo->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14pt;"));
    lay->addWidget(titolo);
    auto* spiega = new QLabel(T("dv_spunta_pulsanti"), this);
    spiega->setStyleSheet(QStringLiteral("color:%1;font-size:10pt;").arg(colore_secondario()));
    lay->addWidget(spiega);

    auto* tabs = new QTabWidget(this);
    tabs->setMinimumSize(380, 370);
    const char* nomi[] = {"Riga 1 — File", "Riga 2 — Esporta/QSL"};
    for (int g = 0; g < 2; ++g) {
        auto* scroll = new QScrollArea(tabs);
        scroll->setWidgetResizable(true);
        scroll->setMinimumSize(340, 310);
        auto* interno = new QWidget(scroll);
        m_righe[g] = new QVBoxLayout(interno);
        scroll->setWidget(interno);
        tabs->addTab(scroll, QString::fromUtf8(nomi[g]));
        // Draws into m_righe[g], so the layout must have been created first.
        disegna(g);
    }
    lay->addWidget(tabs, 1);

    QPushButton* applica = nullptr;
    lay->addLayout(riga_applica_annulla(this, &applica));
    connect(applica, &QPushButton::clicked, this, &PersonalizzaToolbarDialog::applica_richiesto);
}

// Both the row and its target are checked before the swap: in a group of 4, row 3 with step +1
// targets 4 and nothing changes.
void PersonalizzaToolbarDialog::sposta(int gruppo, int riga, int passo)
{
    QStringList& o = m_gruppi[gruppo].ordine;
    const int altra = riga + passo;
    if (riga < 0 || riga >= o.size() || altra < 0 || altra >= o.size())
        return;
    o.swapItemsAt(riga, altra);
    disegna(gruppo);
}

// The order is left alone, so a button that is unticked and ticked again returns to its old place.
// No redraw is needed, as the box already shows its new state.
void PersonalizzaToolbarDialog::spunta(int gruppo, const QString& id, bool mostrato)
{
    if (mostrato)
        m_gruppi[gruppo].nascosti.remove(id);
    else
        m_gruppi[gruppo].nascosti.insert(id);
}

void PersonalizzaToolbarDialog::disegna(int g)
{
    QVBoxLayout* lay = m_righe[g];
    while (QLayoutItem* it = lay->takeAt(0)) {
        if (QWidget* w = it->widget())
            w->deleteLater(); // the click that asked for the redraw may come from it
        delete it;
    }
    const QStringList& ordine = m_gruppi[g].ordine;
    for (int r = 0; r < ordine.size(); ++r) {
        const QString id = ordine[r];
        // Groups count from 0 in this window and from 1 in the catalogue, hence g + 1. An id the
        // catalogue does not find gets a row labelled with the id itself.
        const toolbar::Pulsante* p = toolbar::pulsante(g + 1, id);
        auto* riga = new QWidget;
        auto* rl = new QHBoxLayout(riga);
        rl->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(p ? QString::fromUtf8(p->etichetta) : id, riga);
        box->setObjectName(QStringLiteral("spunta_") + id);
        box->setFixedWidth(200);
        // Set before the connection below, so the initial state does not come back as a user's
        // tick.
        box->setChecked(!m_gruppi[g].nascosti.contains(id));
        connect(box, &QCheckBox::toggled, this, [this, g, id](bool on) { spunta(g, id, on); });
        rl->addWidget(box);
        for (auto [testo, passo] : {std::pair{"▲", -1}, std::pair{"▼", +1}}) {
            auto* b = new QPushButton(QString::fromUtf8(testo), riga);
            b->setObjectName(QStringLiteral("%1_%2").arg(passo < 0 ? "su" : "giu", id));
            b->setFixedSize(28, 24);
            b->setStyleSheet(foglio_glifo(false, uguale("#4A5568"), uguale("#2D3748"), 12));
            // The row number is fixed at drawing time; sposta redraws the whole group after a
            // swap, which renews it.
            connect(b, &QPushButton::clicked, this, [this, g, r, passo = passo] { sposta(g, r, passo); });
            rl->addWidget(b);
        }
        rl->addStretch(1);
        lay->addWidget(riga);
    }
    lay->addStretch(1);
}

} // namespace ludrano
