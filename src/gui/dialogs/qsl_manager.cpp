/*
 * Builds the windows of the manager look-up out of what the caller hands in: rows already fetched,
 * a total, and callbacks for whatever a button must do. Nothing here queries the directory or
 * writes to the log. The single look-up window and the review hand the chosen managers to their
 * applica callback, and the progress window only shows the counts fed to avanza. None of them
 * closes itself after an Apply or a Cancel of the run, so the owner decides when the window goes.
 * In the review, table row r, m_righe[r] and m_spunte[r] always speak of the same callsign.
 */
#include "gui/dialogs/qsl_manager.h"

#include "config.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

// For labels whose words come from outside the program, such as a manager's notes: QLabel guesses
// the format by default and would draw a text like <b>x</b> in bold instead of showing it.
QLabel* testo(const QString& s, QWidget* parent)
{
    auto* l = new QLabel(s, parent);
    l->setTextFormat(Qt::PlainText); // page text is shown as it stands
    return l;
}

// The name becomes the object name. A null colour leaves the button to the style; otherwise the
// same colour serves as face and as hover. The size is kept at 1 or more because
// QFont::pointSize() gives -1 for a font set in pixels.
QPushButton* pulsante(const QString& s, const char* nome, const char* colore, QWidget* parent)
{
    auto* b = new QPushButton(s, parent);
    b->setObjectName(QString::fromLatin1(nome));
    // A flat face of its own colour, deepened where white would not read on it: left to the
    // style, the face is shaded lighter than the colour asked for.
    if (colore)
        b->setStyleSheet(foglio_pulsante(tema_scuro(), uguale(colore), uguale(colore), kBianco,
                                         std::max(1, QApplication::font().pointSize())) +
                         QStringLiteral("QPushButton{padding:4px 10px;}"));
    return b;
}

} // namespace

// The rows must come oldest first: the list is walked backwards and the last row counts as the
// current manager. Both callbacks must be set, since the buttons call them without a check.
// applica also receives this dialog, so the receiver can close it or use it as the parent of its
// own boxes.
QslManagerDialog::QslManagerDialog(QWidget* parent, const QString& call, const QList<net::RigaManager>& righe,
                                   const QString& nota_fonte, std::function<void(const QString&, QDialog*)> applica,
                                   std::function<void()> apri_web)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("qsl_manager"));
    setWindowTitle(QStringLiteral("QSL Manager — ") + call);
    resize(480, 340);
    // Equal minimum and maximum fix the width at 480, while the height stays free for a long list.
    setMinimumWidth(480);
    setMaximumWidth(480);
    auto* v = new QVBoxLayout(this);
    auto* titolo = testo(QStringLiteral("🔍 QSL Manager per  ") + call, this);
    titolo->setObjectName(QStringLiteral("titolo"));
    QFont f = titolo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    titolo->setFont(f);
    v->addWidget(titolo);
    auto* fonte = testo(QStringLiteral("Fonte: ") + nota_fonte, this);
    fonte->setStyleSheet(QStringLiteral("color: %1; font-size: 8pt;").arg(leggibile(QStringLiteral("#A0AEC0"), tema_scuro())));
    v->addWidget(fonte);

    // An empty list gets a short window with the message, the web page and Close. The return at
    // its end also keeps righe.last() below from being called on an empty list, which Qt does not
    // allow.
    if (righe.isEmpty()) {
        auto* nessuno = testo(T("dv_no_mgr"), this);
        nessuno->setObjectName(QStringLiteral("nessuno"));
        nessuno->setStyleSheet(QStringLiteral("color: #F6AD55;"));
        nessuno->setWordWrap(true);
        v->addWidget(nessuno);
        auto* web = pulsante(QStringLiteral("🌐 Apri pagina web"), "web", nullptr, this);
        connect(web, &QPushButton::clicked, this, [apri_web] { apri_web(); });
        v->addWidget(web);
        auto* chiudi = pulsante(T("cm_chiudi"), "chiudi", nullptr, this);
        connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
        v->addWidget(chiudi);
        v->addStretch();
        return;
    }

    // A copy, because the button that applies it outlives the caller's list. The rows are compared
    // with this name and not with its year: with 2015 A, 2019 B and 2022 A, both rows of A are
    // highlighted.
    const QString recente = righe.last().manager;
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto* lista = new QWidget(area);
    auto* lv = new QVBoxLayout(lista);
    // The index is signed so that the loop can end at -1 after row 0.
    for (int i = righe.size() - 1; i >= 0; --i) {
        const net::RigaManager& r = righe.at(i);
        auto* riga = new QWidget(lista);
        riga->setObjectName(QStringLiteral("riga_manager"));
        auto* h = new QHBoxLayout(riga);
        h->setContentsMargins(4, 2, 4, 2);
        // Both values go into a single arg call, so a % sequence inside the first is not mistaken
        // for the place of the second.
        QString s = QStringLiteral("  %1  —  Via: %2").arg(r.anno, r.manager);
        if (!r.info.isEmpty())
            s += QStringLiteral("   (%1)").arg(r.info);
        auto* l = testo(s, riga);
        l->setObjectName(QStringLiteral("testo_riga"));
        if (r.manager == recente) {
            // The attribute asks Qt to paint the style sheet's background on this plain container.
            // The rule goes by object name, so it stays off the label and the button inside the
            // row.
            riga->setAttribute(Qt::WA_StyledBackground);
            riga->setStyleSheet(QStringLiteral("#riga_manager { background: #141414; }"));
            l->setStyleSheet(QStringLiteral("color: #48BB78; font-weight: bold;"));
        } else {
            l->setStyleSheet(QStringLiteral("color: %1;").arg(leggibile(QStringLiteral("#A0AEC0"), tema_scuro())));
        }
        h->addWidget(l, 1);
        auto* usa = pulsante(T("pref_usa"), "usa", "#276749", riga);
        // The manager is copied into the slot: r refers to the caller's list, which may be gone
        // when the button is pressed.
        connect(usa, &QPushButton::clicked, this, [this, applica, m = r.manager] { applica(m, this); });
        h->addWidget(usa);
        lv->addWidget(riga);
    }
    // The area stretches its content to its own height; this takes up the spare room and keeps a
    // few rows together at the top.
    lv->addStretch();
    area->setWidget(lista);
    v->addWidget(area, 1);

    auto* barra = new QHBoxLayout;
    auto* piu_recente = pulsante(QStringLiteral("✔ Applica più recente: ") + recente, "applica_recente", "#276749", this);
    // setStyleSheet replaces the whole sheet, so the bold rule is added to the one pulsante has
    // set.
    piu_recente->setStyleSheet(piu_recente->styleSheet() + QStringLiteral("QPushButton { font-weight: bold; }"));
    connect(piu_recente, &QPushButton::clicked, this, [this, applica, recente] { applica(recente, this); });
    barra->addWidget(piu_recente, 1);
    auto* web = pulsante(QStringLiteral("🌐 Web"), "web", "#2B6CB0", this);
    connect(web, &QPushButton::clicked, this, [apri_web] { apri_web(); });
    barra->addWidget(web);
    auto* chiudi = pulsante(T("cm_chiudi"), "chiudi", nullptr, this);
    connect(chiudi, &QPushButton::clicked, this, &QDialog::reject);
    barra->addWidget(chiudi);
    v->addLayout(barra);
    solo_principale_predefinito(this);
}

