#include "gui/dialogs/duplicati_dialog.h"

#include "config.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ludrano {

namespace {

constexpr int kAltezzaRiga = 22;
constexpr int kRigheVisibili = 14;
// Row tints of the groups, and the text on them, in the light and the dark appearance.
const Coppia kColoriGruppo[] = {{"#FED7D7", "#63171B"}, {"#FEEBC8", "#652B19"}, {"#C6F6D5", "#1C4532"}};
const Coppia kTestoRighe{"#1A202C", "#E2E8F0"};
const Coppia kTestoTitoli{"#1A202C", "#E2E8F0"};

QPushButton* pulsante(QWidget* parent, const QString& testo, const char* nome, const char* faccia, const char* hover,
                      int larghezza = 0)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setFixedHeight(32);
    if (larghezza > 0)
        b->setFixedWidth(larghezza);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(foglio_pulsante(false, uguale(faccia), uguale(hover), uguale("#FFFFFF"), 10, 4, true));
    return b;
}

QString data_mostrata(const QString& d)
{
    return d.size() == 8 ? QStringLiteral("%1/%2/%3").arg(d.mid(6, 2), d.mid(4, 2), d.left(4)) : d;
}

QString ora_mostrata(const QString& t)
{
    return t.size() >= 4 ? QStringLiteral("%1:%2").arg(t.left(2), t.mid(2, 2)) : t;
}

} // namespace

DuplicatiDialog::DuplicatiDialog(QWidget* parent, LudranoApp* app_ref) : QDialog(parent), m_app(app_ref)
{
    setWindowTitle(T("dup_titolo"));
    setWindowFlag(Qt::Window);
    setWindowModality(Qt::ApplicationModal);
    resize(920, 640);

    const bool dark = tema_scuro();
    auto* v = new QVBoxLayout(this);
    auto* titolo = new QLabel(T("dup_titolo"), this);
    titolo->setStyleSheet(foglio_etichetta(dark, kTestoTitoli, 15, true));
    v->addWidget(titolo);

    auto* criteri = new QFrame(this);
    criteri->setFrameShape(QFrame::StyledPanel);
    auto* vc = new QVBoxLayout(criteri);
    auto* lbl_criteri = new QLabel(T("dup_criteri"), criteri);
    lbl_criteri->setStyleSheet(foglio_etichetta(dark, kTestoTitoli, 10, true));
    vc->addWidget(lbl_criteri);
    auto* riga1 = new QHBoxLayout;
    const auto casella = [&](const char* key, const char* nome) {
        auto* c = new QCheckBox(T(key), criteri);
        c->setObjectName(QString::fromLatin1(nome));
        c->setChecked(true);
        return c;
    };
    chk_callsign = casella("dup_callsign", "chk_callsign");
    chk_data = casella("dup_data", "chk_data");
    chk_banda = casella("dup_banda", "chk_banda");
    chk_modo = casella("dup_modo", "chk_modo");
    for (QCheckBox* c : {chk_callsign, chk_data, chk_banda, chk_modo})
        riga1->addWidget(c);
    riga1->addStretch();
    btn_cerca = pulsante(criteri, T("dup_cerca"), "btn_cerca", "#2B6CB0", "#2C5282", 100);
    riga1->addWidget(btn_cerca);
    vc->addLayout(riga1);
    auto* riga2 = new QHBoxLayout;
    chk_tolleranza = casella("dup_toll_utc", "chk_tolleranza");
    entry_tolleranza = new QLineEdit(QStringLiteral("1"), criteri);
    entry_tolleranza->setObjectName(QStringLiteral("entry_tolleranza"));
    entry_tolleranza->setFixedWidth(50);
    auto* nota = new QLabel(T("dup_toll_min"), criteri);
    nota->setStyleSheet(foglio_etichetta(dark, {"grey", "#A0AEC0"}, 10));
    riga2->addWidget(chk_tolleranza);
    riga2->addWidget(entry_tolleranza);
    riga2->addWidget(nota);
    riga2->addStretch();
    vc->addLayout(riga2);
    v->addWidget(criteri);

    lbl_risultato = new QLabel(this);
    lbl_risultato->setObjectName(QStringLiteral("lbl_risultato"));
    mostra_risultato(T("dup_premi_cerca"), "grey");
    v->addWidget(lbl_risultato);

    tabella = new QTableWidget(0, NumColonne, this);
    tabella->setObjectName(QStringLiteral("tabella_duplicati"));
    tabella->setHorizontalHeaderLabels({QStringLiteral("Sel"), T("dup_col_gruppo"), T("dup_col_data"),
                                        QStringLiteral("UTC"), QStringLiteral("Callsign"), T("dup_banda"),
                                        T("dup_modo"), QStringLiteral("RST TX"), QStringLiteral("RST RX"),
                                        QStringLiteral("Country"), T("dup_col_elimina")});
    const int larghezze[NumColonne] = {34, 50, 75, 55, 85, 55, 55, 55, 55, 140, 40};
    for (int c = 0; c < NumColonne; ++c)
        tabella->setColumnWidth(c, larghezze[c]);
    tabella->verticalHeader()->hide();
    tabella->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tabella->verticalHeader()->setDefaultSectionSize(kAltezzaRiga);
    tabella->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tabella->setSelectionBehavior(QAbstractItemView::SelectRows);
    tabella->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tabella->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tabella->setShowGrid(false);
    tabella->setFont(QFont(QStringLiteral("Arial"), 9));
    // The window's own table style; the main grid's is put back when the window closes.
    tabella->setStyleSheet(
        QStringLiteral("QTableWidget{background:%1;color:%2;font-family:Arial;font-size:9pt;"
                       "selection-background-color:#2B6CB0;selection-color:#FFFFFF;}"
                       "QHeaderView::section{background:#1A365D;color:#FFFFFF;font-family:Arial;font-size:9pt;"
                       "font-weight:bold;border:none;padding:2px;}")
            .arg(Coppia{"#F7FAFC", "#1A202C"}.per(dark), kTestoRighe.per(dark)));
    tabella->setMinimumHeight(tabella->horizontalHeader()->sizeHint().height() + kRigheVisibili * kAltezzaRiga +
                              2 * tabella->frameWidth());
    tabella->viewport()->installEventFilter(this);
    v->addWidget(tabella, 1);

    auto* pulsanti = new QHBoxLayout;
    btn_sel_tranne = pulsante(this, T("dup_sel_tranne"), "btn_sel_tranne", "#4A5568", "#2D3748");
    btn_elimina = pulsante(this, T("dup_elimina_sel"), "btn_elimina_sel", "#9C4221", "#7B3618");
    btn_annulla = pulsante(this, T("dup_annulla"), "btn_annulla", "#718096", "#4A5568", 110);
    btn_annulla->setEnabled(false);
    btn_chiudi = pulsante(this, T("chiudi"), "btn_chiudi", "#2B6CB0", "#2C5282", 100);
    for (QPushButton* b : {btn_sel_tranne, btn_elimina, btn_annulla})
        pulsanti->addWidget(b);
    pulsanti->addStretch();
    pulsanti->addWidget(btn_chiudi);
    v->addLayout(pulsanti);

    connect(btn_cerca, &QPushButton::clicked, this, [this] { cerca(); });
    connect(btn_sel_tranne, &QPushButton::clicked, this, [this] { _seleziona_default(); });
    connect(btn_elimina, &QPushButton::clicked, this, [this] { elimina_selezionati(); });
    connect(btn_annulla, &QPushButton::clicked, this, [this] { _undo(); });
    connect(btn_chiudi, &QPushButton::clicked, this, [this] { close(); });
    for (QPushButton* b : {btn_cerca, btn_sel_tranne, btn_elimina, btn_annulla, btn_chiudi})
        b->setAutoDefault(false); // Enter in the tolerance entry must not delete or close
}

