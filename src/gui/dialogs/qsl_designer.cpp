/*
 * Lets the operator lay out a QSL card on a scaled canvas and prints it to PDF for the given
 * contacts. An element is a set of stored values, with its position in millimetres, plus a tag;
 * the scene items are throwaway drawings of it, found by that tag and rebuilt after a change.
 * Mouse events reach the press, drag and double-click handlers through eventFilter(), and the
 * properties panel is rebuilt for the selected index. Printing hands copies of the card and the
 * contacts to a worker, and _fine_stampa() reports the outcome. The layout is kept in one template
 * file, read when the window opens.
 */
#include "gui/dialogs/qsl_designer.h"

#include "config.h"
#include "gui/main_window.h"
#include "core/etichette_qsl.h"
#include "gui/stampa_pdf.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"
#include "pdf/canvas.h"
#include "pdf/card_qsl.h"
#include "platform/opener.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

// An item without data(0) gives an invalid QVariant, whose toInt() is 0, so the border and the
// picture read as this value.
constexpr int kTagNessuno = 0; // items of no element (border, picture) carry no tag

QLabel* intestazione(const QString& testo, QWidget* parent)
{
    auto* l = new QLabel(testo, parent);
    l->setStyleSheet(QStringLiteral("color: %1; font-weight: bold; margin-top: 6px;").arg(leggibile(QStringLiteral("#2B6CB0"), tema_scuro())));
    return l;
}

QString pulsante(const char* faccia)
{
    return foglio_pulsante(false, uguale(faccia), uguale("#2C5282"), uguale("white"), 9);
}

} // namespace

QSLCardDesignerDialog::QSLCardDesignerDialog(QWidget* parent, const QsoList& q, const QString& s)
    : QDialog(parent), qsos(q), stazione(s),
      TEMPLATE_PATH(QDir(QDir::homePath()).filePath(QStringLiteral(".adif_vek_qslcard_template.json")))
{
    setObjectName(QStringLiteral("qsl_designer"));
    // The window deletes itself once closed, so it has to be created with new, and a pointer kept
    // to it ends with the closing.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("QSL Card Designer — 140×90mm"));
    resize(1020, 620);
    setWindowModality(Qt::ApplicationModal);
    // The widgets and the scene must exist before the template is loaded, since loading writes to
    // the background label, the warning line, the properties panel and the canvas. The load is
    // silent: a template that cannot be read opens an empty card without a message.
    costruisci();
    _carica_template(true);
    solo_principale_predefinito(this);
}

