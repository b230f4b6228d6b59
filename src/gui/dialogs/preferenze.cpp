/*
 * Shows a profile's preferences as check boxes and two rows of radio buttons, and reads them back
 * on request. The constructor sets each control from the initial values, and valori() builds a new
 * set from the controls as they stand, so the window keeps no copy of its own. Save only passes
 * the click on, while Cancel rejects the dialog.
 */
#include "gui/dialogs/preferenze.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/widgets/etichetta_ridotta.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ludrano {

namespace {

// `ridotta`: a text holding a name of any length, cut at the end to the fixed width and
// whole in the tooltip.
QLabel* etichetta(const QString& testo, const QString& stile, QWidget* parent, const QString& nome = {},
                  bool ridotta = false)
{
    // Both kinds of label are handled as a QLabel from here on, so the format, style and name
    // below apply equally.
    auto* l = ridotta ? new EtichettaRidotta(testo, parent) : new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText); // profile and file names are shown as they are
    l->setStyleSheet(stile);
    if (!nome.isEmpty())
        l->setObjectName(nome);
    return l;
}

// A row: its label 80 pixels wide, then one radio button per (text, value).
QButtonGroup* scelta(QVBoxLayout* lay, QWidget* parent, const QString& titolo, const char* prefisso,
                     std::initializer_list<std::pair<QString, QString>> voci, const QString& corrente)
{
    // The returned group is what valore_scelto later reads the choice from.
    auto* riga = new QHBoxLayout;
    auto* l = etichetta(titolo, QStringLiteral("font-size:11pt;"), parent);
    l->setFixedWidth(80);
    riga->addWidget(l);
    // Radio buttons with the same parent exclude one another by default. A group per row keeps the
    // rows independent; without it, picking a theme would clear the language.
    auto* gruppo = new QButtonGroup(parent);
    for (const auto& [testo, valore] : voci) {
        auto* r = new QRadioButton(testo, parent);
        r->setObjectName(QString::fromLatin1(prefisso) + valore);
        // The value travels with the button as a property, so reading the choice back does not
        // depend on the translated text.
        r->setProperty("valore", valore);
        // When `corrente` matches no value, no button of the row is ticked.
        r->setChecked(valore == corrente);
        gruppo->addButton(r);
        riga->addWidget(r);
    }
    riga->addStretch(1);
    lay->addLayout(riga);
    return gruppo;
}

// checkedButton() is null when nothing in the row is ticked, and `altrimenti` is returned then.
QString valore_scelto(const QButtonGroup* g, const QString& altrimenti)
{
    const QAbstractButton* b = g->checkedButton();
    return b ? b->property("valore").toString() : altrimenti;
}

} // namespace

