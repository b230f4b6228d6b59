// Every window of the program, at the size it opens with, in both languages and both
// appearances: each label, button, box title and entry hint has room for its text (a label
// that elides shows the whole text as its tooltip, a wrapping label has the height of all
// its lines), no form scrolls sideways, no control is laid over its neighbour, and every
// text stands out from the background it is drawn on.

#include "config.h"
#include "core/importazione.h"
#include "core/normalizzazione.h"
#include "core/orologio.h"
#include "core/toolbar.h"
#include "gui/dialogs/anno_pdf.h"
#include "gui/dialogs/coda_export.h"
#include "gui/dialogs/calcolatore_distanza.h"
#include "gui/dialogs/colonne_griglia.h"
#include "gui/dialogs/colonne_pdf.h"
#include "gui/dialogs/colori_dialog.h"
#include "gui/dialogs/completa_campi.h"
#include "gui/dialogs/duplicati_dialog.h"
#include "gui/dialogs/dxcluster_window.h"
#include "gui/dialogs/eqsl_unconfirmed.h"
#include "gui/dialogs/filtri_dialog.h"
#include "gui/dialogs/formato_pdf.h"
#include "gui/dialogs/genera_pdf.h"
#include "gui/dialogs/gestione_profili.h"
#include "gui/dialogs/hamqth_dialog.h"
#include "gui/dialogs/import_preview.h"
#include "gui/dialogs/imposta_colonna.h"
#include "gui/dialogs/impostazioni_radio.h"
#include "gui/dialogs/opzioni_registro_pdf.h"
#include "gui/dialogs/personalizza_toolbar.h"
#include "gui/dialogs/preferenze.h"
#include "gui/dialogs/progresso_pdf.h"
#include "gui/dialogs/qsl_manager.h"
#include "gui/dialogs/qsl_master.h"
#include "gui/dialogs/satellite.h"
#include "gui/dialogs/storico_dialog.h"
#include "gui/dialogs/unisci_dialog.h"
#include "gui/dialogs/wizard_primo_avvio.h"
#include "gui/lavoro_rete.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/widgets/etichetta_ridotta.h"
#include "host_windows_scriptato.h"
#include "http_server.h"
#include "radio/omnirig.h"
#include "rig_simulato.h"
#include "scripted_prompts.h"
#include "test_env.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QScreen>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>

#include <map>
#include <set>

#include <cmath>

using namespace ludrano;
using namespace ludrano::test;

namespace {

QString nome(const QWidget* w)
{
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// The text as drawn: a single & marks the shortcut letter and takes no room.
QString senza_mnemonico(QString s)
{
    s.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    s.remove(u'&');
    s.replace(u'\x01', u'&');
    return s;
}

// The texts of `radice` drawn wider than their room, one line each.
QStringList testi_tagliati(QWidget* radice)
{
    QStringList out;
    for (QLabel* l : radice->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(radice) || l->text().isEmpty() || l->width() <= 1)
            continue;
        // A wrapping label needs the height of all its lines at the width it has.
        if (l->wordWrap()) {
            const int serve = l->heightForWidth(l->width());
            if (serve > l->height() + 1)
                out << QStringLiteral("%1 \"%2\": %3 high at its width %4 > %5")
                           .arg(nome(l), l->text().left(40))
                           .arg(serve)
                           .arg(l->width())
                           .arg(l->height());
            continue;
        }
        if (auto* e = qobject_cast<EtichettaRidotta*>(l); e && (!e->ridotta() || e->toolTip() == e->text()))
            continue;
        int necessaria = 0;
        if (Qt::mightBeRichText(l->text())) {
            QTextDocument d;
            d.setDefaultFont(l->font());
            d.setDocumentMargin(0);
            d.setHtml(l->text());
            necessaria = static_cast<int>(d.idealWidth());
        } else {
            for (const QString& riga : l->text().split(u'\n'))
                necessaria = std::max(necessaria, l->fontMetrics().horizontalAdvance(riga));
        }
        const int spazio = l->contentsRect().width() - 2 * l->margin() - std::max(0, l->indent());
        if (necessaria > spazio + 1)
            out << QStringLiteral("%1 \"%2\": %3 > %4").arg(nome(l), l->text()).arg(necessaria).arg(spazio);
    }
    // Buttons, tick boxes and radio buttons: the text inside the face or beside the indicator.
    for (QAbstractButton* b : radice->findChildren<QAbstractButton*>()) {
        auto* p = qobject_cast<QPushButton*>(b);
        const bool spunta = qobject_cast<QCheckBox*>(b) != nullptr;
        if (!(p || spunta || qobject_cast<QRadioButton*>(b)) || !b->isVisibleTo(radice) || b->text().isEmpty() ||
            b->width() <= 1)
            continue;
        if (auto* r = qobject_cast<PulsanteRidotto*>(b); r && (!r->ridotto() || r->toolTip() == r->text()))
            continue;
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        opt.features = p && p->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        const QStyle::SubElement dove = p ? QStyle::SE_PushButtonContents
                                          : spunta ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        const QRect dentro = b->style()->subElementRect(dove, &opt, b);
        int necessaria = b->fontMetrics().horizontalAdvance(senza_mnemonico(b->text()));
        if (!b->icon().isNull())
            necessaria += b->iconSize().width() + 4;
        if (necessaria > dentro.width() + 1)
            out << QStringLiteral("%1 \"%2\": %3 > %4").arg(nome(b), b->text()).arg(necessaria).arg(dentro.width());
    }
    // Box titles, drawn bold by the style.
    for (QGroupBox* g : radice->findChildren<QGroupBox*>()) {
        if (!g->isVisibleTo(radice) || g->title().isEmpty())
            continue;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.subControls = QStyle::SC_GroupBoxLabel | (g->isCheckable() ? QStyle::SC_GroupBoxCheckBox : QStyle::SC_None);
        const QRect titolo = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        QFont f = g->font();
        f.setBold(true);
        const int necessaria = QFontMetrics(f).horizontalAdvance(senza_mnemonico(g->title()));
        const int spazio = g->width() - titolo.left() - 2;
        if (necessaria > spazio + 1)
            out << QStringLiteral("%1 \"%2\": %3 > %4").arg(nome(g), g->title()).arg(necessaria).arg(spazio);
    }
    // The hint an empty entry shows.
    for (QLineEdit* e : radice->findChildren<QLineEdit*>()) {
        if (!e->isVisibleTo(radice) || !e->text().isEmpty() || e->placeholderText().isEmpty() || e->width() <= 1)
            continue;
        QStyleOptionFrame opt;
        opt.initFrom(e);
        opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
        const QMargins m = e->textMargins();
        // Two pixels of the entry's own side margin on each side.
        const int spazio =
            e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e).width() - m.left() - m.right() - 4;
        const int necessaria = e->fontMetrics().horizontalAdvance(e->placeholderText());
        if (necessaria > spazio + 1)
            out << QStringLiteral("%1 hint \"%2\": %3 > %4").arg(nome(e), e->placeholderText()).arg(necessaria).arg(spazio);
    }
    return out;
}

// Whether the layout `l`, or one nested in it, places `w`.
bool dispone(QLayout* l, const QWidget* w)
{
    for (int i = 0; i < l->count(); ++i) {
        QLayoutItem* voce = l->itemAt(i);
        if (voce->widget() == w || (voce->layout() && dispone(voce->layout(), w)))
            return true;
    }
    return false;
}

// Visible widgets that a layout of `radice` sets over one another, a pair per line: a
// button drawn across its neighbour, whatever the texts.
QStringList fratelli_sovrapposti(QWidget* radice)
{
    QStringList out;
    QList<QWidget*> genitori = radice->findChildren<QWidget*>();
    genitori.prepend(radice);
    for (QWidget* g : genitori) {
        if (!g->layout() || (g != radice && !g->isVisibleTo(radice)))
            continue;
        QList<QWidget*> figli;
        for (QWidget* w : g->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && w->isVisibleTo(radice) && !w->size().isEmpty() && dispone(g->layout(), w))
                figli << w;
        for (qsizetype i = 0; i < figli.size(); ++i)
            for (qsizetype j = i + 1; j < figli.size(); ++j) {
                const QRect comune = figli[i]->geometry().intersected(figli[j]->geometry());
                if (!comune.isEmpty())
                    out << QStringLiteral("%1 / %2 in %3: %4 x %5 px")
                               .arg(nome(figli[i]), nome(figli[j]), nome(g))
                               .arg(comune.width())
                               .arg(comune.height());
            }
    }
    return out;
}

// Scrolling forms of `radice` that show a sideways scroll bar: their content is wider than
// the room the window gives them.
QStringList scorrono_di_lato(QWidget* radice)
{
    QStringList out;
    for (QScrollArea* a : radice->findChildren<QScrollArea*>())
        if (a->isVisibleTo(radice) && a->horizontalScrollBar()->isVisibleTo(radice))
            out << QStringLiteral("%1: %2 > %3")
                       .arg(nome(a))
                       .arg(a->widget() ? a->widget()->minimumSizeHint().width() : 0)
                       .arg(a->viewport()->width());
    return out;
}