void QSLCardDesignerDialog::costruisci()
{
    auto* h = new QHBoxLayout(this);
    auto* sinistra = new QVBoxLayout;
    auto* editor = new QLabel(T("qcd_editor"), this);
    editor->setStyleSheet(QStringLiteral("color:%1; font-size: 8pt;").arg(colore_secondario()));
    sinistra->addWidget(editor);
    // Scene units are pixels and stored positions are millimetres: SCALE converts between them,
    // multiplying when an element is drawn and dividing when it is dragged.
    canvas = new QGraphicsScene(0, 0, CARD_W * SCALE, CARD_H * SCALE, this);
    canvas->setBackgroundBrush(QColor("#FFFFFF"));
    vista = new QGraphicsView(canvas, this);
    vista->setObjectName(QStringLiteral("canvas"));
    vista->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vista->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vista->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    vista->setFrameShape(QFrame::NoFrame);
    vista->setStyleSheet(QStringLiteral("border: 1px solid #4A5568;"));
    // The two extra pixels make room for the 1 px style sheet border on either side, so the
    // viewport still shows the whole card.
    vista->setFixedSize(int(CARD_W * SCALE) + 2, int(CARD_H * SCALE) + 2);
    vista->viewport()->setCursor(Qt::CrossCursor);
    // A graphics view gets its mouse events on the viewport, not on itself, so the filter has to
    // sit there.
    vista->viewport()->installEventFilter(this);
    auto* bordo = canvas->addRect(QRectF(0, 0, 559, 359), QPen(QColor("#2B6CB0"), 2));
    // The picture lies below this at -1. The texts share the value 0 but are added later, and
    // among equal values Qt puts the later item on top.
    bordo->setZValue(0);
    sinistra->addWidget(vista);
    m_avviso = new QLabel(this);
    m_avviso->setObjectName(QStringLiteral("avviso_fuori_card"));
    m_avviso->setWordWrap(true);
    m_avviso->setMaximumWidth(int(CARD_W * SCALE) + 2);
    m_avviso->setStyleSheet(QStringLiteral("color: %1;").arg(leggibile(QStringLiteral("#C05621"), tema_scuro())));
    m_avviso->hide();
    sinistra->addWidget(m_avviso);
    sinistra->addStretch(1);
    h->addLayout(sinistra, 1);

    auto* scorri = new QScrollArea(this);
    scorri->setFixedWidth(280);
    scorri->setWidgetResizable(true);
    auto* pannello = new QWidget(scorri);
    auto* v = new QVBoxLayout(pannello);
    v->addWidget(intestazione(T("qcd_sfondo"), pannello));
    lbl_sfondo = new QLabel(pannello);
    lbl_sfondo->setObjectName(QStringLiteral("lbl_sfondo"));
    v->addWidget(lbl_sfondo);
    auto* riga_sfondo = new QHBoxLayout;
    auto* carica = new QPushButton(QStringLiteral("📷 Carica sfondo"), pannello);
    carica->setObjectName(QStringLiteral("carica_sfondo"));
    connect(carica, &QPushButton::clicked, this, [this] { _carica_sfondo(); });
    auto* togli = new QPushButton(QStringLiteral("✕"), pannello);
    togli->setObjectName(QStringLiteral("rimuovi_sfondo"));
    togli->setFixedWidth(30);
    connect(togli, &QPushButton::clicked, this, [this] { _rimuovi_sfondo(); });
    riga_sfondo->addWidget(carica, 1);
    riga_sfondo->addWidget(togli);
    v->addLayout(riga_sfondo);
    mostra_nome_sfondo();

    v->addWidget(intestazione(T("qcd_aggiungi_campo"), pannello));
    for (const auto& [campo, nome] : card::CAMPI()) {
        auto* b = new QPushButton(QStringLiteral("+ ") + nome, pannello);
        b->setObjectName(QStringLiteral("add_") + campo);
        // The lambda keeps its own campo and nome, as the loop's bindings are gone by the time the
        // button is clicked.
        connect(b, &QPushButton::clicked, this, [this, campo = campo, nome = nome] { _aggiungi_campo(campo, nome); });
        v->addWidget(b);
    }

    v->addWidget(intestazione(T("qcd_proprieta"), pannello));
    // This container is emptied and refilled by _aggiorna_props(). The hint below is kept outside
    // it, so that it survives the emptying and only needs showing or hiding.
    m_props = new QWidget(pannello);
    m_props->setObjectName(QStringLiteral("proprieta"));
    m_props_layout = new QVBoxLayout(m_props);
    m_props_layout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(m_props);
    m_hint = new QLabel(T("qcd_clicca_campo"), pannello);
    m_hint->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
    v->addWidget(m_hint);

    v->addWidget(intestazione(T("qcd_azioni"), pannello));
    const auto azione = [&](const QString& testo, const char* nome, auto f) {
        auto* b = new QPushButton(testo, pannello);
        b->setObjectName(QString::fromLatin1(nome));
        connect(b, &QPushButton::clicked, this, f);
        v->addWidget(b);
    };
    azione(T("qcd_elimina_sel"), "qcd_elimina_sel", [this] { _elimina_sel(); });
    azione(QStringLiteral("🧹 Azzera tutto"), "azzera", [this] { _azzera(); });
    azione(T("qcd_salva_tpl"), "qcd_salva_tpl", [this] { _salva_template(); });
    azione(T("qcd_carica_tpl"), "qcd_carica_tpl", [this] { _carica_template(false); });

    v->addWidget(intestazione(T("qcd_genera_pdf"), pannello));
    const auto scelta = [&](const QString& testo, const char* nome) {
        auto* r = new QRadioButton(testo, pannello);
        r->setObjectName(QString::fromLatin1(nome));
        v->addWidget(r);
        return r;
    };
    // The four radio buttons share one parent, where Qt would let only one of them be checked. The
    // two groups keep the page layout and the choice of contacts independent.
    auto* g_layout = new QButtonGroup(this);
    rb_1per = scelta(QStringLiteral("1 card per pagina"), "1per");
    rb_4per = scelta(QStringLiteral("2×2 per foglio A4 (da ritagliare)"), "4per");
    g_layout->addButton(rb_1per);
    g_layout->addButton(rb_4per);
    rb_1per->setChecked(true);
    auto* g_scope = new QButtonGroup(this);
    rb_tutti = scelta(QStringLiteral("Tutti i QSO (%1)").arg(qsos.size()), "tutti");
    // Over the main window the contacts are its view as it now is: the count follows it, and
    // the cards print what it shows at the click that writes them.
    if (auto* app = qobject_cast<LudranoApp*>(parentWidget())) {
        // The widest values were measured on the old contacts, so the cache is dropped together
        // with them; piu_largo() fills it again when next asked. With another kind of parent the
        // cast gives null and the contacts stay those passed in.
        connect(app, &LudranoApp::log_cambiato, this, [this, app] {
            qsos = app->_qsos_attivi();
            m_piu_largo.clear();
            rb_tutti->setText(QStringLiteral("Tutti i QSO (%1)").arg(qsos.size()));
        });
    }
    rb_primo = scelta(T("qcd_solo_primo"), "primo");
    g_scope->addButton(rb_tutti);
    g_scope->addButton(rb_primo);
    rb_tutti->setChecked(true);
    auto* genera = new QPushButton(T("qcd_genera_pdf_btn"), pannello);
    genera->setObjectName(QStringLiteral("qcd_genera_pdf_btn"));
    genera->setMinimumHeight(40);
    genera->setStyleSheet(pulsante("#2B6CB0"));
    connect(genera, &QPushButton::clicked, this, [this] { _genera_pdf(); });
    v->addWidget(genera);
    v->addStretch(1);
    scorri->setWidget(pannello);
    h->addWidget(scorri);
    _aggiorna_props();
}

QString QSLCardDesignerDialog::var_layout() const
{
    return rb_4per->isChecked() ? QStringLiteral("4per") : QStringLiteral("1per");
}

QString QSLCardDesignerDialog::var_qso_scope() const
{
    return rb_primo->isChecked() ? QStringLiteral("primo") : QStringLiteral("tutti");
}

