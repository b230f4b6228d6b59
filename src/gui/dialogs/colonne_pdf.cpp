/*
 * Ties check boxes to the shared column flags, with no state kept in the window. `casella_colonna`
 * makes one box and connects it in both directions, and the dialog calls it for each column of the
 * catalogue. Ticks are written straight to the flags, so closing has nothing to save or undo.
 */
#include "gui/dialogs/colonne_pdf.h"

#include "config.h"
#include "core/aspetto_report.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ludrano {

QCheckBox* casella_colonna(FlagColonne& flag, const QString& tag, const QString& testo, QWidget* parent)
{
    auto* box = new QCheckBox(testo, parent);
    box->setObjectName(QStringLiteral("spunta_") + tag);
    // Done before the connections, so showing the current flag does not write it back.
    box->setChecked(flag.attiva(tag));
    // The flags as context: a box that outlives them stops writing to them.
    QObject::connect(box, &QCheckBox::toggled, &flag, [&flag, tag](bool on) { flag.imposta(tag, on); });
    // The signal carries the tag that changed, and each box picks out its own. The two connections
    // do not chase each other: `setChecked` with the state the box already has emits no `toggled`.
    // With the box as context, the link ends when the box is destroyed.
    QObject::connect(&flag, &FlagColonne::cambiato, box, [box, tag](const QString& t, bool on) {
        if (t == tag)
            box->setChecked(on);
    });
    return box;
}

ColonnePdfDialog::ColonnePdfDialog(QWidget* parent, FlagColonne& flag) : QDialog(parent)
{
    setObjectName(QStringLiteral("colonne_pdf"));
    setWindowTitle(QStringLiteral("Colonne PDF"));
    setModal(true);
    setFixedSize(360, 320);
    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(T("dv_sel_colonne_pdf"), this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lay->addWidget(testa);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto* elenco = new QWidget(scroll);
    auto* righe = new QVBoxLayout(elenco);
    for (const CampoPdf& c : AspettoReport::campi_disponibili())
        righe->addWidget(casella_colonna(flag, QString::fromLatin1(c.tag), QString::fromUtf8(c.nome), elenco));
    righe->addStretch(1);
    scroll->setWidget(elenco);
    lay->addWidget(scroll, 1);

    auto* chiudi = new QPushButton(T("cm_chiudi"), this);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    chiudi->setStyleSheet(foglio_pulsante(tema_scuro(), uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
    // Closing counts as accepting, though no result is handed back.
    connect(chiudi, &QPushButton::clicked, this, &QDialog::accept);
    lay->addWidget(chiudi, 0, Qt::AlignHCenter);
    solo_principale_predefinito(this, "chiudi");
}

} // namespace ludrano
