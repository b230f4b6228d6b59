/*
 * Builds the preview of a parsed ADIF file from figures computed elsewhere, and hands the
 * operator's choices back through a signal. The constructor lays out a card of label and value
 * rows, then the mode buttons and the duplicate check box, whose states are the only record of the
 * choices. scelte() turns those states into options, and the Import button reads them, closes the
 * window and then emits them. The log itself is not touched here; its record count just decides
 * whether adding is offered.
 */
#include "gui/dialogs/import_preview.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ludrano {

namespace {

const Coppia kScheda{"#EDF2F7", "#1E2430"};

// Outside text (file names, a program's name) is never read as rich text.
QLabel* etichetta_piana(const QString& testo, QWidget* parent, const char* nome = nullptr)
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    if (nome)
        l->setObjectName(QString::fromLatin1(nome));
    return l;
}

} // namespace

AnteprimaImportDialog::AnteprimaImportDialog(const importazione::Anteprima& a, const QString& nome_file,
                                             qsizetype nel_log, QWidget* parent)
    : QDialog(parent)
{
    const bool dark = tema_scuro();
    setWindowTitle(T("imp_smart_titolo"));
    setWindowModality(Qt::WindowModal);
    resize(560, 640);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(20, 16, 20, 16);
    lay->setSpacing(8);

    auto* head = etichetta_piana(T("imp_smart_head"), this, "lbl_head");
    head->setStyleSheet(foglio_etichetta(dark, kTesto, 15, true));
    lay->addWidget(head);
    auto* file = etichetta_piana(nome_file, this, "lbl_file");
    file->setStyleSheet(foglio_etichetta(dark, kGrigio, 10));
    lay->addWidget(file);

    auto* scheda = new QFrame(this);
    scheda->setObjectName(QStringLiteral("scheda"));
    // The rule names the object because QLabel derives from QFrame: a bare QFrame rule would also
    // reach the labels inside the card and give them the rounded background.
    scheda->setStyleSheet(QStringLiteral("QFrame#scheda{background:%1;border-radius:6px;}").arg(kScheda.per(dark)));
    auto* griglia = new QGridLayout(scheda);
    griglia->setContentsMargins(14, 12, 14, 12);
    griglia->setHorizontalSpacing(16);
    // The value column takes the spare width, so the captions stay as narrow as their text and
    // long values get the room.
    griglia->setColumnStretch(1, 1);
    // Appends one caption and value row. An empty QGridLayout already reports one row, so the
    // first call lands on row 1 and each later one directly below; a row that is left out, as the
    // origin may be, leaves no gap.
    const auto riga = [&](const char* chiave, const QString& valore, const char* nome, bool grassetto = false) {
        const int r = griglia->rowCount();
        auto* l = etichetta_piana(T(chiave), scheda);
        l->setStyleSheet(foglio_etichetta(dark, kTesto, 10));
        auto* v = etichetta_piana(valore, scheda, nome);
        v->setStyleSheet(foglio_etichetta(dark, kTesto, 10, grassetto));
        // Band and mode lists can be long: they wrap and make the row taller instead of widening
        // the window. The top alignment keeps the caption level with the first line.
        v->setWordWrap(true);
        v->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        griglia->addWidget(l, r, 0, Qt::AlignLeft | Qt::AlignTop);
        // The value fills its cell: placed by an alignment, a wrapping label gets only its own
        // width hint and breaks a short value into two lines inside a row one line high.
        griglia->addWidget(v, r, 1);
    };
    riga("imp_qso_totali", QString::number(a.totale), "val_totale", true);
    riga("imp_periodo", a.testo_periodo(), "val_periodo");
    riga("imp_stazioni", QString::number(a.stazioni), "val_stazioni");
    riga("imp_con_loc", a.testo_con_locatore(), "val_con_loc");
    riga("imp_lotw_conf", QString::number(a.lotw_confermati), "val_lotw");
    if (!a.origine.isEmpty())
        riga("imp_origine", a.origine, "val_origine");
    riga("imp_bande", importazione::Anteprima::testo_conteggi(a.bande), "val_bande");
    riga("imp_modi", importazione::Anteprima::testo_conteggi(a.modi), "val_modi");
    lay->addWidget(scheda);

    lay->addSpacing(8);
    auto* modalita = etichetta_piana(T("imp_modalita"), this);
    modalita->setStyleSheet(foglio_etichetta(dark, kTesto, 11, true));
    lay->addWidget(modalita);
    auto* gruppo = new QButtonGroup(this);
    // With an empty log the button is never created and m_aggiungi stays null, so any code that
    // uses it must test the pointer first, as the default choice below and scelte() do.
    if (nel_log > 0) {
        m_aggiungi = new QRadioButton(T("imp_aggiungi_a", {{"n", static_cast<qlonglong>(nel_log)}}), this);
        m_aggiungi->setObjectName(QStringLiteral("rb_aggiungi"));
        gruppo->addButton(m_aggiungi);
        lay->addWidget(m_aggiungi);
    }
    m_sostituisci = new QRadioButton(T("imp_sostituisci"), this);
    m_sostituisci->setObjectName(QStringLiteral("rb_sostituisci"));
    gruppo->addButton(m_sostituisci);
    lay->addWidget(m_sostituisci);
    (m_aggiungi ? m_aggiungi : m_sostituisci)->setChecked(true);

    m_salta_dup = new QCheckBox(T("imp_salta_dup"), this);
    m_salta_dup->setObjectName(QStringLiteral("chk_salta_dup"));
    m_salta_dup->setChecked(true);
    lay->addWidget(m_salta_dup);
    lay->addStretch(1);

    auto* pulsanti = new QHBoxLayout;
    pulsanti->addStretch(1);
    auto* annulla = new QPushButton(T("imp_annulla"), this);
    annulla->setObjectName(QStringLiteral("btn_annulla"));
    annulla->setMinimumHeight(32);
    annulla->setStyleSheet(foglio_pulsante(dark, uguale("#718096"), uguale("#4A5568"), kBianco, 10));
    auto* importa_btn = new QPushButton(T("imp_importa"), this);
    importa_btn->setObjectName(QStringLiteral("btn_importa"));
    importa_btn->setMinimumHeight(32);
    importa_btn->setDefault(true);
    importa_btn->setStyleSheet(foglio_pulsante(dark, uguale("#38A169"), uguale("#2F855A"), kBianco, 10, 4, true));
    pulsanti->addWidget(annulla);
    pulsanti->addWidget(importa_btn);
    lay->addLayout(pulsanti);

    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    // The choices are read while the window is still up, then it closes, and only then does the
    // signal go out. A slot connected directly can thus open its own boxes without this modal
    // window standing in front of them.
    connect(importa_btn, &QPushButton::clicked, this, [this] {
        const importazione::Opzioni o = scelte();
        accept();
        emit importa(o);
    });
    // Comes last because it refers to the Import button by object name, which must exist by then
    // and match the name set above.
    solo_principale_predefinito(this, "btn_importa");
}

// Maps the buttons to options; an absent add button counts as replace. With 250 records in the log
// and nothing changed the result is Aggiungi with duplicates skipped; with 0 records it is
// Sostituisci, again with duplicates skipped.
importazione::Opzioni AnteprimaImportDialog::scelte() const
{
    return {m_aggiungi && m_aggiungi->isChecked() ? importazione::Modo::Aggiungi : importazione::Modo::Sostituisci,
            m_salta_dup->isChecked()};
}

// The base class handles the event first, and the window is brought to the front afterwards, when
// it is already being shown.
void AnteprimaImportDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    in_primo_piano(this);
}

} // namespace ludrano