// Controls inside a scrolling form that lie, wholly or in part, beyond the sides of its
// visible viewport at the opening scroll position: a row's button pushed out of view.
QStringList fuori_dalla_vista(QWidget* radice)
{
    QStringList out;
    for (QScrollArea* a : radice->findChildren<QScrollArea*>()) {
        if (!a->isVisibleTo(radice) || !a->widget())
            continue;
        QWidget* vista = a->viewport();
        QList<QWidget*> controlli;
        for (QWidget* w : a->widget()->findChildren<QWidget*>())
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QAbstractSpinBox*>(w))
                controlli << w;
        for (QWidget* w : controlli) {
            if (!w->isVisibleTo(radice))
                continue;
            const QRect r(w->mapTo(vista, QPoint(0, 0)), w->size());
            if (r.left() < -1 || r.right() > vista->width())
                out << QStringLiteral("%1 in %2: x %3..%4 outside 0..%5")
                           .arg(nome(w), nome(a))
                           .arg(r.left())
                           .arg(r.right())
                           .arg(vista->width() - 1);
        }
    }
    return out;
}

// Push buttons with a text lower than their font's line height plus two pixels above and below.
QStringList pulsanti_bassi(QWidget* radice)
{
    QStringList out;
    for (QPushButton* b : radice->findChildren<QPushButton*>())
        if (b->isVisibleTo(radice) && !b->text().isEmpty() && b->height() < b->fontMetrics().height() + 4)
            out << QStringLiteral("%1 \"%2\": %3 < %4 + 4").arg(nome(b), b->text()).arg(b->height()).arg(b->fontMetrics().height());
    return out;
}

// The colour of a brush; a gradient counts as its first stop.
QColor colore(const QBrush& b)
{
    if (b.gradient() && !b.gradient()->stops().isEmpty())
        return b.gradient()->stops().first().second;
    return b.style() == Qt::NoBrush ? QColor(Qt::transparent) : b.color();
}

// What is behind `w`: the background of the nearest widget (itself or an ancestor) that
// paints one, opaque.
QColor sfondo(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QColor c = colore(p->palette().brush(p->backgroundRole()));
        if (c.alpha() == 255 && (p->isWindow() || p->autoFillBackground() || p->testAttribute(Qt::WA_StyledBackground)))
            return c;
    }
    return QApplication::palette().color(QPalette::Window);
}

// The texts of `radice` drawn with too little contrast against their background, one line each:
// labels, buttons, box titles, entries, lists and tables (their cells too, which must not glare
// light in the dark appearance), menus (also their greyed entries, whose etched copy must not show).
QStringList poco_contrasto(QWidget* radice)
{
    QStringList out;
    const auto controlla = [&out](const QWidget* w, const QString& testo, const QColor& t, const QColor& f,
                                  double minimo = 4.5) { // WCAG AA for text
        const double r = contrasto(t, f);
        if (r < minimo)
            out << QStringLiteral("%1 \"%2\": %3 on %4 = %5")
                       .arg(nome(w), testo.left(40), t.name(), f.name())
                       .arg(r, 0, 'f', 2);
    };
    const auto mostrato = [radice](const QWidget* w) { return w->isVisibleTo(radice) && w->isEnabled(); };
    const bool scuro = tema_scuro();
    for (QLabel* l : radice->findChildren<QLabel*>())
        if (mostrato(l) && !l->text().trimmed().isEmpty())
            controlla(l, l->text(), l->palette().color(l->foregroundRole()), sfondo(l));
    for (QAbstractButton* b : radice->findChildren<QAbstractButton*>()) {
        if (!mostrato(b) || b->text().trimmed().isEmpty())
            continue;
        auto* p = qobject_cast<QPushButton*>(b);
        QColor f = colore(b->palette().brush(QPalette::Button));
        if (!p || p->isFlat() || f.alpha() < 255)
            f = sfondo(b->parentWidget() ? b->parentWidget() : b);
        controlla(b, b->text(), b->palette().color(p ? QPalette::ButtonText : b->foregroundRole()), f);
    }
    for (QGroupBox* g : radice->findChildren<QGroupBox*>()) {
        if (!mostrato(g) || g->title().isEmpty())
            continue;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        QColor t = QColor::fromRgba(static_cast<QRgb>(g->style()->styleHint(QStyle::SH_GroupBox_TextLabelColor, &opt, g)));
        if (!t.isValid() || t.alpha() == 0)
            t = g->palette().color(QPalette::WindowText);
        controlla(g, g->title(), t, sfondo(g));
    }
    for (QLineEdit* e : radice->findChildren<QLineEdit*>())
        if (mostrato(e) && !e->text().isEmpty())
            controlla(e, e->text(), e->palette().color(QPalette::Text), colore(e->palette().brush(QPalette::Base)));
    // The lists of drop-down boxes count while closed: they are seen whenever one opens.
    QList<QAbstractItemView*> viste = radice->findChildren<QAbstractItemView*>();
    for (QComboBox* c : radice->findChildren<QComboBox*>())
        if (mostrato(c)) {
            viste.removeAll(c->view());
            viste << c->view();
            if (!c->isEditable() && !c->currentText().isEmpty())
                controlla(c, c->currentText(), c->palette().color(QPalette::ButtonText),
                          colore(c->palette().brush(QPalette::Button)));
        }
    for (QAbstractItemView* v : viste) {
        const bool lista_di_scelta = qobject_cast<QComboBox*>(v->parentWidget() ? v->parentWidget()->parentWidget() : nullptr);
        if (!(lista_di_scelta || mostrato(v)) || !v->model() || qobject_cast<QHeaderView*>(v))
            continue;
        const QPalette pal = v->viewport()->palette();
        const QColor base = colore(pal.brush(QPalette::Base));
        const QColor alterna = colore(pal.brush(QPalette::AlternateBase));
        const QAbstractItemModel* m = v->model();
        const QModelIndex radice_v = v->rootIndex();
        const int righe = std::min(m->rowCount(radice_v), 40);
        bool vuota = true;
        for (int r = 0; r < righe; ++r)
            for (int c = 0; c < m->columnCount(radice_v); ++c) {
                const QModelIndex i = m->index(r, c, radice_v);
                const QString testo = i.data(Qt::DisplayRole).toString();
                if (testo.trimmed().isEmpty())
                    continue;
                vuota = false;
                const QVariant davanti = i.data(Qt::ForegroundRole), dietro = i.data(Qt::BackgroundRole);
                const QColor t = davanti.isValid() ? colore(davanti.value<QBrush>()) : pal.color(QPalette::Text);
                QColor f = dietro.isValid() ? colore(dietro.value<QBrush>()) : QColor();
                if (!f.isValid() || f.alpha() < 255)
                    f = v->alternatingRowColors() && r % 2 ? alterna : base;
                controlla(v, QStringLiteral("[%1,%2] ").arg(r).arg(c) + testo, t, f);
                // A light cell in the dark appearance glares, however readable its text.
                if (scuro && f.lightness() > 160)
                    out << QStringLiteral("%1 \"[%2,%3] %4\": light cell %5 in the dark appearance")
                               .arg(nome(v)).arg(r).arg(c).arg(testo.left(40), f.name());
            }
        if (vuota)
            controlla(v, QStringLiteral("(text)"), pal.color(QPalette::Text), base);
        if (scuro && base.lightness() > 160)
            out << QStringLiteral("%1: light base %2 in the dark appearance").arg(nome(v), base.name());
    }
    // Menus are drawn, not read from the palette: the style's choices count.
    for (QMenu* menu : radice->findChildren<QMenu*>()) {
        QList<QAction*> voci;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible() && !a->text().isEmpty())
                voci << a;
        if (voci.isEmpty())
            continue;
        menu->ensurePolished();
        menu->resize(menu->sizeHint());
        const QImage img = menu->grab().toImage();
        for (QAction* a : voci) {
            const QRect r = menu->actionGeometry(a).intersected(img.rect());
            if (r.isEmpty())
                continue;
            const QColor f = img.pixelColor(r.right() - 2, r.top() + 1);
            QColor inchiostro = f;
            for (int y = r.top(); y <= r.bottom(); ++y)
                for (int x = r.left(); x <= r.right(); ++x)
                    if (contrasto(img.pixelColor(x, y), f) > contrasto(inchiostro, f))
                        inchiostro = img.pixelColor(x, y);
            controlla(menu, a->text(), inchiostro, f, a->isEnabled() ? 4.5 : 3.0); // inactive controls: 3:1
            QStyleOptionMenuItem opt;
            opt.initFrom(menu);
            if (!a->isEnabled() && menu->style()->styleHint(QStyle::SH_EtchDisabledText, &opt, menu)) {
                const QColor rilievo = menu->palette().color(QPalette::Disabled, QPalette::Light);
                if (contrasto(rilievo, f) > 1.15)
                    out << QStringLiteral("%1 \"%2\": etched copy %3 on %4").arg(nome(menu), a->text(), rilievo.name(), f.name());
            }
        }
    }
    return out;
}

// A text's contrast as drawn: the widget is grabbed with its text's letters, digits and
// punctuation only (a colour symbol would count as ink; a button showing a glyph alone, an
// arrow or a cross, keeps it), its face is the colour most pixels of its contents show and
// its ink the pixel standing out most from that face. The typical stroke is what most of the
// text reads at: along each row, the strongest pixel of each run of ink the row crosses, and
// the median of those.
struct Misura {
    QColor inchiostro, faccia;
    double rapporto = 21;
    double tratto = 21;
};

