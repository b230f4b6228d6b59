// Search box, sidebar filter, filter window and the common reset of the view.

#include "gui/main_window.h"

#include "config.h"
#include "core/ricerca.h"
#include "gui/dialogs/filtri_dialog.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ludrano {

namespace {

// Runs a function on every key release of a widget, keys that change nothing included.
class AlRilascio : public QObject {
public:
    AlRilascio(QObject* parent, std::function<void()> f) : QObject(parent), m_f(std::move(f)) {}
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyRelease && !static_cast<QKeyEvent*>(e)->isAutoRepeat())
            m_f();
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> m_f;
};

} // namespace

void LudranoApp::collega_filtri()
{
    entry_search->installEventFilter(new AlRilascio(entry_search, [this] { _esegui_ricerca(); }));
    connect(btn_search_clear, &QPushButton::clicked, this, [this] { _pulisci_ricerca(); });
    connect(btn_reset_filtro, &QPushButton::clicked, this, [this] { _rimuovi_filtro_rapido(); });
    connect(btn_profili, &QPushButton::clicked, this, [this] {
        if (auto f = comando(QStringLiteral("apri_gestione_profili")))
            f();
    });
    connect(btn_elimina_sel, &QPushButton::clicked, this, [this] { _elimina_selezione(); });
    connect(btn_undo_main, &QPushButton::clicked, this, [this] { _undo_main(); });
    if (auto* b = findChild<QPushButton*>(QStringLiteral("btn_fil_applica")))
        connect(b, &QPushButton::clicked, this, [this] { _applica_filtri_sidebar(); });
    if (auto* b = findChild<QPushButton*>(QStringLiteral("btn_fil_reset")))
        connect(b, &QPushButton::clicked, this, [this] { _reset_filtri_sidebar(); });
}

bool LudranoApp::_nessuna_corrispondenza() const
{
    // An empty view shows the whole log; only a filter that matched nothing leaves it empty.
    return qsos_filtrati.isEmpty() && !qsos_caricati.isEmpty();
}

void LudranoApp::_senza_filtro()
{
    qsos_filtrati = qsos_caricati;
    _filtro_in_vista = {};
    // A search the view no longer shows must not stay in the box.
    if (!entry_search->text().trimmed().isEmpty())
        entry_search->clear();
    mostra_filtro(T("nessun_filtro"), "grey");
}

void LudranoApp::scrivi_strisce()
{
    if (m_testo_stato)
        lbl_status->setText(m_testo_stato(qsos_caricati.size()));
    scrivi_riga_filtro();
}

void LudranoApp::scrivi_riga_filtro()
{
    const qsizetype n = qsos_filtrati.size(), tot = qsos_caricati.size();
    const bool nessuna = _nessuna_corrispondenza();
    const DescrizioneFiltro& f = _filtro_in_vista;
    switch (f.tipo) {
    case DescrizioneFiltro::Nessuno:
        mostra_filtro(T("nessun_filtro"), "grey");
        break;
    case DescrizioneFiltro::Ricerca:
        if (nessuna)
            mostra_filtro(T("ricerca_nessun_risultato", {{"testo", f.testo}}), "#DD6B20");
        else
            mostra_filtro(QStringLiteral("🔍 '%1'  %2/%3 QSO").arg(f.testo).arg(n).arg(tot), "#4299E1");
        break;
    case DescrizioneFiltro::Finestra:
        if (nessuna)
            mostra_filtro(T("nessuna_corrispondenza"), "#DD6B20");
        else if (n == tot)
            mostra_filtro(T("nessun_filtro"), "grey");
        else
            mostra_filtro(T("filtro_attivo", {{"n", static_cast<qlonglong>(n)}, {"tot", static_cast<qlonglong>(tot)}}),
                          "#48BB78");
        break;
    case DescrizioneFiltro::Rapido:
        if (nessuna)
            mostra_filtro(T("nessuna_corrispondenza"), "#DD6B20");
        else
            mostra_filtro(QStringLiteral("[%1=%2  %3/%4 QSO — Ctrl+Click per rimuovere]")
                              .arg(f.colonna.toUpper(), f.testo, QString::number(n), QString::number(tot)),
                          "#F6AD55");
        break;
    case DescrizioneFiltro::Sidebar:
        break;
    }
}

void LudranoApp::_azzera_filtro()
{
    _senza_filtro();
    _aggiorna_tree(); // the status-bar note and the sidebar lists follow the view
}

void LudranoApp::_esegui_ricerca()
{
    const QString testo = entry_search->text().trimmed();
    if (testo.isEmpty()) {
        _azzera_filtro();
        return;
    }
    _indice_log.aggiorna(qsos_caricati);
    qsos_filtrati = _indice_log.cerca(qsos_caricati, testo);
    _filtro_in_vista = {DescrizioneFiltro::Ricerca, testo, {}};
    _aggiorna_tree(); // which writes the filter line
}

void LudranoApp::_pulisci_ricerca()
{
    entry_search->clear();
    _azzera_filtro();
}

void LudranoApp::apri_filtri()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("warn_carica_prima"));
        return;
    }
    // The window chooses from the log as it is when the operator confirms: contacts that
    // arrive while it is open are offered too.
    FiltriDialog d(this, qsos_caricati);
    connect(this, &LudranoApp::log_cambiato, &d, [this, &d] { d.segui_log(qsos_caricati); });
    d.exec();
    if (!d.risultato)
        return;
    qsos_filtrati = *d.risultato; // a list of its own (value semantics), even when it holds every record
    entry_search->clear();
    _filtro_in_vista = {DescrizioneFiltro::Finestra, {}, {}};
    _aggiorna_tree();
}

void LudranoApp::_applica_filtri_sidebar()
{
    CriteriSidebar c;
    c.dal = leggi_data_filtro(_fil_data_da->text());
    c.al = leggi_data_filtro(_fil_data_al->text());
    c.call = _fil_call->text().trimmed().toUpper();
    c.banda = _fil_banda_om->currentText();
    c.modo = _fil_modo_om->currentText();
    c.satellite = _fil_sat_om->currentText();
    qsos_filtrati = filtra_sidebar(qsos_caricati, c);
    // The search box and the filter line keep what they show.
    _filtro_in_vista.tipo = DescrizioneFiltro::Sidebar;
    _aggiorna_tree();
}

void LudranoApp::_reset_filtri_sidebar()
{
    _fil_data_da->clear();
    _fil_data_al->clear();
    _fil_call->clear();
    const auto scegli = [](QComboBox* c, const QString& testo) {
        const int i = c->findText(testo);
        if (i >= 0)
            c->setCurrentIndex(i);
        else {
            c->insertItem(0, testo);
            c->setCurrentIndex(0);
        }
    };
    scegli(_fil_banda_om, T("filtri_tutte"));
    scegli(_fil_modo_om, T("filtri_tutti"));
    scegli(_fil_sat_om, T("filtri_tutti"));
    _azzera_filtro();
}

} // namespace ludrano
