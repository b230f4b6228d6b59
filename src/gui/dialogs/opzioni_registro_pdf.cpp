/*
 * Builds the PDF logbook options window and turns its entries into an OpzioniRegistro. The
 * constructor fills a working order and one width text per tag, and the rows are drawn from these
 * two. Each keystroke in a width entry goes back to its text, so a move or a reset can throw the
 * rows away and rebuild them without losing input. Save parses the working values, checks the
 * widths of the chosen columns and only then publishes the result and closes. The column ticks
 * work on the opener's own flags instead.
 */
#include "gui/dialogs/opzioni_registro_pdf.h"

#include "config.h"
#include "gui/dialogs/colonne_pdf.h"
#include "gui/prompts.h"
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

namespace {

// The tag must be one the catalogue knows, because the field found for it is dereferenced
// unchecked.
QString testo_base(const QString& tag)
{
    return QString::number(AspettoReport::campo(tag)->width_base);
}

// The colour is written into the style sheet when the label is built, so an existing label keeps
// it until it is built anew.
QLabel* nota_grigia(const QString& testo, int pt, QWidget* parent, bool grassetto = false)
{
    auto* l = new QLabel(testo, parent);
    l->setStyleSheet(QStringLiteral("color:%1;font-size:%2pt;%3")
                         .arg(colore_secondario())
                         .arg(pt)
                         .arg(grassetto ? QStringLiteral("font-weight:bold;") : QString()));
    return l;
}

} // namespace

// The flags are held by reference, so the settings passed in must outlive the window; the order
// and widths are the window's own values.
OpzioniRegistroPDFDialog::OpzioniRegistroPDFDialog(QWidget* parent, AspettoReport& aspetto)
    : QDialog(parent), m_flag(aspetto.checkboxes), m_ordine(ordine_di_lavoro(aspetto.ordine_campi_pdf))
{
    // Every tag of the order gets a text before any row is drawn: a stored width of 40 shows as
    // "40", and a tag without a stored width shows its base width.
    for (const QString& tag : m_ordine) {
        const int* w = aspetto.width_pdf.find(tag);
        m_testi_larghezza.insert(tag, w ? QString::number(*w) : testo_base(tag));
    }

    setObjectName(QStringLiteral("opzioni_registro_pdf"));
    setWindowTitle(QStringLiteral("Opzioni Registro PDF"));
    setModal(true);
    resize(560, 620);
    // Pins the width alone; the height stays free, and the scroll area takes up the change through
    // its stretch of 1.
    setFixedWidth(560);
    auto* lay = new QVBoxLayout(this);
    auto* testa = new QLabel(T("orp_titolo"), this);
    testa->setStyleSheet(QStringLiteral("font-weight:bold;font-size:13pt;"));
    lay->addWidget(testa);

    lay->addWidget(new QLabel(T("orp_titolo_reg"), this));
    m_titolo = new QLineEdit(aspetto.titolo_pdf_custom, this);
    m_titolo->setObjectName(QStringLiteral("titolo"));
    m_titolo->setFixedWidth(480);
    m_titolo->setPlaceholderText(T("orp_titolo_ph"));
    lay->addWidget(m_titolo);

    auto* riga_font = new QHBoxLayout;
    riga_font->addWidget(new QLabel(T("orp_dim_testo"), this));
    m_font = new QLineEdit(QString::number(aspetto.font_size_pdf), this);
    m_font->setObjectName(QStringLiteral("font_size"));
    m_font->setFixedWidth(50);
    m_font->setAlignment(Qt::AlignCenter);
    riga_font->addWidget(m_font);
    riga_font->addWidget(nota_grigia(T("orp_consigliato"), 9, this));
    riga_font->addStretch(1);
    lay->addLayout(riga_font);

    auto* colonne = new QLabel(T("orp_colonne"), this);
    colonne->setStyleSheet(QStringLiteral("font-weight:bold;"));
    lay->addWidget(colonne);
    lay->addWidget(nota_grigia(T("orp_colonne_hint"), 9, this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(320);
    auto* elenco = new QWidget(scroll);
    m_righe = new QVBoxLayout(elenco);
    m_righe->setSpacing(2);
    scroll->setWidget(elenco);
    lay->addWidget(scroll, 1);
    // Needs both the width texts and m_righe, so it comes after the layout has been created.
    _build_rows();

    const bool scuro = tema_scuro();
    auto* bottoni = new QHBoxLayout;
    auto* ripristina = new QPushButton(T("orp_ripristina"), this);
    ripristina->setObjectName(QStringLiteral("ripristina"));
    ripristina->setFixedWidth(150);
    ripristina->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 10));
    auto* salva = new QPushButton(T("orp_salva"), this);
    salva->setObjectName(QStringLiteral("salva"));
    salva->setStyleSheet(foglio_pulsante(scuro, uguale("#276749"), uguale("#2F855A"), uguale("white"), 10, 4, true));
    auto* annulla = new QPushButton(T("orp_annulla"), this);
    annulla->setObjectName(QStringLiteral("annulla"));
    annulla->setFixedWidth(90);
    annulla->setStyleSheet(foglio_pulsante(scuro, uguale("#4A5568"), uguale("#2D3748"), uguale("white"), 10));
    bottoni->addWidget(ripristina);
    bottoni->addWidget(salva, 1);
    bottoni->addWidget(annulla);
    lay->addLayout(bottoni);
    connect(ripristina, &QPushButton::clicked, this, &OpzioniRegistroPDFDialog::_ripristina);
    connect(salva, &QPushButton::clicked, this, &OpzioniRegistroPDFDialog::_salva);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    solo_principale_predefinito(this, "salva");
}