// The letters, digits and punctuation of a text.
QString solo_testo(const QString& s)
{
    QString out;
    for (const QChar c : s)
        if (c.isLetterOrNumber() || (c.unicode() < 0x80 && c.isPrint()))
            out += c;
    return out.trimmed();
}

// A button that shows a picture alone: an icon with no text, or a text of picture characters
// only. It is measured as drawn, and reads at 3:1 along its typical stroke.
bool solo_figura(const QWidget* w)
{
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    if (!b)
        return false;
    const QString t = b->text().trimmed();
    return t.isEmpty() ? !b->icon().isNull()
                       : solo_testo(t).isEmpty() && std::any_of(t.begin(), t.end(), [](QChar c) { return c.isSurrogate(); });
}

Misura misura_da_grab(QWidget* w)
{
    auto* l = qobject_cast<QLabel*>(w);
    auto* b = qobject_cast<QAbstractButton*>(w);
    const QString prima = l ? l->text() : b ? b->text() : QString();
    QString resta = solo_testo(prima);
    const auto glifo = [](const QString& s) {
        return !s.trimmed().isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
            return c.isSpace() || (!c.isLetterOrNumber() && !c.isSurrogate() && c.unicode() < 0x2800);
        });
    };
    if (b && resta.isEmpty() && glifo(prima))
        resta = prima.trimmed();
    const bool solo_icona = solo_figura(w);
    Misura m;
    if ((resta.isEmpty() && !solo_icona) || (l && Qt::mightBeRichText(prima) && l->textFormat() != Qt::PlainText))
        return m;
    const QIcon icona = b ? b->icon() : QIcon();
    if (!solo_icona) {
        l ? l->setText(resta) : b->setText(resta);
        if (b)
            b->setIcon(QIcon());
    }
    // Grabbed within its window, so that what shows through a transparent widget is there.
    QWidget* finestra = w->window();
    const QImage img =
        finestra->grab(QRect(w->mapTo(finestra, QPoint(0, 0)), w->size())).toImage().convertToFormat(QImage::Format_RGB32);
    if (!solo_icona) {
        l ? l->setText(prima) : b->setText(prima);
        if (b)
            b->setIcon(icona);
    }
    QRect r = w->contentsRect();
    if (auto* p = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton opt;
        opt.initFrom(p);
        opt.text = resta;
        r = p->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, p);
    } else if (auto* c = qobject_cast<QCheckBox*>(w)) {
        // The box's text, not its tick box.
        QStyleOptionButton opt;
        opt.initFrom(c);
        opt.text = resta;
        r = c->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, c);
    }
    // Only what shows whole: a label scrolled out of its form, or half out, is not read.
    for (const QWidget* a = w; a && !a->isWindow(); a = a->parentWidget())
        if (!a->parentWidget()->rect().contains(QRect(w->mapTo(a->parentWidget(), r.topLeft()), r.size())))
            return m;
    r = r.intersected(img.rect());
    std::map<QRgb, int> quanti;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++quanti[img.pixel(x, y)];
    if (quanti.empty())
        return m;
    m.faccia = QColor(std::max_element(quanti.begin(), quanti.end(), [](auto& a, auto& c) { return a.second < c.second; })->first);
    m.inchiostro = m.faccia;
    for (const auto& [rgb, n] : quanti)
        if (contrasto(QColor(rgb), m.faccia) > contrasto(m.inchiostro, m.faccia))
            m.inchiostro = QColor(rgb);
    m.rapporto = contrasto(m.inchiostro, m.faccia);
    std::vector<double> picchi;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        double picco = 0;
        for (int x = r.left(); x <= r.right() + 1; ++x) {
            const double c = x <= r.right() ? contrasto(QColor(img.pixel(x, y)), m.faccia) : 1;
            if (c > 1.25) {
                picco = std::max(picco, c);
            } else if (picco > 0) {
                picchi.push_back(picco);
                picco = 0;
            }
        }
    }
    if (!picchi.empty()) {
        std::nth_element(picchi.begin(), picchi.begin() + picchi.size() / 2, picchi.end());
        m.tratto = picchi[picchi.size() / 2];
    }
    return m;
}

// The labels and buttons of `radice` whose text, measured from a grab, reads under 4.5:1 on
// its face, or under 3:1 when greyed.
QStringList poco_contrasto_misurato(QWidget* radice)
{
    QStringList out;
    QList<QWidget*> testi;
    for (QLabel* l : radice->findChildren<QLabel*>())
        testi << l;
    for (QAbstractButton* b : radice->findChildren<QAbstractButton*>())
        if (qobject_cast<QPushButton*>(b))
            testi << b;
    for (QWidget* w : testi) {
        if (!w->isVisibleTo(radice) || w->size().isEmpty())
            continue;
        const Misura m = misura_da_grab(w);
        const double minimo = w->isEnabled() && !solo_figura(w) ? 4.5 : 3.0;
        if (m.rapporto < minimo) {
            const QString testo = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text()
                                                           : qobject_cast<QAbstractButton*>(w)->text();
            out << QStringLiteral("%1 \"%2\"%3: %4 on %5 = %6")
                       .arg(nome(w), testo.left(40), w->isEnabled() ? QString() : QStringLiteral(" (greyed)"),
                            m.inchiostro.name(), m.faccia.name())
                       .arg(m.rapporto, 0, 'f', 2);
        }
    }
    return out;
}

// Widgets of `radice` that overlap another sibling, a pair per line.
QStringList sovrapposti(QWidget* riga)
{
    QStringList out;
    QList<QWidget*> figli;
    for (QWidget* w : riga->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisibleTo(riga))
            figli << w;
    for (qsizetype i = 0; i < figli.size(); ++i)
        for (qsizetype j = i + 1; j < figli.size(); ++j)
            if (figli[i]->geometry().intersects(figli[j]->geometry()))
                out << figli[i]->objectName() + QStringLiteral(" / ") + figli[j]->objectName();
    for (QWidget* w : figli)
        if (!riga->rect().contains(w->geometry()))
            out << w->objectName() + QStringLiteral(" outside");
    return out;
}

void prepara(QWidget* w, int larghezza, int altezza)
{
    w->resize(larghezza, altezza);
    w->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    // The toolbar strip lays itself out on a short timer.
    QTest::qWait(30);
    QApplication::processEvents();
}

struct Caso {
    const char* lingua;
    const char* tema;
};

class SpazioTesti : public HomeTest, public ::testing::WithParamInterface<Caso> {
protected:
    void TearDown() override
    {
        imposta_lingua(QStringLiteral("IT"));
        applica_tema(QStringLiteral("Light"));
    }
    void salva(QWidget* w, const QString& nome)
    {
        const QByteArray dir = qgetenv("LUDRANO_GRAB_DIR");
        if (!dir.isEmpty())
            w->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(nome + QStringLiteral(".png")));
    }
    PromptsScope p;
};

} // namespace

TEST_P(SpazioTesti, FinestraPrincipale)
{
    Finestra w;
    const QString lingua = QString::fromLatin1(GetParam().lingua), tema = QString::fromLatin1(GetParam().tema);
    w->_set_lingua(lingua);
    w->_set_tema(tema);
    prepara(w.get(), 1100, 850);
    salva(w.get(), QStringLiteral("main_%1_%2").arg(lingua, tema));
    EXPECT_EQ(testi_tagliati(w.get()), QStringList());
    // The radio bar's dashes before any reading, on the bar's own navy.
    ASSERT_EQ(w->sb_radio_freq->text(), QStringLiteral("—.—————"));
    const Misura freq = misura_da_grab(w->sb_radio_freq);
    EXPECT_GE(freq.rapporto, 4.5) << freq.inchiostro.name().toStdString() << " on " << freq.faccia.name().toStdString();
    auto* intestazione = w->findChild<QWidget*>(QStringLiteral("grid_header"));
    ASSERT_NE(intestazione, nullptr);
    EXPECT_EQ(sovrapposti(intestazione), QStringList());

    // The narrowest window the program allows, with a long file name in the strip.
    w->lbl_status->setText(QStringLiteral("📂 un_nome_di_file_molto_lungo_per_la_prova_del_registro.adi — 123456 QSO"));
    prepara(w.get(), w->minimumWidth(), w->minimumHeight());
    salva(w.get(), QStringLiteral("min_%1_%2").arg(lingua, tema));
    EXPECT_EQ(sovrapposti(intestazione), QStringList());
    EXPECT_EQ(testi_tagliati(w.get()), QStringList());

    // The strip alone, narrower than the window allows.
    intestazione->setParent(nullptr);
    prepara(intestazione, 540, intestazione->heightForWidth(540));
    salva(intestazione, QStringLiteral("strip540_%1_%2").arg(lingua, tema));
    EXPECT_EQ(sovrapposti(intestazione), QStringList());
    EXPECT_EQ(testi_tagliati(intestazione), QStringList());
    intestazione->setParent(w.get());
}