// annulla must be set. It is called only by the button: closing the window from its title bar
// sends no stop request, and pressing the button does not close the window.
ProgressoManagerDialog::ProgressoManagerDialog(QWidget* parent, int totale, std::function<void()> annulla)
    : QDialog(parent), m_totale(totale)
{
    setObjectName(QStringLiteral("progresso_manager"));
    setWindowTitle(QStringLiteral("Ricerca manager…"));
    setFixedSize(440, 180);
    auto* v = new QVBoxLayout(this);
    auto* titolo = new QLabel(QStringLiteral("🔍 Interrogo QM7DIR…"), this);
    QFont f = titolo->font();
    f.setBold(true);
    titolo->setFont(f);
    v->addWidget(titolo, 0, Qt::AlignHCenter);
    lbl_stato = testo(QString(), this);
    lbl_stato->setObjectName(QStringLiteral("stato"));
    lbl_stato->setStyleSheet(QStringLiteral("color: %1;").arg(leggibile(QStringLiteral("#A0AEC0"), tema_scuro())));
    v->addWidget(lbl_stato, 0, Qt::AlignHCenter);
    barra = new QProgressBar(this);
    barra->setFixedWidth(380);
    // A QProgressBar whose range is 0 to 0 shows the moving busy bar, so a total of 0 still gets a
    // range of 1.
    barra->setRange(0, std::max(totale, 1));
    barra->setValue(0);
    barra->setTextVisible(false);
    v->addWidget(barra, 0, Qt::AlignHCenter);
    lbl_contatore = new QLabel(QStringLiteral("0 / %1").arg(totale), this);
    lbl_contatore->setObjectName(QStringLiteral("contatore"));
    v->addWidget(lbl_contatore, 0, Qt::AlignHCenter);
    auto* stop = pulsante(T("cm_annulla"), "annulla", "#4A5568", this);
    connect(stop, &QPushButton::clicked, this, [annulla] { annulla(); });
    v->addWidget(stop, 0, Qt::AlignHCenter);
    solo_principale_predefinito(this);
}

// fatti is the count reached so far, not a step: with 12 callsigns, avanza(3, call) sets the bar
// to 3 and the counter to "3 / 12".
void ProgressoManagerDialog::avanza(int fatti, const QString& call)
{
    barra->setValue(fatti);
    lbl_contatore->setText(QStringLiteral("%1 / %2").arg(fatti).arg(m_totale));
    lbl_stato->setText(call + QStringLiteral("…"));
}

