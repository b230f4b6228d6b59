/*
 * Collects the settings of a PDF report and starts it. The controls for the DXCC page and the page
 * format write straight into the AspettoReport received by reference, so there is no apply step
 * and Cancel does not undo what was changed. The report and the two further settings windows are
 * not opened here: the buttons emit signals and leave that to whoever is connected. Generate
 * closes the window before it emits, while the colours and options buttons leave it open.
 */
#include "gui/dialogs/genera_pdf.h"

#include "config.h"
#include "core/aspetto_report.h"
#include "gui/dialogs/colonne_pdf.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// Gives the buttons of this window their common look and a minimum height of 30; the two command
// buttons raise that to 36 afterwards.
QPushButton* pulsante(const QString& testo, const char* nome, const QString& foglio, QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setStyleSheet(foglio);
    b->setMinimumHeight(30);
    return b;
}

} // namespace

// aspetto is captured by reference in the handlers below, so it must outlive this window.
// widget_refs may be null; it is used only during construction.
GeneraPdfDialog::GeneraPdfDialog(QWidget* parent, AspettoReport& aspetto,
                                 QHash<QString, QPointer<QWidget>>* widget_refs)
    : QDialog(parent)
{
    const QString titolo = QStringLiteral("📄 ") + T("genera_pdf");
    setObjectName(QStringLiteral("genera_pdf_dialog"));
    setWindowTitle(titolo);
    setModal(true);
    resize(540, 600);
    // Fixes the width alone: the height of 600 is just the starting size and can still be changed.
    setFixedWidth(540);
    auto* lay = new QVBoxLayout(this);

    auto* testa = new QLabel(titolo, this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14pt;"));
    lay->addWidget(testa);
    auto* sezione = new QLabel(T("sez_colonne"), this);
    sezione->setStyleSheet(QStringLiteral("color:%1;font-size:9pt;").arg(colore_secondario()));
    lay->addWidget(sezione);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("colonne"));
    scroll->setFixedSize(490, 200);
    scroll->setWidgetResizable(true);
    auto* elenco = new QWidget(scroll);
    auto* griglia = new QGridLayout(elenco);
    const auto& campi = AspettoReport::campi_disponibili();
    for (int i = 0; i < int(campi.size()); ++i) {
        const CampoPdf& c = campi[std::size_t(i)];
        griglia->addWidget(casella_colonna(aspetto.checkboxes, QString::fromLatin1(c.tag), QString::fromUtf8(c.nome),
                                           elenco),
                           i / 2, i % 2);
    }
    // rowCount() is the first row after those in use; giving that empty row the stretch makes it
    // absorb spare height, so the boxes stay together at the top.
    griglia->setRowStretch(griglia->rowCount(), 1);
    scroll->setWidget(elenco);
    lay->addWidget(scroll, 0, Qt::AlignHCenter);

    auto* linea = new QFrame(this);
    linea->setFrameShape(QFrame::HLine);
    linea->setFrameShadow(QFrame::Sunken);
    lay->addWidget(linea);

    auto* dxcc = new QCheckBox(T("dxcc_page"), this);
    dxcc->setObjectName(QStringLiteral("dxcc_page"));
    // The state is set before toggled is connected, so showing the stored value does not write it
    // back.
    dxcc->setChecked(aspetto.dxcc_page);
    connect(dxcc, &QCheckBox::toggled, this, [&aspetto](bool on) { aspetto.dxcc_page = on; });
    lay->addWidget(dxcc);
    // The box is also listed for the caller under its key. The table holds QPointers, so the entry
    // turns null by itself when the window and its box are destroyed.
    if (widget_refs)
        widget_refs->insert(QStringLiteral("dxcc_page"), dxcc);

    auto* riga_formato = new QHBoxLayout;
    riga_formato->addWidget(new QLabel(T("formato_pagina"), this));
    auto* formato = new QComboBox(this);
    formato->setObjectName(QStringLiteral("formato"));
    formato->addItems({QStringLiteral("A4"), QStringLiteral("US Letter")});
    // Any stored text other than "US Letter" shows as A4. Since the connection comes after, a
    // different stored text is not overwritten until the operator changes the choice.
    formato->setCurrentIndex(aspetto.formato_pdf == u"US Letter" ? 1 : 0);
    connect(formato, &QComboBox::currentTextChanged, this, [&aspetto](const QString& f) { aspetto.formato_pdf = f; });
    riga_formato->addWidget(formato);
    riga_formato->addStretch(1);
    lay->addLayout(riga_formato);

    const bool scuro = tema_scuro();
    const QString foglio_finestre =
        foglio_pulsante(scuro, uguale("#2B6CB0"), uguale("#2C5282"), uguale("white"), 10);
    auto* riga_finestre = new QHBoxLayout;
    auto* colori = pulsante(QStringLiteral("🎨 ") + T("colori_pdf"), "colori", foglio_finestre, this);
    auto* opzioni = pulsante(QStringLiteral("📋 Opzioni registro PDF"), "opzioni", foglio_finestre, this);
    riga_finestre->addWidget(colori);
    riga_finestre->addWidget(opzioni);
    lay->addLayout(riga_finestre);
    // Signal connected to signal: a click is passed on as it is, and this window stays open
    // beneath whatever its receiver shows.
    connect(colori, &QPushButton::clicked, this, &GeneraPdfDialog::colori_richiesti);
    connect(opzioni, &QPushButton::clicked, this, &GeneraPdfDialog::opzioni_richieste);

    lay->addStretch(1);
    auto* riga_comandi = new QHBoxLayout;
    auto* avvia = pulsante(QStringLiteral("📄 Genera PDF"), "genera",
                            foglio_pulsante(scuro, uguale("#1A365D"), uguale("#2C5282"), uguale("white"), 11, 4, true),
                            this);
    avvia->setMinimumHeight(36);
    avvia->setDefault(true);
    auto* annulla = pulsante(T("cm_annulla"), "annulla",
                             foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 10), this);
    annulla->setMinimumHeight(36);
    annulla->setMinimumWidth(100);
    riga_comandi->addWidget(avvia, 1);
    riga_comandi->addWidget(annulla);
    lay->addLayout(riga_comandi);
    // The command opens dialogs of its own: this one is gone first.
    connect(avvia, &QPushButton::clicked, this, [this] {
        // accept() hides the window and ends its modal state, so dialogs opened by a receiver of
        // genera() do not appear over a window that is still modal. Swapping the two lines would
        // keep this one on screen until the receivers returned.
        accept();
        emit genera();
    });
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    solo_principale_predefinito(this, "genera");
}

// The base class handles the event first; then the window is raised and made active each time it
// is shown.
void GeneraPdfDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
}

} // namespace ludrano