// Needs lbl_sfondo to exist. Only the file name is shown, not the folder; without a picture the
// text turns to the secondary colour, which the other branch clears again.
void QSLCardDesignerDialog::mostra_nome_sfondo()
{
    if (bg_image_path) {
        lbl_sfondo->setText(QFileInfo(*bg_image_path).fileName());
        lbl_sfondo->setStyleSheet(QString());
    } else {
        lbl_sfondo->setText(T("qcd_no_img"));
        lbl_sfondo->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
    }
}

// Deletes the drawings that carry this tag, both the text and the selection frame. items() returns
// a list of its own, so deleting while looping does not disturb it, and removeItem() hands
// ownership over, hence the delete. The tag must be an element's: 0 would take the border and the
// picture too. The element's _id dangles afterwards until it is redrawn or cleared.
void QSLCardDesignerDialog::rimuovi_oggetti(int tag)
{
    for (QGraphicsItem* i : canvas->items())
        if (i->data(0).toInt() == tag) {
            canvas->removeItem(i);
            delete i;
        }
}

// Draws one element afresh from its stored values. The old drawing goes first, found by tag, so
// this can be called after any edit without leaving doubles. Only the drawing is adjusted to fit;
// el.dati keeps its numbers.
void QSLCardDesignerDialog::_disegna_elemento(int indice)
{
    Elemento& el = _elementi[indice];
    rimuovi_oggetti(el._tag);
    const QString testo = etichetta_canvas(el.dati);
    QFont f(QStringLiteral("Helvetica"));
    // The canvas draws nothing below 8 points: a stored size of 6 shows as 8 here but remains 6 in
    // the element.
    f.setPointSize(std::max(8, static_cast<int>(card::numero(el.dati, "font_size", 10))));
    f.setBold(card::flag(el.dati, "bold"));
    f.setItalic(card::flag(el.dati, "italic"));
    // Every line of a fixed text, as the card prints them.
    auto* t = canvas->addSimpleText(pdf::righe_card(testo).join(QChar::LineSeparator), f);
    t->setBrush(QColor(card::testo(el.dati, "color", QStringLiteral("#000000"))));
    const double x = card::numero(el.dati, "x_mm", 0) * SCALE;
    const double y = card::numero(el.dati, "y_mm", 0) * SCALE;
    const QSizeF dim = t->boundingRect().size();
    const QString align = card::testo(el.dati, "align");
    // x_mm is an anchor, whose meaning depends on the alignment. For an anchor at 200 px and a
    // text 60 px wide, the left edge falls at 200 for left, 170 for center and 140 for right. Any
    // other value counts as left.
    const double sinistra = align == u"center" ? x - dim.width() / 2 : align == u"right" ? x - dim.width() : x;
    // A text that would run off the card, or lie nearer an edge than the card's margin, shows
    // moved in to that margin, as the card prints it, where it can be picked up again; the line
    // under the canvas names one that ran off.
    const QRectF card_px(0, 0, CARD_W * SCALE, CARD_H * SCALE);
    const double m = pdf::kMargineCard * SCALE;
    // The lower limit is applied last, so a text too wide for the card starts at the left margin.
    // With a card of 500 px, a margin of 10 and a text of 520, the upper limit is -30 and the
    // result is 10. std::clamp would not do, as it requires the lower limit not to exceed the
    // upper.
    const QPointF dove(std::max(m, std::min(sinistra, card_px.width() - m - dim.width())),
                       std::max(m, std::min(y, card_px.height() - m - dim.height())));
    t->setPos(dove);
    t->setData(0, el._tag);
    t->setData(1, true); // an element's text
    el._id = t;
    // Only the selected element gets the dashed frame, 2 px outside its text. It carries the same
    // tag, so it goes away with the text and a click on it finds the element.
    if (_sel_idx && *_sel_idx == indice) {
        QPen p(QColor("#E53E3E"), 1);
        p.setDashPattern({3, 3});
        auto* r = canvas->addRect(t->sceneBoundingRect().adjusted(-2, -2, 2, 2), p);
        r->setData(0, el._tag);
    }
    aggiorna_avviso();
}

// What the canvas shows in place of a printed value: a fixed text shows its own words, a field its
// label, or its key when it has no label.
QString QSLCardDesignerDialog::etichetta_canvas(const card::Elemento& e)
{
    const QString campo = card::campo(e);
    if (campo == QStringView(card::STATICO))
        return card::testo(e, "testo_statico", QStringLiteral("Testo fisso"));
    return card::etichetta_campo(campo).value_or(campo);
}

namespace {

// An element's name in a list of them: a long fixed text is cut short.
QString nome_in_elenco(const QString& t)
{
    // The ellipsis counts towards the limit: 30 characters stay whole, while 31 become the first
    // 29 plus the ellipsis, again 30.
    constexpr qsizetype kMassimo = 30;
    return t.size() <= kMassimo ? t : t.left(kMassimo - 1) + u'…';
}

} // namespace

// The widest value a field prints among the contacts, measured once for each pair of field and
// face and then kept. The reference points into m_piu_largo, so it must not be held past the
// clear() that follows a change of the log.
const QString& QSLCardDesignerDialog::piu_largo(const card::Elemento& e)
{
    const QString campo = card::campo(e), faccia = pdf::faccia_card(e);
    // A new entry starts as an empty string and keeps it when no contact has a value for the
    // field. That result is cached too, and the caller reads it as nothing to judge.
    const auto [voce, nuova] = m_piu_largo.try_emplace({campo, faccia});
    if (nuova) {
        // Widths grow with the size alike for every text of a face: one size tells the widest.
        const pdf::MetrichePdf m = pdf::metriche_pdf(pdf::font_pdf(faccia, 10));
        QSet<QString> visti;
        // Below any real width, so the first value that is not empty is taken even if it measures
        // 0.
        double massimo = -1;
        for (const QsoPtr& q : qsos) {
            QString v = _valore_campo(campo, *q);
            if (v.isEmpty() || visti.contains(v))
                continue;
            if (const double w = m.horizontalAdvance(v); w > massimo) {
                massimo = w;
                voce->second = v;
            }
            // The value goes into the set only after it was measured and copied, because the move
            // empties it. A value shared by many contacts is thus measured once.
            visti.insert(std::move(v));
        }
    }
    return voce->second;
}

