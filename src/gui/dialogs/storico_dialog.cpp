/*
 * Lists the given paths in a fixed-size modal window and records which one the operator picked.
 * The constructor lays out one row per path, with file name, folder and button. A row's button
 * hands its own path to apri(), which stores it and accepts the dialog, while the close button
 * rejects it and stores nothing, so scelta() tells the two endings apart.
 */
#include "gui/dialogs/storico_dialog.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/widgets/etichetta_ridotta.h"
#include "gui/tasti_finestra.h"

#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// A long name is cut in its middle (the start of a path and the file's extension both
// tell), whole in the tooltip, so that each row's button stays in view.
QLabel* testo_semplice(const QString& testo, const QString& stile, QWidget* parent)
{
    auto* l = new EtichettaRidotta(testo, parent);
    l->setElideMode(Qt::ElideMiddle);
    l->setTextFormat(Qt::PlainText); // file names are shown as they are
    l->setStyleSheet(stile);
    return l;
}

} // namespace

StoricoDialog::StoricoDialog(QWidget* parent, const QStringList& percorsi) : QDialog(parent)
{
    setObjectName(QStringLiteral("storico"));
    setWindowTitle(T("file_recenti"));
    setModal(true);
    setFixedSize(520, 360);
    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(T("file_recenti"), this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14pt;"));
    lay->addWidget(testa);

    auto* scroll = new QScrollArea(this);
    // The inner widget follows the viewport's width, which gives the row labels a limit to shorten
    // against.
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(220);
    auto* elenco = new QWidget(scroll);
    auto* righe = new QVBoxLayout(elenco);
    righe->setSpacing(2);
    const bool scuro = tema_scuro();
    for (int i = 0; i < percorsi.size(); ++i) {
        const QString path = percorsi[i];
        const QFileInfo info(path);
        auto* riga = new QFrame(elenco);
        // The name differs per row so that the #riga_N selector colours this frame alone. A bare
        // background rule would also reach the labels and the button inside it.
        riga->setObjectName(QStringLiteral("riga_%1").arg(i));
        const QString fondo = i % 2 == 0 ? Coppia{"#E2E8F0", "#242C3A"}.per(scuro) : QStringLiteral("transparent");
        riga->setStyleSheet(QStringLiteral("#riga_%1{background:%2;border-radius:4px;}").arg(i).arg(fondo));
        // The path's grey is measured against the row it lies on.
        const QColor dietro = i % 2 == 0 ? QColor(fondo) : colore_finestra(scuro);
        // Row 0 is measured against its stripe; row 1 is transparent, so what lies behind its text
        // is the window's own colour.
        const QString grigio = leggibile(QColor(QStringLiteral("grey")), dietro).name();
        auto* rl = new QHBoxLayout(riga);
        auto* testi = new QVBoxLayout;
        testi->setSpacing(0);
        testi->addWidget(testo_semplice(QStringLiteral("  ") + info.fileName(), QStringLiteral("font-weight:bold;"), riga));
        testi->addWidget(testo_semplice(info.path(), QStringLiteral("color:%1;font-size:10pt;").arg(grigio), riga));
        rl->addLayout(testi, 1);
        auto* apri_b = new QPushButton(T("apri"), riga);
        apri_b->setObjectName(QStringLiteral("apri_%1").arg(i));
        apri_b->setFixedSize(60, 26);
        apri_b->setStyleSheet(foglio_pulsante(scuro, uguale("#2B6CB0"), uguale("#2C5282"), uguale("white"), 10));
        // The path is captured by value because the loop's variable is gone by the time of the
        // click.
        connect(apri_b, &QPushButton::clicked, this, [this, path] { apri(path); });
        rl->addWidget(apri_b);
        righe->addWidget(riga);
    }
    // With few paths the stretch takes the spare height and keeps the rows at the top.
    righe->addStretch(1);
    scroll->setWidget(elenco);
    lay->addWidget(scroll);
    lay->addStretch(1);

    auto* chiudi = new QPushButton(T("chiudi"), this);
    chiudi->setObjectName(QStringLiteral("chiudi"));
    chiudi->setFixedWidth(100);
    chiudi->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    lay->addWidget(chiudi, 0, Qt::AlignHCenter);
    solo_principale_predefinito(this);
}

void StoricoDialog::apri(const QString& path)
{
    // Stored before accept(), so the choice is already in place when the dialog reports that it
    // has finished.
    m_scelta = path;
    accept();
}

} // namespace ludrano