namespace {

// What the windows are opened on: the main window with a small log and an active profile
// holding every service's settings, a rig behind a scripted automation host, and element
// sets served over loopback.
struct Banco {
    LudranoApp* w;
    QsoList log;
    HttpServer server;
    OmniRigControl* omni = nullptr;
    ScriptedPrompts* risposte = nullptr;
};

// Opens one window and returns it (null: it did not open).
using Apri = std::function<QWidget*(Banco&)>;

// The radio settings once their test's report, which a worker sends, is shown for good.
QWidget* con_rapporto(ImpostazioniRadioWindow* f)
{
    if (f)
        EXPECT_TRUE(QTest::qWaitFor([&] { return f->lbl_stato->text() != T("radio_test_in_corso"); }, 60000));
    return f;
}

// The window `apre` shows: the top-level widget that was not there before.
QWidget* nuova(const std::function<void()>& apre)
{
    const QWidgetList prima = QApplication::topLevelWidgets();
    apre();
    for (QWidget* t : QApplication::topLevelWidgets())
        if (!prima.contains(t) && t->isVisible() && !qobject_cast<QMenu*>(t))
            return t;
    return nullptr;
}

template <typename D, typename... A>
QWidget* costruisci(A&&... a)
{
    return new D(std::forward<A>(a)...);
}

// A minimal import preview.
importazione::Anteprima anteprima()
{
    importazione::Anteprima a;
    a.totale = 4;
    a.data_min = QStringLiteral("20240301");
    a.data_max = QStringLiteral("20240305");
    a.stazioni = 3;
    a.con_locatore = 3;
    a.origine = QStringLiteral("Log4OM");
    a.bande = {{QStringLiteral("20m"), 3}, {QStringLiteral("40m"), 1}};
    return a;
}

QsoPtr contatto(const char* call, const char* data, const char* ora, const char* banda, const char* modo)
{
    return make_qso({{"call", call}, {"qso_date", data}, {"time_on", ora}, {"band", banda}, {"mode", modo},
                     {"freq", "14.200"}, {"rst_sent", "59"}, {"rst_rcvd", "57"}, {"gridsquare", "FN42AA"},
                     {"country", "United States"}, {"prop_mode", "SAT"}, {"sat_name", "SO-50"}});
}

// The cluster window, opened when it is not (its own dialogs open over it).
DXClusterWindow* cluster(Banco& b)
{
    b.w->apri_dx_cluster();
    return qobject_cast<DXClusterWindow*>(b.w->_dxc_win.data());
}

const std::vector<std::pair<const char*, Apri>>& finestre()
{
    static const std::vector<std::pair<const char*, Apri>> tabella = {
        {"principale",
         [](Banco& b) {
             // A greyed entry, as commands whose feature is missing show.
             QMenu* primo = b.w->menuBar()->actions().first()->menu();
             if (primo->actions().last()->text() != QStringLiteral("Voce spenta"))
                 primo->addAction(QStringLiteral("Voce spenta"))->setEnabled(false);
             b.w->btn_profili->setText(QStringLiteral("QX0VEK Portable Station Casa Marina"));
             // The radio box without a reading, its polls held still.
             b.w->_radiobar_job->stop();
             RadioBackend* rig = b.w->_omnirig;
             b.w->_omnirig = nullptr;
             b.w->_aggiorna_barra_radio();
             b.w->_omnirig = rig;
             b.w->_radiobar_job->stop();
             return static_cast<QWidget*>(b.w);
         }},
        {"principale_lettura",
         [](Banco& b) {
             // The radio box with a reading of the rig, whose second VFO shows in its dim grey.
             b.w->btn_profili->setText(QStringLiteral("QX0VEK Portable Station Casa Marina"));
             b.w->_radiobar_job->stop();
             b.w->_aggiorna_barra_radio();
             b.w->_radiobar_job->stop();
             return static_cast<QWidget*>(b.w);
         }},
        {"aggiungi_qso", [](Banco& b) { return nuova([&] { b.w->apri_aggiungi_qso(); }); }},
        {"duplicati",
         [](Banco& b) {
             auto* d = nuova([&] { b.w->apri_duplicati(); });
             if (auto* dup = qobject_cast<DuplicatiDialog*>(d))
                 dup->cerca(); // the results table, with one group
             return d;
         }},
        {"grafici", [](Banco& b) { return nuova([&] { b.w->apri_grafici(); }); }},
        {"editor_log", [](Banco& b) { return nuova([&] { b.w->apri_preview(); }); }},
        {"cabrillo", [](Banco& b) { return nuova([&] { b.w->esporta_cabrillo_standalone(); }); }},
        {"calcolatore_distanza", [](Banco& b) { return nuova([&] { b.w->apri_calcolatore_distanza(); }); }},
        {"calcolatore_distanza_errore",
         [](Banco& b) {
             auto* d = qobject_cast<CalcolatoreDistanzaDialog*>(nuova([&] { b.w->apri_calcolatore_distanza(); }));
             if (d) {
                 d->entry_mio->clear();
                 d->entry_altro->setText(QStringLiteral("JN45AB"));
                 d->calcola(); // one side empty: the error text
             }
             return static_cast<QWidget*>(d);
         }},
        {"impostazioni_radio", [](Banco& b) { return nuova([&] { b.w->apri_impostazioni_radio(); }); }},
        {"impostazioni_radio_test",
         [](Banco& b) {
             auto* f = qobject_cast<ImpostazioniRadioWindow*>(nuova([&] { b.w->apri_impostazioni_radio(); }));
             if (f)
                 f->_test(); // the set-up and split texts under the buttons' row
             return con_rapporto(f);
         }},
        {"impostazioni_radio_test_percorso",
         [](Banco& b) {
             // The set-up text with a program path that wraps at the status label's own width
             // (500) and would not at the window's inner width (520).
             auto* f = qobject_cast<ImpostazioniRadioWindow*>(nuova([&] { b.w->apri_impostazioni_radio(); }));
             if (!f)
                 return static_cast<QWidget*>(f);
             static QTemporaryDir disco;
             f->lbl_stato->ensurePolished();
             const QFontMetrics fm(f->lbl_stato->font());
             QString exe = disco.filePath(QStringLiteral("Programmi/OmniRig.exe"));
             for (QString cartella = QStringLiteral("Programmi");
                  fm.horizontalAdvance(QStringLiteral("OmniRig.exe: ") + exe) <= 504;
                  exe = disco.filePath(cartella + QStringLiteral("/OmniRig.exe")))
                 cartella += QStringLiteral(" x");
             QDir().mkpath(QFileInfo(exe).path());
             scrivi(exe, "MZ");
             // A computer without the automation server, so no rig lines follow.
             auto host = std::make_shared<HostWindowsScriptato>();
             host->com = false;
             OmniRigControl altro(host);
             OmniRigControl* reale = b.w->_omnirig_reale;
             b.w->_omnirig_reale = &altro;
             f->entry_exe->setText(exe);
             f->_test();
             b.w->_omnirig_reale = reale;
             return con_rapporto(f);
         }},
        {"impostazioni_radio_test_linux",
         [](Banco& b) {
             // This computer's own automation host, on which OmniRig is never found: the
             // whole report under the buttons' row.
             auto* f = qobject_cast<ImpostazioniRadioWindow*>(nuova([&] { b.w->apri_impostazioni_radio(); }));
             if (!f)
                 return static_cast<QWidget*>(f);
             OmniRigControl qui;
             OmniRigControl* reale = b.w->_omnirig_reale;
             b.w->_omnirig_reale = &qui;
             f->_test();
             con_rapporto(f);
             b.w->_omnirig_reale = reale;
             return static_cast<QWidget*>(f);
         }},
        {"display_radio", [](Banco& b) { return nuova([&] { b.w->apri_display_radio(); }); }},
        {"diagnostica_modi", [](Banco& b) { return nuova([&] { b.w->_diagnostica_modi(); }); }},
        {"monitor_split", [](Banco& b) { return costruisci<MonitorSplit>(b.w, b.omni); }},
        {"monitor_split_errore", [](Banco& b) { return costruisci<MonitorSplit>(b.w, nullptr); }}, // no OmniRig
        {"qsl_master", [](Banco& b) { return nuova([&] { b.w->apri_qsl_card(); }); }},
        {"qsl_master_stampa",
         [](Banco& b) {
             // The label window after a print of 162 contacts: the counter at its longest,
             // next to the count of contacts marked sent.
             QsoList molti;
             for (int i = 0; i < 162; ++i) {
                 QsoPtr q = contatto("K1AA", "20240315", "1000", "20m", "SSB");
                 q->set(u"call", QStringLiteral("K%1AA").arg(std::max(i, 2)));
                 molti << q;
             }
             auto* d = new QSLMasterDialog(b.w, molti, QStringLiteral("QX0AB"), b.w->aspetto.colori_pdf);
             d->show();
             d->_sel_tutti();
             b.risposte->queue(Prompts::OutputFolder::Create);
             b.risposte->queue(false); // the file is not opened
             d->_genera();
             EXPECT_TRUE(QTest::qWaitFor([d] { return !d->stampa_in_corso(); }, 60000));
             EXPECT_EQ(b.risposte->kinds(), (QStringList{"output_folder", "yes_no"}));
             b.risposte->clear();
             b.w->_log_modificato = false;
             return static_cast<QWidget*>(d);
         }},
        {"qsl_designer", [](Banco& b) { return nuova([&] { b.w->apri_qsl_card_designer(); }); }},
        {"dottore_sat", [](Banco& b) { return nuova([&] { b.w->apri_dottore_sat(); }); }},
        {"dottore_sat_schede",
         [](Banco& b) {
             // Listed contacts with safe, unsafe and manual problems; the log is left as it was.
             const QsoList prima = b.w->qsos_caricati;
             b.w->qsos_caricati += QsoList{
                 make_qso({{"call", "K1AA"}, {"qso_date", "20240102"}, {"sat_name", "qo100"}, {"freq", "2400.2"}}),
                 make_qso({{"call", "K1AB"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}, {"band", "3CM"},
                           {"freq", "10489.55"}}),
                 make_qso({{"call", "K1AC"}, {"prop_mode", "SAT"}}),
                 make_qso({{"call", "K1AD"}, {"sat_name", "QO-100"}, {"prop_mode", "SAT"}})};
             QWidget* d = nuova([&] { b.w->apri_dottore_sat(); });
             b.w->qsos_caricati = prima;
             return d;
         }},
        {"satelliti",
         [](Banco& b) {
             ContestoSatelliti c;
             c.entry_details = [] { return QStringLiteral("Mario JN45AB"); };
             c.fonti = {{b.server.url() + "/tle"}, std::chrono::seconds(120)};
             auto* d = new SatellitiDialog(b.w, std::move(c));
             d->show();
             EXPECT_TRUE(QTest::qWaitFor([&] { return d->lbl_stato->text() != QStringLiteral("Scarico TLE…"); }, 120000));
             return static_cast<QWidget*>(d);
         }},
        {"dx_cluster", [](Banco& b) { return nuova([&] { b.w->apri_dx_cluster(); }); }},
        {"dx_cluster_server", [](Banco& b) { return cluster(b)->_aggiungi_server(); }},
        {"dx_cluster_opzioni", [](Banco& b) { return cluster(b)->_apri_menu_opzioni(); }},
        {"wsjtx", [](Banco& b) { return nuova([&] { b.w->apri_wsjtx(); }); }},
        {"upload_cloudlog", [](Banco& b) { return nuova([&] { b.w->apri_cloudlog_upload(); }); }},
        {"upload_clublog", [](Banco& b) { return nuova([&] { b.w->apri_clublog_upload(); }); }},
        {"upload_lotw", [](Banco& b) { return nuova([&] { b.w->apri_lotw_upload(); }); }},
        {"upload_eqsl", [](Banco& b) { return nuova([&] { b.w->apri_eqsl_upload(); }); }},
        {"upload_qo100", [](Banco& b) { return nuova([&] { b.w->apri_qo100_upload(); }); }},
        {"download_lotw", [](Banco& b) { return nuova([&] { b.w->apri_lotw_download(); }); }},
        {"download_eqsl", [](Banco& b) { return nuova([&] { b.w->apri_eqsl_download(); }); }},
        {"eqsl_non_confermati",
         [](Banco& b) { return costruisci<EqslUnconfirmedDialog>(b.w, b.log, QStringLiteral("u"), QStringLiteral("p")); }},
        {"hamqth",
         [](Banco& b) {
             net::InfoStazione i;
             i.callsign = QStringLiteral("K1AA");
             i.nick = QStringLiteral("Bob");
             i.qth = QStringLiteral("Springfield");
             i.country = QStringLiteral("United States");
             i.grid = QStringLiteral("FN42AA");
             i.qsl_via = QStringLiteral("LoTW");
             return costruisci<HamQTHDialog>(b.w, i, b.log.first());
         }},
        {"qsl_manager",
         [](Banco& b) {
             return b.w->_mostra_qsl_manager(QStringLiteral("K1AA"),
                                             {{QStringLiteral("W1XYZ"), QStringLiteral("2024"), QStringLiteral("via bureau")}},
                                             b.log.first(), QStringLiteral("http://127.0.0.1:1/"));
         }},
        {"qsl_manager_progresso",
         [](Banco& b) { return costruisci<ProgressoManagerDialog>(b.w, 12, [] {}); }},
        {"attesa_qsl_manager",
         [](Banco& b) {
             return costruisci<AttesaRete>(b.w, QStringLiteral("attesa_qsl_manager"), QStringLiteral("QSL Manager — QX0VEK/P"),
                                           T("dv_cerca_mgr", {{"call", QStringLiteral("QX0VEK/P")}}));
         }},
        {"attesa_hamqth",
         [](Banco& b) {
             return costruisci<AttesaRete>(b.w, QStringLiteral("attesa_hamqth"), T("hqth_titolo"),
                                           T("hqth_in_corso", {{"call", QStringLiteral("QX0VEK/P")}}));
         }},
        {"qsl_manager_revisione",
         [](Banco& b) {
             return costruisci<RevisioneManagerDialog>(
                 b.w,
                 QList<RevisioneManagerDialog::Riga>{
                     {QStringLiteral("K1AA"), {QStringLiteral("W1XYZ"), QStringLiteral("2024"), {}}, 2}},
                 3, [](const QList<RevisioneManagerDialog::Riga>&) {});
         }},
        {"anteprima_import", [](Banco& b) { return costruisci<AnteprimaImportDialog>(anteprima(), QStringLiteral("log.adi"), 3, b.w); }},
        {"completa_campi",
         [](Banco& b) {
             return costruisci<CompletaCampiDialog>(
                 b.w, normalizza::campi_assenti({}, QStringLiteral("QX0AB"), QStringLiteral("Mario JN45AB")), 3, 1,
                 QString());
         }},
        {"filtri", [](Banco& b) { return costruisci<FiltriDialog>(b.w, b.log); }},
        {"gestione_profili", [](Banco& b) { return costruisci<GestioneProfiliDialog>(*b.w); }},
        {"profilo_nuovo", [](Banco& b) { return costruisci<DialogoProfilo>(b.w, T("profilo_nuovo"), nullptr); }},
        {"preferenze",
         [](Banco& b) {
             return costruisci<PreferenzeDialog>(b.w, QStringLiteral("QX0VEK Portable Station"), PreferenzeDialog::Valori{},
                                                 QString());
         }},
        {"primo_avvio", [](Banco& b) { return costruisci<WizardPrimoAvvio>(b.w, QString(), QString()); }},
        {"storico",
         [](Banco& b) {
             return costruisci<StoricoDialog>(
                 b.w, QStringList{QStringLiteral("/tmp/log.adi"),
                                  QStringLiteral("/home/operatore/Documenti/Radioamatore/Registri/Contest/2024/"
                                                 "cq_world_wide_dx_contest_ssb_ottobre_2024_stazione_portatile.adi")});
         }},
        {"colori", [](Banco& b) { return costruisci<ColoriDialog>(b.w, b.w->aspetto.colori_pdf); }},
        {"colori_html", [](Banco& b) { return costruisci<ColoriHtmlDialog>(b.w, b.w->aspetto.colori_html); }},
        {"unisci", [](Banco& b) { return costruisci<UnisciDialog>(b.w); }},
        {"personalizza_toolbar",
         [](Banco& b) {
             std::array<PersonalizzaToolbarDialog::Gruppo, 2> g;
             for (int n = 1; n <= 2; ++n)
                 g[n - 1] = {toolbar::ordine(n, nullptr), toolbar::nascosti(n, nullptr)};
             return costruisci<PersonalizzaToolbarDialog>(b.w, g);
         }},
        {"coda_export",
         [](Banco& b) {
             b.w->_coda_export = b.log;
             return costruisci<CodaExportDialog>(b.w);
         }},
        {"colonne_griglia",
         [](Banco& b) {
             const auto [ordine, nascoste] = b.w->_ordine_colonne();
             return costruisci<ColonneGrigliaDialog>(b.w, ordine, nascoste);
         }},
        {"imposta_colonna", [](Banco& b) { return costruisci<ImpostaColonnaDialog>(b.w, b.log); }},
        {"genera_pdf", [](Banco& b) { return costruisci<GeneraPdfDialog>(b.w, b.w->aspetto, nullptr); }},
        {"anno_pdf",
         [](Banco& b) {
             return costruisci<AnnoPdfDialog>(b.w, 8,
                                              QList<QPair<QString, int>>{{QStringLiteral("2024"), 3}, {QStringLiteral("2023"), 5}});
         }},
        {"progresso_pdf", [](Banco& b) { return costruisci<ProgressoPdfDialog>(b.w, QStringLiteral("PDF")); }},
        {"progresso_pdf_annullabile",
         [](Banco& b) { return costruisci<ProgressoPdfDialog>(b.w, T("etq_pdf_titolo"), std::function<void()>([] {})); }},
        {"opzioni_registro_pdf", [](Banco& b) { return costruisci<OpzioniRegistroPDFDialog>(b.w, b.w->aspetto); }},
        {"colonne_pdf", [](Banco& b) { return costruisci<ColonnePdfDialog>(b.w, b.w->aspetto.checkboxes); }},
        {"formato_pdf", [](Banco& b) { return costruisci<FormatoPdfDialog>(b.w, b.w->aspetto.formato_pdf); }},
        {"formato_etichette",
         [](Banco& b) {
             // The custom label format dialog, over a label window of its own that goes with it.
             auto* etichette = new QSLMasterDialog(b.w, b.log, QStringLiteral("QX0AB"), b.w->aspetto.colori_pdf);
             QDialog* d = etichette->crea_formato_custom();
             QObject::connect(d, &QObject::destroyed, etichette, &QObject::deleteLater);
             return static_cast<QWidget*>(d);
         }},
        // Last, as they put a log read from a file in place of the bench's.
        {"principale_log",
         [](Banco& b) {
             static QTemporaryDir cartella;
             QByteArray adif = "<EOH>";
             for (int i = 0; i < 2000; ++i)
                 adif += QStringLiteral("<CALL:6>K%1<BAND:3>20M<MODE:3>SSB<QSO_DATE:8>20240315<TIME_ON:4>1000<EOR>\n")
                             .arg(10000 + i)
                             .toLatin1();
             const QString path = scrivi(cartella.filePath(QStringLiteral("log.adi")), adif);
             b.w->_log_modificato = false;
             b.w->_carica_adif_da_path(path);
             EXPECT_TRUE(QTest::qWaitFor([&] { return b.w->qsos_caricati.size() == 2000; }, 30000));
             return static_cast<QWidget*>(b.w);
         }},
        {"principale_filtro_azzerato",
         [](Banco& b) {
             b.w->_fil_call->setText(QStringLiteral("K10001"));
             b.w->_applica_filtri_sidebar();
             EXPECT_EQ(b.w->qsos_filtrati.size(), 1);
             b.w->_reset_filtri_sidebar();
             return static_cast<QWidget*>(b.w);
         }},
    };
    return tabella;
}

// Every label of a window and the tab pages it holds, each page in turn.
template <typename Controllo>
QStringList su_ogni_scheda(QWidget* finestra, Controllo controllo)
{
    QStringList out = controllo(finestra);
    for (QTabWidget* t : finestra->findChildren<QTabWidget*>()) {
        if (!t->isVisibleTo(finestra))
            continue;
        const int prima = t->currentIndex();
        for (int i = 0; i < t->count(); ++i) {
            if (i == prima)
                continue;
            t->setCurrentIndex(i);
            QApplication::processEvents();
            for (const QString& riga : controllo(t->widget(i)))
                out << QStringLiteral("[%1] ").arg(t->tabText(i)) + riga;
        }
        t->setCurrentIndex(prima);
    }
    out.removeDuplicates();
    return out;
}

} // namespace