// Works through the whole list each time, since the line names every element that runs off and not
// just the one last changed. The cache in piu_largo() keeps this affordable during a drag, when it
// runs on each move.
void QSLCardDesignerDialog::aggiorna_avviso()
{
    // Judged on the text the canvas shows and, for a field, on the widest value it will
    // print for the contacts, placed as the card prints them.
    QStringList fuori;
    for (const Elemento& el : _elementi) {
        const QString t = etichetta_canvas(el.dati);
        const bool campo = card::campo(el.dati) != QStringView(card::STATICO);
        const QString valore = campo ? piu_largo(el.dati) : QString();
        // Either text is enough to name the element. Empty texts are left out of the judgement, so
        // a field without values is judged on its label alone.
        if ((!t.isEmpty() && !pdf::posa_testo_card(el.dati, t).come_posto) ||
            (!valore.isEmpty() && !pdf::posa_testo_card(el.dati, valore).come_posto))
            fuori << nome_in_elenco(t);
    }
    m_avviso->setText(fuori.isEmpty() ? QString() : T("qcd_fuori_card", {{"testo", fuori.join(QStringLiteral(", "))}}));
    m_avviso->setVisible(!fuori.isEmpty());
}

// Takes the drawings off the canvas but leaves the elements. It has to run before _elementi is
// cleared, because the tags needed to find the drawings are in that list.
void QSLCardDesignerDialog::togli_elementi()
{
    for (Elemento& el : _elementi) {
        rimuovi_oggetti(el._tag);
        el._id = nullptr;
    }
}

// Used when the selection may have moved to another element, whose old frame has to go as well.
// Drawing in list order also restores the stacking, as a single redraw puts its element on top.
void QSLCardDesignerDialog::_ridisegna_tutto()
{
    togli_elementi();
    for (int i = 0; i < static_cast<int>(_elementi.size()); ++i)
        _disegna_elemento(i);
}