PreferenzeDialog::PreferenzeDialog(QWidget* parent, const QString& profilo, const Valori& iniziali,
                                   const QString& ultimo_log)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("preferenze"));
    setWindowTitle(T("pref_titolo"));
    setModal(true);
    setMinimumWidth(460);
    setMaximumWidth(460);
    resize(460, 500);

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(etichetta(T("pref_head", {{"prof", profilo}}), QStringLiteral("font-weight:bold;font-size:14pt;"),
                             this, QStringLiteral("pref_head"), true));
    lay->addWidget(etichetta(T("pref_sub"), QStringLiteral("color:%1;font-size:10pt;").arg(colore_secondario()), this));
    lay->addSpacing(8);

    // The translation key doubles as the object name. Each call appends to the layout at once, so
    // the order of the calls is the order on screen.
    auto casella = [&](const char* chiave, bool valore) {
        auto* c = new QCheckBox(T(chiave), this);
        c->setObjectName(QString::fromLatin1(chiave));
        c->setChecked(valore);
        c->setStyleSheet(QStringLiteral("font-size:11pt;"));
        lay->addWidget(c);
        return c;
    };
    const Preferenze& p = iniziali.profilo;
    m_apri_ultimo = casella("pref_apri_ultimo", p.apri_ultimo_log);
    // Only the file name is shown, without its folder; with no last log the label shows a fixed
    // text instead.
    const QString nome_log = QFileInfo(ultimo_log).fileName();
    auto* ultimo = etichetta(QStringLiteral("Ultimo log: ")
                                 + (ultimo_log.isEmpty() ? QStringLiteral("(nessuno ancora)") : nome_log),
                             QStringLiteral("color:%1;font-size:9pt;margin-left:24px;").arg(leggibile(QStringLiteral("#90CDF4"), tema_scuro())), this,
                             QStringLiteral("ultimo_log"));
    lay->addWidget(ultimo);
    // This setting sits outside the profile part of Valori, so it is read from `iniziali`
    // directly, and valori() writes it back to the same place.
    m_controlla = casella("pref_controlla", iniziali.controllo_post_apertura);
    m_predefinito = casella("pref_predefinito", p.predefinito);
    m_ricorda_tema = casella("pref_ricorda_tema", p.ricorda_tema);
    m_colora_righe = casella("pref_colora_righe", p.colora_righe);
    lay->addWidget(etichetta(QString(30, QChar(0x2500)), QStringLiteral("color:%1;font-size:9pt;").arg(colore_secondario()), this));

    // Anything other than "EN" counts as "IT", so one language is ticked from the start. The theme
    // below is passed as it is: a value that is neither "Dark" nor "Light" leaves both buttons
    // clear, and valori() then reports "Light".
    m_lingua = scelta(lay, this, T("pref_lingua"), "lingua_",
                      {{T("menu_italiano"), QStringLiteral("IT")}, {T("menu_english"), QStringLiteral("EN")}},
                      p.lingua == u"EN" ? QStringLiteral("EN") : QStringLiteral("IT"));
    m_tema = scelta(lay, this, T("pref_tema"), "tema_",
                    {{T("pref_dark"), QStringLiteral("Dark")}, {T("pref_light"), QStringLiteral("Light")}}, p.tema);
    lay->addStretch(1);

    auto* basso = new QHBoxLayout;
    const bool scuro = tema_scuro();
    auto* salva = new QPushButton(T("pref_salva"), this);
    salva->setObjectName(QStringLiteral("salva"));
    salva->setStyleSheet(foglio_pulsante(scuro, uguale("#276749"), uguale("#2F855A"), uguale("white"), 11));
    auto* annulla = new QPushButton(T("cm_annulla"), this);
    annulla->setObjectName(QStringLiteral("annulla"));
    annulla->setFixedWidth(100);
    annulla->setStyleSheet(foglio_pulsante(scuro, uguale("#718096"), uguale("#4A5568"), uguale("white"), 11));
    for (QPushButton* b : {salva, annulla}) {
        b->setFixedHeight(34);
        // Push buttons in a QDialog are auto-default unless told otherwise; with this off, Enter
        // pressed in another control does not trigger Save or Cancel.
        b->setAutoDefault(false);
    }
    basso->addWidget(salva, 1);
    basso->addWidget(annulla);
    lay->addLayout(basso);
    connect(salva, &QPushButton::clicked, this, &PreferenzeDialog::salva_richiesto);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
}

// Starts from a default Valori and fills in what the window has controls for; any other field
// would keep its default, not the value the window was opened with. The fallbacks apply only to a
// row with nothing ticked.
PreferenzeDialog::Valori PreferenzeDialog::valori() const
{
    Valori v;
    v.profilo.apri_ultimo_log = m_apri_ultimo->isChecked();
    v.profilo.predefinito = m_predefinito->isChecked();
    v.profilo.ricorda_tema = m_ricorda_tema->isChecked();
    v.profilo.colora_righe = m_colora_righe->isChecked();
    v.profilo.lingua = valore_scelto(m_lingua, QStringLiteral("IT"));
    v.profilo.tema = valore_scelto(m_tema, QStringLiteral("Light"));
    v.controllo_post_apertura = m_controlla->isChecked();
    return v;
}

void PreferenzeDialog::showEvent(QShowEvent* e)
{
    // The base class handles the event first, then the window is brought forward.
    QDialog::showEvent(e);
    in_primo_piano(this);
}

} // namespace ludrano