// A search at full width: the header strip keeps its one row of 36 pixels and the search
// box its place at the right end, while the search runs and after it is cleared.
TEST_P(SpazioTesti, RicercaAPienoSchermo)
{
    Finestra w;
    const QString lingua = QString::fromLatin1(GetParam().lingua), tema = QString::fromLatin1(GetParam().tema);
    w->_set_lingua(lingua);
    w->_set_tema(tema);
    w->qsos_caricati = {contatto("K1AA", "20240315", "1000", "20m", "SSB"), contatto("DL1ABC", "20240314", "0900", "40m", "CW")};
    w->qsos_filtrati = w->qsos_caricati;
    w->lbl_status->setText(QStringLiteral("📂 registro_di_stazione_portatile_2024.adi — 2 QSO"));
    prepara(w.get(), 1920, 1080);
    auto* intestazione = w->findChild<QWidget*>(QStringLiteral("grid_header"));
    ASSERT_NE(intestazione, nullptr);
    const auto al_suo_posto = [&] {
        const int destra = w->entry_search->mapTo(intestazione, QPoint(w->entry_search->width(), 0)).x();
        return intestazione->height() == 36 && destra >= intestazione->width() - 10;
    };
    ASSERT_TRUE(al_suo_posto()) << intestazione->height();

    w->entry_search->setFocus();
    QTest::keyClicks(w->entry_search, QStringLiteral("Springfield K1AA"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->lbl_filtri->text().contains(QStringLiteral("Springfield")); }, 30000));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(); // the strip's pending layout
    EXPECT_TRUE(al_suo_posto()) << intestazione->height();
    salva(w.get(), QStringLiteral("cerca_%1_%2").arg(lingua, tema));
    EXPECT_EQ(sovrapposti(intestazione), QStringList());
    EXPECT_EQ(testi_tagliati(intestazione), QStringList());

    w->btn_search_clear->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->lbl_filtri->text() == T("nessun_filtro"); }, 30000));
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents(); // the strip's pending layout
    EXPECT_TRUE(al_suo_posto()) << intestazione->height();
    EXPECT_EQ(sovrapposti(intestazione), QStringList());
}