// Returns the index of the topmost element near the point. The search covers 4 px each way, so
// thin texts are easier to hit: for a click at (100, 50) it spans 96 to 104 and 46 to 54.
std::optional<int> QSLCardDesignerDialog::_find_elemento_at(QPointF p) const
{
    const auto sotto = canvas->items(QRectF(p.x() - 4, p.y() - 4, 8, 8), Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (const QGraphicsItem* i : sotto) {
        const int tag = i->data(0).toInt();
        // The border and the picture may lie under the pointer too; they are passed over so that
        // the search goes on to an element beneath or beside them.
        if (tag == kTagNessuno)
            continue;
        // Tags stay with their element while indices shift after a deletion, so the index is
        // looked up each time.
        for (int k = 0; k < static_cast<int>(_elementi.size()); ++k)
            if (_elementi[k]._tag == tag)
                return k;
    }
    return std::nullopt;
}

// Selects what lies under the pointer; a press on an empty spot clears the selection. The
// selection is set first because both the redraw and the panel read it.
void QSLCardDesignerDialog::_on_press(QPointF p)
{
    _sel_idx = _find_elemento_at(p);
    _drag_data = p;
    _ridisegna_tutto();
    _aggiorna_props();
}

void QSLCardDesignerDialog::_on_drag(QPointF p)
{
    if (!_sel_idx)
        return;
    // The shift since the last mouse event, not since the press: _drag_data is brought up to date
    // below at each move, or the same distance would be added again.
    const QPointF d = p - _drag_data;
    card::Elemento& e = _elementi[*_sel_idx].dati;
    // An anchor that lay off the card moves on from the card's edge.
    e["x_mm"] = std::clamp(std::clamp(card::numero(e, "x_mm", 0), 0.0, CARD_W) + d.x() / SCALE, 0.0, CARD_W);
    // For instance, a y_mm of -10 first counts as 0, so a move of 3 mm down gives 3 and not -7.
    // The outer clamp then keeps the result on the card.
    e["y_mm"] = std::clamp(std::clamp(card::numero(e, "y_mm", 0), 0.0, CARD_H) + d.y() / SCALE, 0.0, CARD_H);
    _drag_data = p;
    // The panel is not rebuilt, as it shows no position.
    _disegna_elemento(*_sel_idx);
}

// Edits a fixed text in place; on a field or an empty spot it does nothing. Qt delivers a press
// before the double click, so the element is already selected by then.
void QSLCardDesignerDialog::_on_dbl(QPointF p)
{
    const auto i = _find_elemento_at(p);
    if (!i || card::campo(_elementi[*i].dati) != QStringView(card::STATICO))
        return;
    card::Elemento& e = _elementi[*i].dati;
    const auto t = prompts().ask_text(this, QStringLiteral("Testo fisso"), QStringLiteral("Inserisci il testo:"),
                                      card::testo(e, "testo_statico", QStringLiteral("Testo fisso")));
    // No value means that the prompt was cancelled, and the text stays as it was.
    if (!t)
        return;
    e["testo_statico"] = t->toStdString();
    _disegna_elemento(*i);
    // The panel holds its own copy of the text in a line edit, which would otherwise go on showing
    // the old words.
    _aggiorna_props();
}

// Throws the panel's rows away and builds them anew for the selected element. The widgets are
// deleted at once, so this must not be called from a signal of one of them; their handlers store
// the value and redraw the element only.
void QSLCardDesignerDialog::_aggiorna_props()
{
    while (QLayoutItem* it = m_props_layout->takeAt(0)) {
        // A row is a nested layout, and deleting a layout does not delete the widgets it arranges,
        // so they are deleted one by one first. For a spacer widget() is null, and deleting null
        // does nothing.
        if (QLayout* l = it->layout())
            while (QLayoutItem* sub = l->takeAt(0)) {
                delete sub->widget();
                delete sub;
            }
        delete it->widget();
        delete it;
    }
    m_hint->setVisible(!_sel_idx);
    if (!_sel_idx)
        return;
    // The handlers keep the index and look the element up at each use, since a reference would
    // dangle when the vector grows. The index stays right because adding, deleting, clearing and
    // loading all rebuild the panel.
    const int idx = *_sel_idx;
    card::Elemento& e = _elementi[idx].dati;
    const auto riga = [this](const QString& etichetta) {
        auto* r = new QHBoxLayout;
        auto* l = new QLabel(etichetta, m_props);
        l->setFixedWidth(80);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        r->addWidget(l);
        m_props_layout->addLayout(r);
        return r;
    };
    if (card::campo(e) == QStringView(card::STATICO)) {
        auto* r = riga(T("qcd_testo"));
        auto* t = new QLineEdit(card::testo(e, "testo_statico", QStringLiteral("Testo fisso")), m_props);
        t->setObjectName(QStringLiteral("prop_testo"));
        t->setFixedWidth(140);
        // textEdited fires for the operator's typing only, not for a text set by the program.
        connect(t, &QLineEdit::textEdited, this, [this, idx](const QString& s) {
            _elementi[idx].dati["testo_statico"] = s.toStdString();
            _disegna_elemento(idx);
        });
        r->addWidget(t);
        r->addStretch(1);
    }
    {
        auto* r = riga(T("qcd_dimensione"));
        const auto fs = e.find("font_size");
        const QString dim = fs != e.end() && fs->is_number() ? QString::number(fs->get<double>()) : QStringLiteral("12");
        auto* s = new QLineEdit(dim, m_props);
        s->setObjectName(QStringLiteral("prop_size"));
        s->setFixedWidth(50);
        s->setAlignment(Qt::AlignCenter);
        connect(s, &QLineEdit::textEdited, this, [this, idx](const QString& t) {
            // A text that does not read as a whole number leaves the last size in force. A number
            // outside the limits is stored as the nearest limit, while the line edit keeps what
            // was typed.
            const auto n = qsl::leggi_intero(t);
            if (!n)
                return;
            _elementi[idx].dati["font_size"] = std::clamp(*n, card::CORPO_MIN, card::CORPO_MAX);
            _disegna_elemento(idx);
        });
        r->addWidget(s);
        r->addStretch(1);
    }
    {
        auto* r = new QHBoxLayout;
        auto* b = new QCheckBox(T("qcd_grassetto"), m_props);
        b->setObjectName(QStringLiteral("prop_bold"));
        b->setChecked(card::flag(e, "bold"));
        auto* i = new QCheckBox(T("qcd_corsivo"), m_props);
        i->setObjectName(QStringLiteral("prop_italic"));
        i->setChecked(card::flag(e, "italic"));
        // One handler serves both boxes and stores both states. It is connected after the
        // setChecked() calls, so filling in the starting state does not count as an edit.
        const auto salva = [this, idx, b, i] {
            _elementi[idx].dati["bold"] = b->isChecked();
            _elementi[idx].dati["italic"] = i->isChecked();
            _disegna_elemento(idx);
        };
        connect(b, &QCheckBox::toggled, this, salva);
        connect(i, &QCheckBox::toggled, this, salva);
        r->addSpacing(84);
        r->addWidget(b);
        r->addWidget(i);
        r->addStretch(1);
        m_props_layout->addLayout(r);
    }
    {
        auto* r = riga(T("qcd_colore"));
        auto* c = new QPushButton(m_props);
        c->setObjectName(QStringLiteral("prop_colore"));
        c->setFixedSize(40, 24);
        const auto tinta = [c](const QString& col) { c->setStyleSheet(QStringLiteral("background: %1;").arg(col)); };
        tinta(card::testo(e, "color", QStringLiteral("#000000")));
        connect(c, &QPushButton::clicked, this, [this, idx, tinta] {
            // The colour is read at the click and not when the panel was built, so a second choice
            // starts from the first one.
            const QColor ora(card::testo(_elementi[idx].dati, "color", QStringLiteral("#000000")));
            const auto scelto = prompts().choose_color(this, T("qcd_colore"), ora);
            if (!scelto || !scelto->isValid())
                return;
            // Stored as a # with six capital hex digits, without transparency: pure red becomes
            // #FF0000.
            const QString nome = scelto->name(QColor::HexRgb).toUpper();
            _elementi[idx].dati["color"] = nome.toStdString();
            tinta(nome);
            _disegna_elemento(idx);
        });
        r->addWidget(c);
        r->addStretch(1);
    }
    {
        auto* r = riga(T("qcd_allinea"));
        const QString ora = card::testo(e, "align", QStringLiteral("left"));
        const std::pair<const char*, const char*> voci[] = {{"◀", "left"}, {"▬", "center"}, {"▶", "right"}};
        for (const auto& [segno, valore] : voci) {
            auto* b = new QPushButton(QString::fromUtf8(segno), m_props);
            b->setObjectName(QStringLiteral("prop_align_") + QString::fromLatin1(valore));
            b->setFixedSize(30, 24);
            b->setStyleSheet(pulsante(ora == QLatin1String(valore) ? "#2B6CB0" : "#4A5568"));
            // A std::string of its own, so that the element stores text and not a bare pointer.
            const std::string v = valore;
            connect(b, &QPushButton::clicked, this, [this, idx, v] {
                _elementi[idx].dati["align"] = v;
                _disegna_elemento(idx);
            });
            r->addWidget(b);
        }
        r->addStretch(1);
    }
}

// A field can be on the card once, whereas fixed texts may be added again and again. The new
// element becomes the selected one, ready for editing.
void QSLCardDesignerDialog::_aggiungi_campo(const QString& campo, const QString& nome)
{
    if (campo != QStringView(card::STATICO)) {
        const bool presente = std::any_of(_elementi.begin(), _elementi.end(),
                                          [&](const Elemento& e) { return card::campo(e.dati) == campo; });
        if (presente) {
            prompts().info(this, QStringLiteral("Info"), QStringLiteral("Il campo '%1' è già sulla card.").arg(nome));
            return;
        }
    }
    // The tag counter only goes up, so a deleted element's tag is not given to a new one. The
    // drawing pointer stays null until the redraw below fills it.
    _elementi.push_back({card::nuovo_elemento(campo, static_cast<int>(_elementi.size())), ++m_ultimo_tag, nullptr});
    _sel_idx = static_cast<int>(_elementi.size()) - 1;
    _ridisegna_tutto();
    _aggiorna_props();
}

// The drawing is removed first, while the element still holds its tag. The other drawings need no
// redraw: they are tied to tags, which the shift of indices does not touch.
void QSLCardDesignerDialog::_elimina_sel()
{
    if (!_sel_idx)
        return;
    rimuovi_oggetti(_elementi[*_sel_idx]._tag);
    _elementi.erase(_elementi.begin() + *_sel_idx);
    // After the erase the old index means the next element, or lies past the end, so it must be
    // gone before the panel is rebuilt.
    _sel_idx.reset();
    // No element is drawn here, and drawing is what otherwise refreshes the warning line.
    aggiorna_avviso();
    _aggiorna_props();
}

// Clears the elements only, after a confirmation; the background picture stays.
void QSLCardDesignerDialog::_azzera()
{
    if (!prompts().ask_yes_no(this, QStringLiteral("Azzera"), QStringLiteral("Rimuovere tutti i campi dalla card?")))
        return;
    togli_elementi();
    _elementi.clear();
    _sel_idx.reset();
    aggiorna_avviso();
    _aggiorna_props();
}

void QSLCardDesignerDialog::_carica_sfondo()
{
    const QString path = prompts().open_file(
        this, T("qcd_sel_sfondo"), QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp *.gif);;Tutti i file (*.*)"));
    if (path.isEmpty())
        return;
    bg_image_path = path;
    mostra_nome_sfondo();
    _aggiorna_bg_canvas();
}

// Puts the picture at bg_image_path on the canvas in place of the earlier one. The old item goes
// before the new file is read, so a picture that cannot be read leaves the canvas without one.
// With silent set, the failure is not reported.
void QSLCardDesignerDialog::_aggiorna_bg_canvas(bool silent)
{
    if (!bg_image_path)
        return;
    if (m_sfondo) {
        canvas->removeItem(m_sfondo);
        delete m_sfondo;
        m_sfondo = nullptr;
    }
    // Read straight at the canvas size, so that a huge picture is never held whole.
    QImageReader lettore(*bg_image_path);
    // Has to be set before read(). The picture is stretched to the card's size, whatever its own
    // proportions.
    lettore.setScaledSize(QSize(int(CARD_W * SCALE), int(CARD_H * SCALE)));
    const QImage img = lettore.read();
    if (img.isNull()) {
        if (!silent)
            prompts().warning(this, QStringLiteral("Attenzione"),
                              QStringLiteral("Impossibile caricare l'immagine:\n") + lettore.errorString());
        return;
    }
    m_sfondo = canvas->addPixmap(QPixmap::fromImage(img));
    // Below the border and the texts, which lie at 0, although the picture may be added after
    // them.
    m_sfondo->setZValue(-1);
}

void QSLCardDesignerDialog::_rimuovi_sfondo()
{
    bg_image_path.reset();
    if (m_sfondo) {
        canvas->removeItem(m_sfondo);
        delete m_sfondo;
        // The pointer must not outlive the item, since it is what tells whether there is a picture
        // to remove.
        m_sfondo = nullptr;
    }
    mostra_nome_sfondo();
}

// Saves the picture's path and the stored values of the elements. Tags, drawings and the selection
// belong to this window and are made anew on loading.
void QSLCardDesignerDialog::_salva_template()
{
    card::Template t;
    t.bg_image_path = bg_image_path;
    for (const Elemento& e : _elementi)
        t.elementi.push_back(e.dati);
    try {
        // A failure arrives as an exception and ends in a message, so the success message below
        // appears only when the file was written.
        card::salva_template(TEMPLATE_PATH, t);
    } catch (const std::exception& e) {
        prompts().error(this, T("dxc_errore"), QString::fromUtf8(e.what()));
        return;
    }
    prompts().info(this, QStringLiteral("Salvato"), QStringLiteral("Template salvato in:\n") + TEMPLATE_PATH);
}

void QSLCardDesignerDialog::_carica_template(bool silent)
{
    using Stato = card::LetturaTemplate::Stato;
    // The file is read in full before anything is touched, so when it is absent or unreadable the
    // present card remains. A partly readable one still replaces the card with what could be read,
    // and the error is told at the end unless silent.
    card::LetturaTemplate r = card::carica_template(TEMPLATE_PATH);
    if (r.stato == Stato::Assente)
        return;
    if (r.stato == Stato::Illeggibile) {
        if (!silent)
            prompts().error(this, T("dxc_errore"), r.errore);
        return;
    }
    // The drawings go before the list that holds their tags, and the selection before the panel is
    // rebuilt.
    togli_elementi();
    _elementi.clear();
    _sel_idx.reset();
    aggiorna_avviso();
    _aggiorna_props();
    bg_image_path = r.t.bg_image_path;
    if (m_sfondo) {
        canvas->removeItem(m_sfondo);
        delete m_sfondo;
        m_sfondo = nullptr;
    }
    // The saved picture may have been moved or deleted. The label then says that there is none,
    // but bg_image_path keeps the path, and a later save writes it again.
    if (bg_image_path && QFileInfo::exists(*bg_image_path)) {
        mostra_nome_sfondo();
        _aggiorna_bg_canvas(silent);
    } else {
        lbl_sfondo->setText(T("qcd_no_img"));
        lbl_sfondo->setStyleSheet(QStringLiteral("color:%1;").arg(colore_secondario()));
    }
    for (card::Elemento& e : r.t.elementi) {
        // Loaded elements get fresh tags, as the file holds none. Each is added before it is
        // drawn, because drawing works by index; none is selected.
        _elementi.push_back({std::move(e), ++m_ultimo_tag, nullptr});
        _disegna_elemento(static_cast<int>(_elementi.size()) - 1);
    }
    if (silent)
        return;
    if (r.stato == Stato::Parziale)
        prompts().error(this, T("dxc_errore"), r.errore);
    else
        prompts().info(this, QStringLiteral("Caricato"), QStringLiteral("Template caricato."));
}

QString QSLCardDesignerDialog::_valore_campo(const QString& campo, const Qso& qso) const
{
    return card::valore_campo(campo, qso, stazione);
}

// The print under way, with what its outcome tells.
struct QSLCardDesignerDialog::Stampa {
    qsizetype card = 0;
    QStringList nomi; // of the elements, in card order, as they were at the click
    // Shared with the worker's function, which fills it. If the window lets the print go, the
    // worker's share keeps the list alive until it is done.
    std::shared_ptr<std::vector<int>> adattati = std::make_shared<std::vector<int>>();
    std::unique_ptr<StampaPdf> pdf;
};

// Defined here and not inline because deleting m_stampa needs the full Stampa type, which only
// this source has.
QSLCardDesignerDialog::~QSLCardDesignerDialog() = default;

ProgressoPdfDialog* QSLCardDesignerDialog::progresso_stampa() const
{
    return m_stampa ? m_stampa->pdf->progresso() : nullptr;
}

// Asks for a path, gets the write confirmed, then starts a worker on copies of the card and the
// contacts. It returns while the print is still running; _fine_stampa() takes over at its end.
void QSLCardDesignerDialog::_genera_pdf()
{
    // One print at a time: a click during a print brings up the one under way and starts no other.
    if (m_stampa) {
        m_stampa->pdf->mostra();
        return;
    }
    if (_elementi.empty()) {
        prompts().warning(this, QStringLiteral("Attenzione"),
                          QStringLiteral("Aggiungi almeno un campo alla card prima di generare il PDF."));
        return;
    }
    // Called twice, because the log may change while the prompts are open. The first call spares
    // the operator the prompts when there is nothing to print, and the second decides what is
    // printed.
    const auto da_stampare_ora = [this] { return var_qso_scope() == u"primo" ? qsos.mid(0, 1) : qsos; };
    if (da_stampare_ora().isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), QStringLiteral("Nessun QSO da stampare."));
        return;
    }
    const QString path = prompts().save_file(this, T("qcd_salva_pdf"),
                                             qsl::nome_file_sicuro(stazione + QStringLiteral("_QSL_cards.pdf")),
                                             QStringLiteral(".pdf"), QStringLiteral("PDF files (*.pdf)"));
    LudranoApp* app = app_sopra(this);
    if (path.isEmpty())
        return;
    std::optional<LudranoApp::ScritturaConfermata> conferma;
    // Without a main window above there is nothing to confirm, and conferma stays empty. With one,
    // an empty answer stops the print here.
    if (app && !(conferma = app->_conferma_scrittura(this, path, {LudranoApp::Scrittura::AltroFile})))
        return;
    // The contacts as they are at the operator's last confirmation.
    const QsoList da_stampare = da_stampare_ora();
    if (da_stampare.isEmpty()) {
        // No print will take the confirmation over, so it is concluded here as not written.
        if (conferma)
            app->_scrittura_conclusa(*conferma, false);
        prompts().warning(this, QStringLiteral("Attenzione"), QStringLiteral("Nessun QSO da stampare."));
        return;
    }
    // The card as it is now: what the operator changes meanwhile is for the next print.
    pdf::CardPdf c;
    c.bg_image_path = bg_image_path;
    c.stazione = stazione;
    c.quattro_per_foglio = var_layout() != u"1per";
    auto stampa = std::make_unique<Stampa>();
    for (const Elemento& e : _elementi) {
        c.elementi.push_back(e.dati);
        // Names and elements are added in the same order, so that position i in adattati and in
        // nomi means the same element when the outcome is told.
        stampa->nomi << nome_in_elenco(etichetta_canvas(e.dati));
    }
    stampa->card = da_stampare.size();
    // The worker prints copies: the records stay the log's, free to change meanwhile.
    stampa->pdf = std::make_unique<StampaPdf>(
        this, std::move(conferma), path,
        [copie = copia_log(da_stampare).copie, c = std::move(c),
         adattati = stampa->adattati](const QString& file, pdf::Avanzamento& avanzamento) {
            *adattati = pdf::scrivi_card(file, c, copie, &avanzamento);
        },
        // The writing takes some two thirds of the time.
        StampaPdf::Passi{"qcd_pdf_titolo", "qcd_pdf_impagina", "qcd_pdf_scrive", 0.3},
        [this] { _fine_stampa(); });
    // Set last: while m_stampa is empty, _fine_stampa() returns at once and a further click may
    // start a print.
    m_stampa = std::move(stampa);
}