void DuplicatiDialog::mostra_risultato(const QString& testo, const char* colore)
{
    lbl_risultato->setText(testo);
    lbl_risultato->setStyleSheet(foglio_etichetta(tema_scuro(), uguale(colore), 10, true));
}

void DuplicatiDialog::cerca()
{
    tabella->clearContents();
    tabella->setRowCount(0);
    m_righe.clear();
    m_spunte.clear();

    duplicati::Criteri c;
    c.callsign = chk_callsign->isChecked();
    c.data = chk_data->isChecked();
    c.banda = chk_banda->isChecked();
    c.modo = chk_modo->isChecked();
    c.tolleranza_attiva = chk_tolleranza->isChecked();
    c.tolleranza = duplicati::leggi_tolleranza(entry_tolleranza->text());
    m_gruppi = duplicati::trova_gruppi(m_app->qsos_caricati, c);

    qsizetype n = 0;
    for (const auto& g : m_gruppi)
        n += g.qsos.size();
    tabella->setRowCount(static_cast<int>(n));
    int riga = 0;
    for (qsizetype gi = 0; gi < m_gruppi.size(); ++gi) {
        const bool dark = tema_scuro();
        const QColor sfondo(kColoriGruppo[gi % 3].per(dark));
        for (const QsoPtr& q : m_gruppi[gi].qsos) {
            const QString celle[NumColonne] = {
                QStringLiteral("☐"),
                QStringLiteral("#%1").arg(gi + 1),
                data_mostrata(q->get(u"qso_date")),
                ora_mostrata(q->get(u"time_on")),
                q->get(u"call").toUpper(),
                q->get(u"band").toUpper(),
                q->get(u"mode").toUpper(),
                q->get(u"rst_sent"),
                q->get(u"rst_rcvd"),
                q->get(u"country").toUpper(),
                QStringLiteral("🗑"),
            };
            for (int col = 0; col < NumColonne; ++col) {
                auto* it = new QTableWidgetItem(celle[col]);
                it->setTextAlignment(Qt::AlignCenter);
                it->setBackground(sfondo);
                it->setForeground(QColor(kTestoRighe.per(dark)));
                tabella->setItem(riga, col, it);
            }
            m_righe.append(q);
            m_spunte.append(false);
            ++riga;
        }
    }

    if (m_gruppi.isEmpty()) {
        mostra_risultato(T("dup_nessuno"), "#48BB78");
        return;
    }
    mostra_risultato(T("dup_trovati", {{"g", m_gruppi.size()}, {"n", n}}), "#E53E3E");
    _seleziona_default();
}