// The bench as the windows are opened on: a profile holding every service's settings, the
// small log, a rig behind a scripted automation host and element sets served over loopback.
struct BancoPronto {
    BancoPronto(const TempHome& home, ScriptedPrompts& risposte)
    {
        b.risposte = &risposte;
        scrivi(home.file(QStringLiteral(".adif_vek_profili.json")),
               R"j({"P":{"callsign":"QX0AB","locator":"JN45AB","cloudlog_url":"https://log.example","cloudlog_api_key":"k",
               "cloudlog_station":"1","clublog_email":"a@b.c","clublog_password":"pw","lotw_tqsl_path":"/usr/bin/tqsl",
               "lotw_station_location":"Casa","lotw_username":"u","lotw_password":"p","eqsl_username":"u",
               "eqsl_password":"p","eqsl_qth_nickname":"Casa","qo100_api_key":"k"},
               "QX0VEK Portable Station Casa Marina":{"callsign":"QX0VEK/P","locator":"JN45AB",
               "qth":"Valdrezzo di Sopra (VZ)"}})j");
        b.w = f.get();
        b.server.on("/tle", test::Reply::text(200, "SO-50\n"
                                                   "1 27607U 02058C   24001.50000000  .00000900  00000-0  12000-3 0  9994\n"
                                                   "2 27607  64.5550 100.0000 0050000 200.0000 160.0000 14.80000000100008\n"));
        b.log = {contatto("K1AA", "20240315", "1000", "20m", "SSB"), contatto("DL1ABC", "20240314", "0900", "40m", "CW"),
                 contatto("K1AA", "20240315", "1001", "20m", "SSB"), contatto("JA1XYZ", "20240301", "2200", "15m", "FT8")};
        b.w->qsos_caricati = b.log;
        b.w->profilo_attivo = QStringLiteral("P");
        b.w->entry_owner->setText(QStringLiteral("QX0AB"));
        b.w->entry_details->setText(QStringLiteral("Mario JN45AB"));
        auto host = std::make_shared<HostWindowsScriptato>(radice.path());
        auto server = std::make_shared<ServerSimulato>();
        server->rig[QStringLiteral("Rig1")] = RigSimulato::standard();
        host->server = server;
        host->in_esecuzione = true;
        b.w->_omnirig_reale_own = std::make_unique<OmniRigControl>(host);
        b.w->_omnirig_reale = b.w->_omnirig_reale_own.get();
        b.w->_imposta_backend_radio(QStringLiteral("omnirig"));
        b.omni = b.w->_omnirig_reale;
    }
    Finestra f;
    QTemporaryDir radice;
    Banco b{nullptr, {}, {}};
};

// Shows `d` and waits for the texts it writes a moment after opening (counts, status lines).
void mostra_e_attendi(QWidget* d)
{
    if (!d->isVisible())
        d->show();
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    QTest::qWait(30);
    QTest::qWaitFor(
        [&] {
            const QList<QTimer*> timer = d->findChildren<QTimer*>();
            return std::none_of(timer.begin(), timer.end(), [](const QTimer* t) {
                return t->isActive() && t->isSingleShot() && t->interval() <= 200;
            });
        },
        30000);
    QApplication::processEvents();
}

// Opens each window of the table in turn on the main window shown at 1100×850, settled, and
// hands it to `controlla`; then closes it (the main window stays).
void su_ogni_finestra(Banco& b, const std::function<void(const std::string&, QPointer<QWidget>&)>& controlla)
{
    b.w->resize(1100, 850);
    b.w->show();
    for (const auto& [nome_finestra, apri] : finestre()) {
        SCOPED_TRACE(nome_finestra);
        QPointer<QWidget> d = apri(b);
        ASSERT_TRUE(d) << nome_finestra;
        mostra_e_attendi(d);
        controlla(nome_finestra, d);
        if (d && d != b.w)
            delete d.data();
        QApplication::processEvents();
    }
}

TEST_P(SpazioTesti, OgniFinestra)
{
    imposta_orologio([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC); });
    const QString lingua = QString::fromLatin1(GetParam().lingua), tema = QString::fromLatin1(GetParam().tema);
    BancoPronto pronto(home, *p);
    pronto.b.w->_set_lingua(lingua);
    pronto.b.w->_set_tema(tema);
    su_ogni_finestra(pronto.b, [&](const std::string& nome_finestra, QPointer<QWidget>& d) {
        salva(d, QStringLiteral("%1_%2_%3").arg(QString::fromStdString(nome_finestra), lingua, tema));
        EXPECT_EQ(su_ogni_scheda(d, testi_tagliati), QStringList()) << nome_finestra;
        EXPECT_EQ(scorrono_di_lato(d), QStringList()) << nome_finestra;
        EXPECT_EQ(fuori_dalla_vista(d), QStringList()) << nome_finestra;
        EXPECT_EQ(su_ogni_scheda(d, pulsanti_bassi), QStringList()) << nome_finestra;
        EXPECT_EQ(su_ogni_scheda(d, fratelli_sovrapposti), QStringList()) << nome_finestra;
        EXPECT_EQ(su_ogni_scheda(d, poco_contrasto), QStringList()) << nome_finestra;
        EXPECT_EQ(su_ogni_scheda(d, poco_contrasto_misurato), QStringList()) << nome_finestra;
        // Each window opens within a 1366 x 768 screen (the main one is set to its size here).
        if (d != pronto.b.w)
            EXPECT_TRUE(QRect(0, 0, 1366, 768).size().expandedTo(d->frameGeometry().size()) == QSize(1366, 768))
                << nome_finestra << ": " << d->frameGeometry().width() << " x " << d->frameGeometry().height();
    });
    imposta_orologio({});
}