void QSLCardDesignerDialog::_fine_stampa()
{
    // Nothing to tell when the window has already let the print go, or while it is still running.
    if (!m_stampa || m_stampa->pdf->in_corso())
        return;
    // Its mark among the writes under way goes once the outcome below was told.
    const std::unique_ptr<Stampa> stampa = std::move(m_stampa);
    // The print is concluded before the progress window closes, and both come before any message,
    // so no prompt opens beneath the modal progress window.
    const bool scritto = stampa->pdf->concludi();
    stampa->pdf->chiudi_progresso();
    // A reference into the print held by stampa, which therefore has to live until the end of this
    // method.
    const pdf::LavoroPdf& lavoro = stampa->pdf->lavoro();
    // The operator asked for the cancelling, so it ends without a message.
    if (lavoro.annullato())
        return;
    if (!scritto) {
        prompts().error(this, QStringLiteral("Errore PDF"), lavoro.errore());
        return;
    }
    const auto n = stampa->card;
    // One contact gives "1 card." and three give "3 cards."
    QString testo = QStringLiteral("PDF salvato con %1 card%2.\n").arg(n).arg(n > 1 ? "s" : "");
    // Whatever did not print as placed is named, with the number of cards it concerns.
    QStringList spostati;
    const std::vector<int>& adattati = *stampa->adattati;
    // Stops at the shorter of the two lists, so an unfilled adattati names nothing. With names A
    // and B and counts 0 and 5, the message lists "B (5 card)".
    for (std::size_t i = 0; i < adattati.size() && i < std::size_t(stampa->nomi.size()); ++i)
        if (adattati[i] > 0)
            spostati << QStringLiteral("%1 (%2 card)").arg(stampa->nomi[qsizetype(i)]).arg(adattati[i]);
    if (!spostati.isEmpty())
        testo += T("qcd_adattati", {{"testo", spostati.join(QStringLiteral(", "))}}) + u'\n';
    prompts().info(this, QStringLiteral("PDF generato"), testo + lavoro.percorso());
    if (QFileInfo::exists(lavoro.percorso()))
        platform::apri_file(lavoro.percorso());
}

