// Switching the language and the appearance while the program runs.

#include "gui/main_window.h"

#include "config.h"
#include "core/ricerca.h"
#include "gui/tema.h"
#include "gui/traduzioni_qt.h"
#include "gui/widgets/wrap_toolbar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <exception>

namespace ludrano {

namespace {

// Runs one relabelling step; a failure there skips the rest of that step only.
template <class F>
void passo(F&& f)
{
    try {
        f();
    } catch (const std::exception&) {
    }
}

void imposta_testo(QWidget* w, const QString& testo)
{
    if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(testo);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(testo);
}

} // namespace

void LudranoApp::_set_lingua(const QString& lang)
{
    var_lingua = lang;
    imposta_lingua(lang);
    _aggiorna_lingua();
}

void LudranoApp::_aggiorna_lingua()
{
    carica_traduzioni_qt(lingua());
    setWindowTitle(T("titolo_app"));
    _crea_menubar();

    passo([&] {
        for (const auto& [w, key] : _sidebar_lang_refs)
            if (w)
                imposta_testo(w, T(key));
    });
    passo([&] {
        entry_owner->setPlaceholderText(T("sb_owner_ph"));
        entry_details->setPlaceholderText(T("sb_details_ph"));
        entry_search->setPlaceholderText(T("sb_cerca_ph"));
    });
    passo([&] {
        // An "all" choice follows the language; a real band, mode or satellite stays.
        const auto tutti = [](QComboBox* c, const QString& testo) {
            if (!scelta_tutti(c->currentText()))
                return;
            c->setItemText(c->currentIndex(), testo);
            for (int i = 0; i < c->count(); ++i)
                if (i != c->currentIndex() && scelta_tutti(c->itemText(i)))
                    c->setItemText(i, testo);
        };
        tutti(_fil_banda_om, T("filtri_tutte"));
        tutti(_fil_modo_om, T("filtri_tutti"));
        tutti(_fil_sat_om, T("filtri_tutti"));
        _aggiorna_sidebar_filtri();
    });
    passo([&] {
        for (auto it = _widget_refs.cbegin(); it != _widget_refs.cend(); ++it) {
            const QString testo = T(it.key());
            if (!it.value() || testo == it.key())
                continue; // gone with its window, or no text of its own
            imposta_testo(it.value(), it.key() == u"ep_modifica" ? QStringLiteral("✏  ") + testo : testo);
        }
    });
    passo([&] {
        for (const auto* refs : {&_tb1_refs, &_tb2_refs})
            for (const RefToolbar& r : *refs)
                if (r.pulsante)
                    r.pulsante->setText(r.emoji + T(r.id));
        // The strip places its buttons at their own widths, which follow the new texts.
        _tb_wrap->_relayout();
    });
    scrivi_riga_filtro();
    if (filepath.isEmpty())
        lbl_status->setText(T("nessun_file"));
    passo([&] {
        for (const auto& [campo, key] : {std::pair{"band", "col_banda"}, std::pair{"mode", "col_modo"},
                                         std::pair{"name", "nome_op"}})
            if (QLabel* l = _ep_field_labels.value(QString::fromLatin1(campo)))
                l->setText(T(key)); // the strip's layout grows it to the longer labels
        if (_ep_info && !_ep_qso)
            _ep_info->setText(T("ep_seleziona"));
    });
    passo([&] {
        for (const auto& [l, key] : _sidebar_section_refs)
            if (l)
                l->setText(T(key));
    });
}

void LudranoApp::_set_tema(const QString& tema)
{
    var_tema = tema;
    _cambia_aspetto(tema);
}

void LudranoApp::_cambia_aspetto(const QString& tema)
{
    applica_tema(tema);
    m_stili.applica(tema_scuro());
    _aggiorna_colori_tree();
}

void LudranoApp::_ripristina_tema_ttk()
{
    _aggiorna_colori_tree();
}

} // namespace ludrano