// The radio settings as an operator meets them: opened at their own size, shown, and Test
// pressed on this computer, where OmniRig is never found: once with no Rigs folder (an error)
// and once with one (the whole report, down to its split part). The report stands whole
// between the path rows and the buttons, in the faces this computer has installed, at the
// window's opening width and again when the window is then made as narrow as it goes.
TEST_P(SpazioTesti, RadioTestSottoIBottoni)
{
    const QString lingua = QString::fromLatin1(GetParam().lingua), tema = QString::fromLatin1(GetParam().tema);
    BancoPronto pronto(home, *p);
    pronto.b.w->_set_lingua(lingua);
    pronto.b.w->_set_tema(tema);
    pronto.b.w->show();
    OmniRigControl qui;
    pronto.b.w->_omnirig_reale = &qui;
    for (const bool con_rigs : {false, true}) {
        SCOPED_TRACE(con_rigs ? "report" : "error");
        QPointer<QWidget> d = nuova([&] { pronto.b.w->apri_impostazioni_radio(); });
        auto* f = qobject_cast<ImpostazioniRadioWindow*>(d.data());
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(f));
        auto* test = f->findChild<QPushButton*>(QStringLiteral("radio_test"));
        ASSERT_NE(test, nullptr);
        if (con_rigs)
            f->entry_rigs->setText(home.path());
        QTest::mouseClick(test, Qt::LeftButton);
        const QString atteso = con_rigs ? QStringLiteral("── SPLIT ──") : QStringLiteral("OmniRig.exe");
        ASSERT_TRUE(QTest::qWaitFor([&] { return f->lbl_stato->text().contains(atteso); }, 30000));
        const auto intero = [&](const char* quando) {
            // The window's own growth, when the windowing system has carried it out.
            QTest::qWaitFor([&] { return f->layout()->totalHeightForWidth(f->width()) <= f->height(); }, 5000);
            for (int i = 0; i < 5; ++i)
                QApplication::processEvents();
            salva(f, QStringLiteral("radio_test_premuto_%1_%2_%3_%4")
                         .arg(lingua, tema, QString::fromLatin1(con_rigs ? "report" : "error"), QString::fromLatin1(quando)));
            const QRect testo(f->lbl_stato->geometry().topLeft(),
                              QSize(f->lbl_stato->width(), f->lbl_stato->heightForWidth(f->lbl_stato->width())));
            for (QPushButton* b : f->findChildren<QPushButton*>())
                if (b->isVisible())
                    EXPECT_FALSE(testo.intersects(b->geometry()))
                        << quando << ", " << b->objectName().toStdString() << ": text " << testo.top() << ".."
                        << testo.bottom() << ", button " << b->y();
            EXPECT_LE(testo.bottom(), test->y()) << quando;
            EXPECT_EQ(fratelli_sovrapposti(f), QStringList()) << quando;
            EXPECT_EQ(testi_tagliati(f), QStringList()) << quando;
            EXPECT_LE(f->frameGeometry().bottom(), f->screen()->availableGeometry().bottom() + 1) << quando;
        };
        // The label's face is one installed here, not a name the system stands in for.
        const QFontInfo faccia(f->lbl_stato->font());
        EXPECT_TRUE(QFontDatabase::families().contains(faccia.family())) << faccia.family().toStdString();
        intero("opening width");
        const int stretta = f->minimumSizeHint().width();
        ASSERT_LT(stretta, f->width());
        f->resize(stretta, f->height());
        QTest::qWaitFor([&] { return f->width() == stretta; }, 5000);
        intero("narrowest width");
        delete f;
    }
    pronto.b.w->_omnirig_reale = pronto.b.w->_omnirig_reale_own.get();
}

// The faces found faint, measured from a grab in each language and appearance: the QSL
// manager's coloured buttons (its Web button greyed too), the PDF options' field names,
// greyed buttons of the main window, the log editor and the duplicates window, the grid
// columns window's greyed "#", the calendar buttons of
// the date fields and the eQSL review's browse button. A text reads at 4.5:1; a greyed one and
// a button showing an icon alone at 3:1, along their typical stroke too.
TEST_P(SpazioTesti, FacceMisurateDaUnaGrab)
{
    imposta_orologio([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC); });
    const QString lingua = QString::fromLatin1(GetParam().lingua), tema = QString::fromLatin1(GetParam().tema);
    BancoPronto pronto(home, *p);
    pronto.b.w->_set_lingua(lingua);
    pronto.b.w->_set_tema(tema);
    pronto.b.w->resize(1100, 850);
    pronto.b.w->show();
    struct Faccia {
        const char* nome;
        bool spegni = false; // greyed here, as its window greys it in use
    };
    const std::map<std::string, std::vector<Faccia>> facce = {
        {"principale", {{"btn_esporta_sel"}, {"btn_elimina_sel"}, {"_fil_data_da_cal"}, {"_fil_data_al_cal"}}},
        {"editor_log", {{"editor_salva_file"}}},
        {"duplicati", {{"btn_annulla"}}},
        {"qsl_manager", {{"usa"}, {"applica_recente"}, {"web"}, {"web", true}}},
        {"qsl_manager_revisione", {{"applica"}}},
        {"opzioni_registro_pdf", {{"CALL"}, {"MODE"}, {"QSO_DATE"}, {"FREQ"}, {"GRIDSQUARE"}, {"TIME_ON"}}},
        {"colonne_griglia", {{"spunta_n"}}},
        {"qsl_master", {{"btn_calendario"}}},
        {"download_lotw", {{"btn_calendario"}}},
        {"download_eqsl", {{"btn_calendario"}}},
        {"eqsl_non_confermati", {{"btn_sfoglia"}}},
    };
    int misurate = 0;
    for (const auto& [nome_finestra, apri] : finestre()) {
        const auto voce = facce.find(nome_finestra);
        if (voce == facce.end())
            continue;
        SCOPED_TRACE(nome_finestra);
        QPointer<QWidget> d = apri(pronto.b);
        ASSERT_TRUE(d);
        mostra_e_attendi(d);
        for (const Faccia& f : voce->second) {
            const QString chi = QString::fromLatin1(f.nome);
            // A control or label by its name, a field name by its text.
            QList<QWidget*> quali;
            for (QWidget* w : d->findChildren<QWidget*>(chi))
                if (w->isVisibleTo(d))
                    quali << w;
            for (QLabel* l : d->findChildren<QLabel*>())
                if (quali.isEmpty() && l->text() == chi && l->isVisibleTo(d))
                    quali << l;
            ASSERT_FALSE(quali.isEmpty()) << chi.toStdString();
            for (QWidget* w : quali) {
                if (f.spegni)
                    w->setEnabled(false);
                QApplication::processEvents();
                const Misura m = misura_da_grab(w);
                const bool ridotto = solo_figura(w) || !w->isEnabled();
                const std::string chi_str = chi.toStdString() + (w->isEnabled() ? "" : " (greyed)");
                EXPECT_GE(m.rapporto, ridotto ? 3.0 : 4.5) << chi_str << ": " << m.inchiostro.name().toStdString()
                                                          << " on " << m.faccia.name().toStdString();
                // Small, greyed or drawn alone: their strokes, not only their darkest pixel, read.
                if (ridotto)
                    EXPECT_GE(m.tratto, 3.0) << chi_str << ": typical stroke on " << m.faccia.name().toStdString()
                                             << " " << m.tratto << " (" << m.rapporto << " at best)";
                if (nome_finestra == "opzioni_registro_pdf")
                    EXPECT_GE(m.tratto, 4.5) << chi_str << ": typical stroke on " << m.faccia.name().toStdString();
                if (f.spegni)
                    w->setEnabled(true);
                ++misurate;
            }
        }
        if (d && d != pronto.b.w)
            delete d.data();
        QApplication::processEvents();
    }
    EXPECT_EQ(misurate, 23);
    imposta_orologio({});
}

// The up and down arrows that reorder the rows of the column and toolbar windows, measured
// from a grab by their typical stroke.
TEST_P(SpazioTesti, FrecceDiRiordinoMisurateDaUnaGrab)
{
    BancoPronto pronto(home, *p);
    pronto.b.w->_set_lingua(QString::fromLatin1(GetParam().lingua));
    pronto.b.w->_set_tema(QString::fromLatin1(GetParam().tema));
    pronto.b.w->resize(1100, 850);
    pronto.b.w->show();
    const std::set<std::string> con_frecce = {"colonne_griglia", "personalizza_toolbar", "opzioni_registro_pdf"};
    for (const auto& [nome_finestra, apri] : finestre()) {
        if (!con_frecce.count(nome_finestra))
            continue;
        SCOPED_TRACE(nome_finestra);
        QPointer<QWidget> d = apri(pronto.b);
        ASSERT_TRUE(d);
        mostra_e_attendi(d);
        int misurate = 0;
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            if (!(b->objectName().startsWith(u"su_") || b->objectName().startsWith(u"giu_")) || !b->isVisibleTo(d))
                continue;
            const Misura m = misura_da_grab(b);
            if (m.rapporto == 21 && m.tratto == 21)
                continue; // scrolled out of its list
            EXPECT_GE(m.tratto, 4.5) << nome(b).toStdString() << " \"" << b->text().toStdString() << "\": "
                                     << m.inchiostro.name().toStdString() << " at best on " << m.faccia.name().toStdString()
                                     << " (" << m.rapporto << ")";
            ++misurate;
        }
        EXPECT_GE(misurate, 4);
        delete d.data();
        QApplication::processEvents();
    }
}