// The rows are copied and start out all ticked. cercati is the number of callsigns tried and only
// appears in the title line, so 12 rows out of 30 tried read "12 manager trovati su 30 cercati".
RevisioneManagerDialog::RevisioneManagerDialog(QWidget* parent, const QList<Riga>& righe, int cercati,
                                               std::function<void(const QList<Riga>&)> applica)
    : QDialog(parent), m_righe(righe), m_spunte(righe.size(), true)
{
    const int k = righe.size();
    setObjectName(QStringLiteral("revisione_manager"));
    setWindowTitle(QStringLiteral("QM7DIR — %1 manager trovati").arg(k));
    resize(720, 440);
    auto* v = new QVBoxLayout(this);
    auto* titolo = new QLabel(QStringLiteral("🔍 %1 manager trovati su %2 cercati").arg(k).arg(cercati), this);
    titolo->setObjectName(QStringLiteral("titolo"));
    QFont f = titolo->font();
    f.setBold(true);
    titolo->setFont(f);
    v->addWidget(titolo);
    auto* nota = new QLabel(QStringLiteral("Applica per aggiornare QSL_VIA nel log e visualizzarlo sull'etichetta."), this);
    nota->setStyleSheet(QStringLiteral("color: %1;").arg(leggibile(QStringLiteral("#A0AEC0"), tema_scuro())));
    v->addWidget(nota);

    auto* bottoni = new QHBoxLayout;
    auto* tutti = pulsante(QStringLiteral("☑ Tutti"), "tutti", nullptr, this);
    auto* nessuno = pulsante(QStringLiteral("☐ Nessuno"), "nessuno", nullptr, this);
    auto* applica_b = pulsante(QStringLiteral("✔ Applica (%1 call)").arg(k), "applica", "#276749", this);
    applica_b->setStyleSheet(applica_b->styleSheet() + QStringLiteral("QPushButton { font-weight: bold; }"));
    auto* annulla = pulsante(T("cm_annulla"), "annulla", nullptr, this);
    bottoni->addWidget(tutti);
    bottoni->addWidget(nessuno);
    bottoni->addWidget(applica_b, 1);
    bottoni->addWidget(annulla);
    v->addLayout(bottoni);

    // Sorting is left off, as it is by default: a table row is used directly as an index into
    // m_righe and m_spunte, and a sorted grid would break that.
    tabella = new QTableWidget(k, 6, this);
    tabella->setObjectName(QStringLiteral("tabella"));
    tabella->setHorizontalHeaderLabels(
        {QStringLiteral("✔"), T("cm_callsign_dx"), T("cm_qsl_manager"), T("cm_anno"), T("cm_n_qso"), T("cm_note")});
    tabella->verticalHeader()->hide();
    tabella->verticalHeader()->setDefaultSectionSize(24);
    tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabella->setTabKeyNavigation(false); // Tab leaves a read-only grid
    tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabella->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int larghezze[] = {30, 120, 120, 55, 55, 300};
    for (int c = 0; c < 6; ++c)
        tabella->setColumnWidth(c, larghezze[c]);
    // The notes column takes whatever width the others leave, so its 300 above is only a starting
    // value.
    tabella->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    tabella->setStyleSheet(QStringLiteral(
        "QTableWidget { background: #0D0D0D; color: #E2E8F0; border: 1px solid #0D0D0D; font: 9pt 'Arial'; }"
        "QHeaderView::section { background: #1A365D; color: white; font: bold 9pt 'Arial'; }"));
    for (int r = 0; r < k; ++r) {
        const Riga& x = righe.at(r);
        const QStringList celle = {QStringLiteral("☑"), x.call, x.riga.manager, x.riga.anno,
                                   QString::number(x.n_qso), x.riga.info};
        for (int c = 0; c < 6; ++c) {
            auto* it = new QTableWidgetItem(celle.at(c));
            if (c == 0 || c == 3 || c == 4)
                it->setTextAlignment(Qt::AlignCenter);
            tabella->setItem(r, c, it);
        }
    }
    v->addWidget(tabella, 1);

    // A click anywhere but in the first column leaves the tick alone. m_spunte holds the real
    // state; the cell's sign only shows it.
    connect(tabella, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == 0)
            imposta_spunta(r, !m_spunte.at(r));
    });
    connect(tutti, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < m_spunte.size(); ++r)
            imposta_spunta(r, true);
    });
    connect(nessuno, &QPushButton::clicked, this, [this] {
        for (int r = 0; r < m_spunte.size(); ++r)
            imposta_spunta(r, false);
    });
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    // The choice is read at the moment of the click. With nothing ticked, applica still runs and
    // gets an empty list.
    connect(applica_b, &QPushButton::clicked, this, [this, applica] {
        QList<Riga> scelte;
        for (int r = 0; r < m_righe.size(); ++r)
            if (m_spunte.at(r))
                scelte.append(m_righe.at(r));
        applica(scelte);
    });
    solo_principale_predefinito(this, "applica");
}

// The one place where a tick changes, so that the flag and the sign in the cell cannot drift
// apart. The row must exist: neither access checks it, unlike spuntata(), which answers false
// outside the table.
void RevisioneManagerDialog::imposta_spunta(int riga, bool spuntata)
{
    m_spunte[riga] = spuntata;
    tabella->item(riga, 0)->setText(spuntata ? QStringLiteral("☑") : QStringLiteral("☐"));
}

} // namespace ludrano