void DuplicatiDialog::imposta_spunta(int riga, bool si)
{
    m_spunte[riga] = si;
    tabella->item(riga, ColSel)->setText(si ? QStringLiteral("☑") : QStringLiteral("☐"));
}

void DuplicatiDialog::_seleziona_default()
{
    int riga = 0;
    for (const auto& g : m_gruppi)
        for (qsizetype i = 0; i < g.qsos.size(); ++i)
            imposta_spunta(riga++, i > 0);
}

bool DuplicatiDialog::eventFilter(QObject* o, QEvent* e)
{
    if (o == tabella->viewport() &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick)) {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() == Qt::LeftButton && _on_click_tree(me->position().toPoint()))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

bool DuplicatiDialog::_on_click_tree(const QPoint& pos)
{
    const QModelIndex i = tabella->indexAt(pos);
    if (!i.isValid())
        return false;
    if (i.column() == ColSel) {
        imposta_spunta(i.row(), !m_spunte[i.row()]);
        return true;
    }
    if (i.column() == ColElimina) {
        _elimina_riga(i.row());
        return true;
    }
    return false;
}

void DuplicatiDialog::_elimina_riga(int riga)
{
    if (riga < 0 || riga >= m_righe.size())
        return;
    QList<int> selezionate;
    for (const QModelIndex& i : tabella->selectionModel()->selectedRows())
        selezionate.append(i.row());
    QsoList via;
    if (selezionate.size() > 1 && selezionate.contains(riga)) {
        std::sort(selezionate.begin(), selezionate.end());
        for (int r : selezionate)
            via.append(m_righe[r]);
    } else {
        via.append(m_righe[riga]);
    }
    elimina(via);
    cerca();
}

void DuplicatiDialog::elimina_selezionati()
{
    QsoList via;
    for (qsizetype r = 0; r < m_righe.size(); ++r)
        if (m_spunte[r])
            via.append(m_righe[r]);
    if (via.isEmpty()) {
        prompts().info(this, T("dup_titolo"),
                       QStringLiteral("Nessun QSO selezionato per l'eliminazione.\nUsa ☑ per selezionare le righe o "
                                      "'☑ Seleziona tutti tranne il primo'."));
        return;
    }
    if (!prompts().ask_yes_no(this, T("dup_titolo"), T("dup_conferma_bulk", {{"n", via.size()}})))
        return;
    elimina(via);
    prompts().info(this, T("dup_titolo"), T("dup_eliminati_n", {{"n", via.size()}}));
    cerca();
}

void DuplicatiDialog::elimina(const QsoList& qsos)
{
    m_undo.append(duplicati::togli(m_app->qsos_caricati, qsos));
    btn_annulla->setEnabled(true);
    if (!m_app->qsos_filtrati.isEmpty())
        m_app->qsos_filtrati = duplicati::senza(m_app->qsos_filtrati, qsos);
    // A deleted contact must not be exported or saved from the queue later.
    m_app->_coda_export = duplicati::senza(m_app->_coda_export, qsos);
    // Removing duplicates is a change of the log: closing asks to save it.
    m_app->_log_modificato = true;
    m_app->_aggiorna_tree();
}

void DuplicatiDialog::_undo()
{
    if (m_undo.isEmpty())
        return;
    // The removed records go back where they were; contacts that arrived meanwhile stay.
    m_app->_rimetti_passo(m_undo.takeLast());
    btn_annulla->setEnabled(!m_undo.isEmpty());
    cerca();
}

void DuplicatiDialog::done(int r)
{
    if (!m_tema_ripristinato) {
        m_tema_ripristinato = true;
        m_app->_ripristina_tema_ttk();
    }
    QDialog::done(r);
}

} // namespace ludrano