// The radio settings' status line in each face it takes: while Test runs (judged before its
// answer can come, which a worker sends by a queued call), with the report, and the errors of
// a start and of the split monitor on this computer, where OmniRig is never found.
TEST_P(SpazioTesti, StatoDelleImpostazioniRadio)
{
    BancoPronto pronto(home, *p);
    pronto.b.w->_set_lingua(QString::fromLatin1(GetParam().lingua));
    pronto.b.w->_set_tema(QString::fromLatin1(GetParam().tema));
    pronto.b.w->show();
    OmniRigControl qui;
    pronto.b.w->_omnirig_reale = &qui;
    auto* f = qobject_cast<ImpostazioniRadioWindow*>(nuova([&] { pronto.b.w->apri_impostazioni_radio(); }));
    ASSERT_NE(f, nullptr);
    mostra_e_attendi(f);
    const auto giudica = [&](const char* quando) {
        const Misura m = misura_da_grab(f->lbl_stato);
        EXPECT_GE(m.rapporto, 4.5) << quando << ": " << m.inchiostro.name().toStdString() << " on "
                                   << m.faccia.name().toStdString();
        EXPECT_EQ(poco_contrasto(f), QStringList()) << quando;
    };
    f->_test();
    ASSERT_EQ(f->lbl_stato->text(), T("radio_test_in_corso"));
    giudica("testing");
    ASSERT_TRUE(con_rapporto(f));
    giudica("report");
    f->_avvia_ora();
    giudica("start");
    f->_monitor_split();
    giudica("monitor");
    pronto.b.w->_omnirig_reale = pronto.b.w->_omnirig_reale_own.get();
    delete f;
}

namespace {

// The button Enter presses in the windows that have one: the one that does what the window
// is for. Every other window has none, and Enter there does only what its entry does.
const std::map<std::string, QString>& principali()
{
    static const std::map<std::string, QString> tabella = {
        {"cabrillo", QStringLiteral("genera")},
        {"dx_cluster_server", QStringLiteral("btn_salva")},
        {"qsl_manager_revisione", QStringLiteral("applica")},
        {"anteprima_import", QStringLiteral("btn_importa")},
        {"completa_campi", QStringLiteral("applica")},
        {"filtri", QStringLiteral("applica")},
        {"profilo_nuovo", QStringLiteral("conferma")},
        {"colori", QStringLiteral("salva")},
        {"colori_html", QStringLiteral("salva")},
        {"coda_export", QStringLiteral("esporta")},
        {"colonne_griglia", QStringLiteral("applica")},
        {"imposta_colonna", QStringLiteral("applica")},
        {"personalizza_toolbar", QStringLiteral("applica")},
        {"genera_pdf", QStringLiteral("genera")},
        {"opzioni_registro_pdf", QStringLiteral("salva")},
        {"colonne_pdf", QStringLiteral("chiudi")},
        {"formato_pdf", QStringLiteral("ok")},
        {"formato_etichette", QStringLiteral("applica")},
    };
    return tabella;
}

// The buttons of `d` itself (not of a window over it) that Enter presses now.
QStringList predefiniti(QWidget* d)
{
    QStringList out;
    for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->window() == d && b->isVisibleTo(d) && b->isDefault())
            out << nome(b);
    return out;
}

// The first control of `d` that takes the focus and is not a button: where a user types.
QWidget* primo_campo(QWidget* d)
{
    for (QWidget* w : d->findChildren<QWidget*>())
        if (w->window() == d && w->isVisibleTo(d) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QComboBox*>(w) ||
             qobject_cast<QAbstractSpinBox*>(w)))
            return w;
    return nullptr;
}

class Tasti : public HomeTest {
protected:
    void TearDown() override
    {
        imposta_lingua(QStringLiteral("IT"));
        applica_tema(QStringLiteral("Light"));
        imposta_orologio({});
    }
    PromptsScope p;
};

} // namespace

// Enter, Tab and Escape in every window. Enter presses only the window's own primary button,
// or none, at opening and after the focus has passed over every button and come back to an
// entry (Qt makes the first button that takes the focus the default for good); Tab leaves
// every read-only grid; Escape closes every window but the main one.
TEST_F(Tasti, InvioTabEscInOgniFinestra)
{
    imposta_orologio([] { return QDateTime(QDate(2024, 3, 15), QTime(12, 0), Qt::UTC); });
    BancoPronto pronto(home, *p);
    su_ogni_finestra(pronto.b, [&](const std::string& nome_finestra, QPointer<QWidget>& d) {
        QApplication::setActiveWindow(d);
        const auto voce = principali().find(nome_finestra);
        const QStringList atteso = voce == principali().end() ? QStringList() : QStringList{voce->second};
        EXPECT_EQ(predefiniti(d), atteso) << nome_finestra << " at opening";
        if (QWidget* campo = primo_campo(d)) {
            for (QPushButton* pb : d->findChildren<QPushButton*>())
                if (pb->window() == d && pb->isVisibleTo(d) && pb->isEnabled() && (pb->focusPolicy() & Qt::TabFocus)) {
                    pb->setFocus(Qt::TabFocusReason);
                    QApplication::processEvents();
                }
            campo->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            EXPECT_EQ(predefiniti(d), atteso) << nome_finestra << " after the focus passed over the buttons";
        }
        for (QAbstractItemView* v : d->findChildren<QAbstractItemView*>()) {
            if (v->window() != d || !v->isVisibleTo(d) || !v->isEnabled() || qobject_cast<QHeaderView*>(v) ||
                v->editTriggers() != QAbstractItemView::NoEditTriggers || !v->model() || v->model()->rowCount() < 2)
                continue;
            v->setFocus(Qt::TabFocusReason);
            v->setCurrentIndex(v->model()->index(0, 0));
            if (QApplication::focusWidget() != v) {
                ADD_FAILURE() << nome_finestra << ": " << nome(v).toStdString() << " takes no focus";
                continue;
            }
            QTest::keyClick(v, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), v) << nome_finestra << ": Tab stays in " << nome(v).toStdString();
        }
        // No text box of the program holds tabs: Tab goes on from each.
        for (QAbstractScrollArea* t : d->findChildren<QAbstractScrollArea*>()) {
            if (!(qobject_cast<QPlainTextEdit*>(t) || qobject_cast<QTextEdit*>(t)) || t->window() != d ||
                !t->isVisibleTo(d) || !t->isEnabled())
                continue;
            t->setFocus(Qt::TabFocusReason);
            if (QApplication::focusWidget() != t)
                continue;
            QTest::keyClick(t, Qt::Key_Tab);
            EXPECT_NE(QApplication::focusWidget(), t) << nome_finestra << ": Tab stays in " << nome(t).toStdString();
        }
        // The main window stays, and so do the PDF progress windows, which go by themselves
        // when the build ends (Escape presses the Cancel of one that has it).
        if (d == pronto.b.w || nome_finestra == "progresso_pdf" || nome_finestra == "progresso_pdf_annullabile")
            return;
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d.data(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !d || !d->isVisible(); }, 5000)) << nome_finestra << ": Escape leaves it open";
    });
}

// The mode diagnostics in both languages: from its text box, Tab reaches each of its three
// buttons in turn, and Shift+Tab comes back.
TEST_F(Tasti, TabRaggiungeIBottoniDelleDiagnosticheModi)
{
    for (const char* lingua : {"IT", "EN"}) {
        SCOPED_TRACE(lingua);
        BancoPronto pronto(home, *p);
        pronto.b.w->_set_lingua(QString::fromLatin1(lingua));
        pronto.b.w->show();
        QPointer<QWidget> d = nuova([&] { pronto.b.w->_diagnostica_modi(); });
        ASSERT_TRUE(d);
        mostra_e_attendi(d);
        QApplication::setActiveWindow(d);
        auto* testo = d->findChild<QPlainTextEdit*>(QStringLiteral("testo"));
        ASSERT_NE(testo, nullptr);
        ASSERT_FALSE(testo->isReadOnly()); // where the operator may type notes
        testo->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), testo);
        QStringList raggiunti;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget()))
                raggiunti << b->text();
        }
        EXPECT_EQ(raggiunti, (QStringList{T("dxc_diag_leggi"), T("dxc_diag_ini"), T("dxc_chiudi")}));
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), testo);
        delete d.data();
    }
}

INSTANTIATE_TEST_SUITE_P(LingueTemi, SpazioTesti,
                         ::testing::Values(Caso{"IT", "Light"}, Caso{"EN", "Light"}, Caso{"IT", "Dark"},
                                           Caso{"EN", "Dark"}, Caso{"IT", "System"}, Caso{"EN", "System"}),
                         [](const auto& info) { return std::string(info.param.lingua) + info.param.tema; });
