/*
 * Offers one row per missing field, with a tick, the name and a value, and collects the chosen
 * pairs when Apply is pressed. The constructor builds everything and records each row's widgets in
 * `m_righe`; the Apply handler reads them back into `m_scelti`. The dialog writes to no contact
 * itself: the caller takes the pairs from `scelti()` once it has closed.
 */
#include "gui/dialogs/completa_campi.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ludrano {

CompletaCampiDialog::CompletaCampiDialog(QWidget* parent, const QList<normalizza::CampoAssente>& assenti, int n_fase1,
                                         int n_sat, const QString& avviso)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("completa_campi"));
    setWindowTitle(T("completa_titolo"));
    setModal(true);
    resize(560, 560);
    setMinimumSize(480, 380);
    const bool scuro = tema_scuro();
    auto* lay = new QVBoxLayout(this);

    QString fase1 = T("completa_fase1_ok", {{"n", n_fase1}});
    // The satellite sentence is added to the same label only when some bands were repaired.
    if (n_sat != 0)
        fase1 += T("completa_sat", {{"n", n_sat}});
    auto* ok = new QLabel(fase1, this);
    ok->setObjectName(QStringLiteral("fase1"));
    ok->setWordWrap(true);
    ok->setMaximumWidth(500);
    ok->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(leggibile(QStringLiteral("#48BB78"), tema_scuro())));
    lay->addWidget(ok);
    // A warning made of blanks counts as none, and no label is added.
    if (!avviso.trimmed().isEmpty()) {
        auto* a = new QLabel(avviso.trimmed(), this);
        a->setObjectName(QStringLiteral("avviso"));
        a->setWordWrap(true);
        a->setStyleSheet(QStringLiteral("color:#C05621;font-weight:bold;"));
        lay->addWidget(a);
    }
    auto* spiega = new QLabel(T("completa_spiega", {{"n", static_cast<qlonglong>(assenti.size())}}), this);
    spiega->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
    lay->addWidget(spiega);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* elenco = new QWidget(scroll);
    auto* righe = new QVBoxLayout(elenco);
    righe->setSpacing(2);
    // The names take the width of the longest, drawn bold.
    QFont grassetto = font();
    grassetto.setBold(true);
    // 190 pixels is the least width. A longest name of 180 gives 184 and leaves 190, while one of
    // 230 widens the column to 234 for all rows, so the value boxes stay aligned.
    int larghezza_nomi = 190;
    for (const normalizza::CampoAssente& c : assenti)
        larghezza_nomi = std::max(larghezza_nomi, QFontMetrics(grassetto).horizontalAdvance(c.campo) + 4);
    for (const normalizza::CampoAssente& c : assenti) {
        auto* riga = new QHBoxLayout;
        auto* spunta = new QCheckBox(elenco);
        spunta->setObjectName(QStringLiteral("spunta_") + c.campo);
        // Fields with a default start ticked and would be applied as they stand; the others wait
        // for a value and a tick.
        spunta->setChecked(!c.predefinito.isEmpty());
        auto* nome = new QLabel(c.campo, elenco);
        nome->setFixedWidth(larghezza_nomi);
        nome->setStyleSheet(QStringLiteral("font-weight:bold;"));
        auto* valore = new QLineEdit(c.predefinito, elenco);
        valore->setObjectName(QStringLiteral("valore_") + c.campo);
        valore->setFixedWidth(190);
        // A placeholder is not part of `text()`, so a suggestion is never taken as the value
        // unless the user types it.
        valore->setPlaceholderText(c.suggerimento);
        riga->addWidget(spunta);
        riga->addWidget(nome);
        riga->addWidget(valore);
        riga->addStretch(1);
        righe->addLayout(riga);
        // The key is kept in lower case while the label shows the name as given. The widgets
        // belong to `elenco`, so the pointers last as long as the dialog.
        m_righe.append({c.campo.toLower(), spunta, valore});
    }
    righe->addStretch(1);
    scroll->setWidget(elenco);
    lay->addWidget(scroll, 1);

    auto* bottoni = new QHBoxLayout;
    auto* applica = new QPushButton(T("completa_btn_applica"), this);
    applica->setObjectName(QStringLiteral("applica"));
    applica->setFixedHeight(36);
    applica->setStyleSheet(foglio_pulsante(scuro, uguale("#276749"), uguale("#2F855A"), uguale("white"), 10, 4, true));
    auto* chiudi = new QPushButton(T("completa_btn_chiudi"), this);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    chiudi->setFixedHeight(36);
    chiudi->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
    bottoni->addWidget(applica, 1);
    bottoni->addWidget(chiudi, 1);
    lay->addLayout(bottoni);

    // A row counts only with both a tick and a value that is not blank after trimming: ticked with
    // "  " is left out, and so is a typed value without a tick.
    connect(applica, &QPushButton::clicked, this, [this] {
        QList<QPair<QString, QString>> scelti;
        for (const Riga& r : m_righe) {
            const QString v = r.valore->text().trimmed();
            if (r.spunta->isChecked() && !v.isEmpty())
                scelti.append({r.campo, v});
        }
        // Set before `accept`, and also when nothing was chosen. An empty list therefore means
        // Apply without usable rows, while no list at all means the dialog was closed another way.
        m_scelti = scelti;
        accept();
    });
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    solo_principale_predefinito(this, "applica");
}

} // namespace ludrano