// Lets go of a print still under way when the window closes. m_stampa is emptied first, so a late
// call to _fine_stampa() finds nothing and returns.
void QSLCardDesignerDialog::_lascia_stampa()
{
    if (const std::unique_ptr<Stampa> stampa = std::move(m_stampa))
        stampa->pdf->lascia();
}

// accept() and reject() both end here, and closing the window goes through reject(). The print is
// let go before the base class closes the window, which is then deleted.
void QSLCardDesignerDialog::done(int r)
{
    _lascia_stampa();
    QDialog::done(r);
}

// Turns left-button events on the canvas into calls with scene coordinates; other objects and
// event types go to the base class.
bool QSLCardDesignerDialog::eventFilter(QObject* o, QEvent* e)
{
    if (o != vista->viewport())
        return QDialog::eventFilter(o, e);
    if (e->type() != QEvent::MouseButtonPress && e->type() != QEvent::MouseMove
        && e->type() != QEvent::MouseButtonDblClick && e->type() != QEvent::MouseButtonRelease)
        return QDialog::eventFilter(o, e);
    // The cast holds because the four types let through above are all delivered as QMouseEvent.
    auto* me = static_cast<QMouseEvent*>(e);
    // Viewport pixels become scene coordinates, the ones in which the elements are drawn and
    // searched.
    const QPointF p = vista->mapToScene(me->position().toPoint());
    if (e->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton)
        _on_press(p);
    else if (e->type() == QEvent::MouseMove && (me->buttons() & Qt::LeftButton))
        _on_drag(p);
    else if (e->type() == QEvent::MouseButtonDblClick && me->button() == Qt::LeftButton)
        _on_dbl(p);
    // Releases and the other buttons are swallowed as well, so the view does no mouse handling of
    // its own on top of this. A move is tested with buttons(), since button() names no button
    // during one.
    return true;
}

} // namespace ludrano