// Each time the window is shown it is also put on top of the others and given the focus.
void OpzioniRegistroPDFDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    raise();
    activateWindow();
}

// Empties the list, then draws one row per tag of the working order. It serves the first fill as
// well as each rebuild after a swap or a reset, so it relies on nothing left in the layout.
void OpzioniRegistroPDFDialog::_build_rows()
{
    // takeAt hands over the layout item but not the widget it holds, so the two are disposed of
    // separately. The closing stretch is an item with no widget and only needs the delete.
    while (QLayoutItem* it = m_righe->takeAt(0)) {
        if (QWidget* w = it->widget()) {
            // Out of the window at once; deleted later, since the click that asked for the
            // rebuild may come from one of its buttons.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete it;
    }
    const bool scuro = tema_scuro();
    for (int r = 0; r < m_ordine.size(); ++r) {
        const QString tag = m_ordine[r];
        auto* riga = new QWidget;
        auto* rl = new QHBoxLayout(riga);
        rl->setContentsMargins(2, 0, 2, 0);
        rl->addWidget(casella_colonna(m_flag, tag, QString(), riga));
        auto* nome = new QLabel(QString::fromUtf8(AspettoReport::campo(tag)->nome), riga);
        nome->setFixedWidth(90);
        rl->addWidget(nome);
        auto* larghezza = new QLineEdit(m_testi_larghezza.value(tag), riga);
        larghezza->setObjectName(QStringLiteral("larghezza_") + tag);
        larghezza->setFixedWidth(48);
        larghezza->setAlignment(Qt::AlignCenter);
        // Stores the raw text under its tag, not its row number, so a half-typed width follows its
        // column when the row moves. Nothing is parsed until Save.
        connect(larghezza, &QLineEdit::textChanged, this, [this, tag](const QString& t) { m_testi_larghezza[tag] = t; });
        rl->addWidget(larghezza);
        for (auto [testo, su] : {std::pair{"▲", true}, std::pair{"▼", false}}) {
            auto* b = new QPushButton(QString::fromUtf8(testo), riga);
            b->setObjectName((su ? QStringLiteral("su_") : QStringLiteral("giu_")) + tag);
            b->setFixedSize(26, 22);
            b->setStyleSheet(foglio_glifo(scuro, uguale("#2B6CB0"), uguale("#2C5282"), 11));
            // The captured r is the position at drawing time. It stays right because each swap
            // rebuilds all the rows with new numbers. The init capture of su is needed because
            // C++17 lambdas cannot capture a structured binding by name.
            connect(b, &QPushButton::clicked, this, [this, r, su = su] { su ? _su(r) : _giu(r); });
            rl->addWidget(b);
        }
        // The field's tag in grey: thin small capitals would draw their strokes paler than
        // their colour, so they are bold and a size up.
        rl->addWidget(nota_grigia(tag, 9, riga, true));
        rl->addStretch(1);
        m_righe->addWidget(riga);
    }
    // Takes the spare height below the last row, so a short list stays packed at the top.
    m_righe->addStretch(1);
}

// Row 0 asks for position -1, which scambia turns down, so no check is needed here.
void OpzioniRegistroPDFDialog::_su(int riga)
{
    scambia(riga, riga - 1);
}

void OpzioniRegistroPDFDialog::_giu(int riga)
{
    scambia(riga, riga + 1);
}

// Swaps two places of the working order and redraws; if either place is outside the list nothing
// happens. With 5 rows, moving row 4 down asks for place 5 and returns at once.
void OpzioniRegistroPDFDialog::scambia(int riga, int altra)
{
    if (riga < 0 || altra < 0 || riga >= m_ordine.size() || altra >= m_ordine.size())
        return;
    m_ordine.swapItemsAt(riga, altra);
    _build_rows();
}

// Resets the working values and entries only, so Cancel afterwards still leaves the opener's
// order, widths, title and size as they were. The texts are reset before the rebuild because the
// new rows read them.
void OpzioniRegistroPDFDialog::_ripristina()
{
    m_ordine = AspettoReport::tag_catalogo();
    for (const QString& tag : m_ordine)
        m_testi_larghezza[tag] = testo_base(tag);
    m_titolo->clear();
    m_font->setText(QString::number(kFontPredefinito));
    _build_rows();
}

// Collects everything into a local value first, so a refused Save leaves `risultato` untouched and
// the window open with its entries intact.
void OpzioniRegistroPDFDialog::_salva()
{
    OpzioniRegistro r;
    r.ordine = m_ordine;
    // A text that leggi_larghezza gives no value for leaves its tag out of the widths; the
    // constructor shows the base width for a tag missing there. Unticked columns have their widths
    // kept too.
    for (const QString& tag : m_ordine)
        if (const std::optional<int> w = leggi_larghezza(m_testi_larghezza.value(tag)))
            r.larghezze[tag] = *w;
    r.titolo = m_titolo->text().trimmed();
    r.font_size = leggi_font_size(m_font->text());
    // Only the ticked columns count for this check, so it needs the order, the live flags and the
    // parsed widths together.
    if (const std::optional<QString> errore = errore_larghezze(colonne_scelte(r.ordine, m_flag, r.larghezze))) {
        prompts().warning(this, T("attenzione"), *errore);
        return;
    }
    // Set before accept(), so the result is already there for whoever reacts to the closing.
    risultato = r;
    accept();
}

} // namespace ludrano
