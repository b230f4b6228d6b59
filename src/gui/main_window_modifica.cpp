// The side edit panel, the set-column command, normalisation and country completion.

#include "gui/main_window.h"

#include "config.h"
#include "core/normalizzazione.h"
#include "core/validazione_campi.h"
#include "gui/dialogs/completa_campi.h"
#include "gui/dialogs/imposta_colonna.h"
#include "gui/prompts.h"
#include "gui/qso_table_model.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "utils/maidenhead.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

struct CampoPannello {
    const char* campo;
    const char* etichetta;
    int caratteri;
};

// `_EP_ALL_FIELDS`: the fields the panel can show, in display order.
constexpr CampoPannello EP_ALL_FIELDS[] = {
    {"call", "Callsign", 12},     {"qso_date", "Data", 10},      {"time_on", "UTC", 8},
    {"band", "Banda", 8},         {"mode", "Mode", 8},           {"freq", "Freq.", 9},
    {"rst_sent", "RST TX", 7},    {"rst_rcvd", "RST RX", 7},     {"gridsquare", "Locator", 9},
    {"country", "Country", 14},   {"name", "Nome", 10},          {"qsl_via", "QSL via", 10},
    {"sat_name", "Satellite", 10}, {"prop_mode", "Prop.", 8},    {"contest_id", "Contest", 10},
    {"stx", "STX", 6},            {"srx", "SRX", 6},             {"lotw_qsl_rcvd", "LoTW", 6},
    {"eqsl_qsl_rcvd", "eQSL", 6}, {"qsl_sent", "QSL Sent", 7},   {"qsl_rcvd", "QSL Rcvd", 7},
    {"comment", "Comment", 14},   {"notes", "Notes", 14},        {"station_callsign", "Station", 10},
    {"operator", "Operator", 10}, {"tx_pwr", "Power", 7},        {"antenna", "Antenna", 10},
};

// `_EP_ALWAYS`: shown even when no record of the log has them.
bool sempre_mostrato(QStringView campo)
{
    for (const char* c : {"band", "call", "mode", "time_on", "qso_date", "rst_rcvd", "rst_sent", "sat_name"})
        if (campo == QLatin1String(c))
            return true;
    return false;
}

QString data_mostrata(const QString& d)
{
    return d.size() == 8 ? d.right(2) + u'/' + d.mid(4, 2) + u'/' + d.left(4) : d;
}

int posizione(const QsoList& l, const QsoPtr& q)
{
    for (int i = 0; i < l.size(); ++i)
        if (l[i] == q)
            return i;
    return -1;
}

const QString kBordoSatellite = QStringLiteral("QLineEdit{border:2px solid #F6AD55;}");

// The value a panel entry got when the panel was filled: Apply writes only the entries the
// operator changed since, so a change another command made to the record meanwhile stays.
constexpr char kMostrato[] = "ep_mostrato";

bool cambiata(const QLineEdit& e)
{
    return e.text().trimmed() != e.property(kMostrato).toString();
}

// The panel's record, found again in the log; when it has left the log, the operator is told
// that nothing was written. Nothing at all when the panel is empty.
std::pair<std::optional<int>, QsoPtr> record_pannello(LudranoApp& app)
{
    auto trovato = app._ep_get_qso_originale();
    if (!trovato.second && app._ep_qso)
        prompts().warning(&app, T("attenzione"), T("ep_non_nel_log"));
    return trovato;
}

// The width that shows `caratteri` characters of the entry's own font whole: the font asked
// for may be missing, and the one found instead is often wider.
int larghezza_voce(const QLineEdit& e, int caratteri)
{
    const QFontMetrics fm = e.fontMetrics();
    // The size hint is the room for 17 "x" plus the frame and margins of the style in force.
    const int contorno = e.sizeHint().width() - 17 * fm.horizontalAdvance(u'x');
    return contorno + fm.horizontalAdvance(QString(caratteri, u'0')) + 1; // and the cursor
}

// Lays the panel's columns out for these fields.
void disponi_campi(LudranoApp& app, const std::vector<std::pair<const CampoPannello*, QString>>& mostrati)
{
    // With no entry in use, the strip is made afresh.
    bool in_uso = false;
    for (const auto& [campo, e] : app._ep_entries)
        in_uso = in_uso || e->hasFocus() || cambiata(*e);
    if (!in_uso) {
        app._ep_entries.clear();
        app._ep_field_labels.clear();
    }
    QWidget* striscia = app._ep_fields_frame->widget();
    auto* hl = striscia && in_uso ? qobject_cast<QHBoxLayout*>(striscia->layout()) : nullptr;
    if (!hl) {
        striscia = new QWidget;
        striscia->setObjectName(QStringLiteral("_ep_campi"));
        hl = new QHBoxLayout(striscia);
        hl->setContentsMargins(0, 0, 0, 0);
        hl->setSpacing(6);
        // The scroll area does not resize the strip: it takes the width of its columns each
        // time they are laid out again (a column added, a label relabelled).
        hl->setSizeConstraint(QLayout::SetFixedSize);
        hl->addStretch(1);
    }
    const bool nuova = !in_uso;
    // The entries of fields still shown are kept as they are, with their text, cursor,
    // selection and focus (the operator may be typing in one): only the columns of the fields
    // that come or go are made or removed, and the kept ones take their places in order.
    QHash<QString, QLineEdit*> esistenti;
    for (const auto& [campo, e] : app._ep_entries) {
        esistenti.insert(campo, e);
        hl->removeWidget(e->parentWidget());
    }
    std::vector<std::pair<QString, QLineEdit*>> voci;
    QHash<QString, QLabel*> etichette;
    std::vector<std::pair<QLineEdit*, int>> da_misurare;
    QFont mono(QStringLiteral("Consolas"), 11);
    mono.setStyleHint(QFont::Monospace);
    for (const auto& [c, v] : mostrati) {
        const QString campo = QString::fromLatin1(c->campo);
        QLineEdit* e = esistenti.take(campo);
        QLabel* l = app._ep_field_labels.value(campo);
        if (!e) {
            auto* colonna = new QWidget(striscia);
            auto* vl = new QVBoxLayout(colonna);
            vl->setContentsMargins(0, 0, 0, 0);
            vl->setSpacing(1);
            l = new QLabel(QString::fromLatin1(c->etichetta), colonna);
            l->setStyleSheet(QStringLiteral("font-size:10pt;"));
            e = new QLineEdit(colonna);
            e->setObjectName(QStringLiteral("ep_") + campo);
            e->setFont(mono);
            vl->addWidget(l);
            vl->addWidget(e);
            da_misurare.emplace_back(e, c->caratteri);
        }
        hl->insertWidget(static_cast<int>(voci.size()), e->parentWidget());
        if (!nuova)
            e->parentWidget()->show(); // a column added to a strip on screen
        voci.emplace_back(campo, e);
        etichette.insert(campo, l);
    }
    for (QLineEdit* e : std::as_const(esistenti))
        delete e->parentWidget();
    app._ep_entries = std::move(voci);
    app._ep_field_labels = std::move(etichette);
    if (nuova)
        app._ep_fields_frame->setWidget(striscia); // deletes the previous columns
    // Measured in place, where the strip's style sheet applies to the entries.
    for (const auto& [e, caratteri] : da_misurare)
        e->setFixedSize(larghezza_voce(*e, caratteri), 26);
    // Laid out again now that the columns have moved, which sizes the strip to them.
    hl->activate();
}

} // namespace

void LudranoApp::_ep_on_select()
{
    const QItemSelectionModel* sel = tree->selectionModel();
    if (!sel->hasSelection())
        return;
    const QModelIndexList righe = sel->selectedRows();
    if (righe.isEmpty())
        return;
    const int id = m_model->id_riga(righe.first().row());
    const QsoList& attivi = _qsos_attivi();
    if (id < 0 || id >= attivi.size())
        return;
    // The panel's own contact selected again (or its row moved): what the operator typed stays.
    _ep_riempi(attivi[id], attivi[id] == _ep_qso);
}

void LudranoApp::_ep_riempi(const QsoPtr& record, bool conserva_digitati)
{
    QHash<QString, QString> digitati;
    QSet<QString> in_uso; // the entry with the focus stays, typed into or not
    if (conserva_digitati)
        for (const auto& [campo, e] : _ep_entries) {
            if (cambiata(*e))
                digitati.insert(campo, e->text());
            if (e->hasFocus())
                in_uso.insert(campo);
        }
    _ep_qso = record;
    _ep_intestazione();
    const Qso& q = *_ep_qso;

    std::vector<std::pair<const CampoPannello*, QString>> mostrati;
    for (const CampoPannello& c : EP_ALL_FIELDS) {
        const QString campo = QString::fromLatin1(c.campo);
        QString v = q.get(campo).trimmed();
        if (v.isEmpty() && !sempre_mostrato(campo) && !_campi_presenti_nel_log.contains(campo)
            && !digitati.contains(campo) && !(conserva_digitati && in_uso.contains(campo)))
            continue;
        mostrati.emplace_back(&c, std::move(v));
    }

    // The same fields as shown already: only the values change (the common case, and cheap).
    bool uguali = mostrati.size() == _ep_entries.size();
    for (std::size_t i = 0; uguali && i < mostrati.size(); ++i)
        uguali = _ep_entries[i].first == QLatin1String(mostrati[i].first->campo);
    if (!uguali)
        disponi_campi(*this, mostrati);
    for (std::size_t i = 0; i < mostrati.size(); ++i) {
        QLineEdit* e = _ep_entries[i].second;
        const auto digitato = digitati.constFind(_ep_entries[i].first);
        e->setProperty(kMostrato, mostrati[i].second);
        if (digitato != digitati.cend()) {
            if (e->text() != *digitato)
                e->setText(*digitato);
        } else if (e->text() != mostrati[i].second) {
            e->setText(mostrati[i].second);
            e->setCursorPosition(0);
        }
        if (_ep_entries[i].first == u"sat_name") {
            const bool vuoto = mostrati[i].second.isEmpty();
            e->setStyleSheet(vuoto ? kBordoSatellite : QString());
            e->setPlaceholderText(vuoto ? T("dv_ph_so50") : QString());
        }
    }
}

void LudranoApp::_ep_intestazione()
{
    if (!_ep_qso) {
        _ep_idx.reset();
        _ep_info->setText(T("ep_seleziona"));
        return;
    }
    // The contact's row as the grid shows it now; none while a filter hides it.
    const int i = posizione(_qsos_attivi(), _ep_qso);
    _ep_idx = i >= 0 ? std::optional(i) : std::nullopt;
    const Qso& q = *_ep_qso;
    const QString call = q.get(u"call").toUpper(), data = data_mostrata(q.get(u"qso_date"));
    _ep_info->setText(i >= 0 ? QStringLiteral("QSO #%1  —  %2  %3").arg(QString::number(i + 1), call, data)
                             : QStringLiteral("QSO  —  %1  %2").arg(call, data));
}

void LudranoApp::_ep_segui_log()
{
    if (!_ep_qso)
        return;
    if (qsos_caricati.contains(_ep_qso)) {
        // Still in the log, maybe at another row or changed by another command: the entries the
        // operator left as they were show the record's values, the typed ones stay.
        _ep_riempi(_ep_qso, true);
        return;
    }
    // The contact has left the log: the panel empties, and what was typed is said, not lost unseen.
    QStringList scartati;
    for (const auto& [campo, e] : _ep_entries)
        if (cambiata(*e)) {
            const QLabel* l = _ep_field_labels.value(campo);
            scartati << (l ? l->text() : campo) + QStringLiteral(": ") + e->text().trimmed();
        }
    const QString call = _ep_qso->get(u"call").trimmed().toUpper();
    _ep_svuota();
    if (scartati.isEmpty())
        return;
    // After the road that removed it has ended, so that its own messages come first.
    const QString testo = T("ep_modifiche_perse", {{"call", call}, {"msg", scartati.join(u'\n')}});
    QTimer::singleShot(0, this, [this, testo] { prompts().warning(this, T("attenzione"), testo); });
}

std::pair<std::optional<int>, QsoPtr> LudranoApp::_ep_get_qso_originale() const
{
    if (!_ep_qso)
        return {std::nullopt, nullptr};
    const int i = posizione(qsos_caricati, _ep_qso);
    if (i < 0)
        return {std::nullopt, nullptr};
    return {i, _ep_qso};
}

void LudranoApp::_ep_applica()
{
    const auto [pos, q] = record_pannello(*this);
    if (!q)
        return;
    // Every value is checked first: a refused entry changes nothing. A value left as it was
    // is not checked, so an odd stored value never blocks an edit of another field.
    for (const auto& [campo, e] : _ep_entries) {
        const QString testo = e->text().trimmed();
        if (!cambiata(*e) || testo == q->view(campo).trimmed())
            continue;
        const QLabel* l = _ep_field_labels.value(campo);
        const QString errore = errore_campo(campo, testo, l ? l->text() : campo);
        if (!errore.isEmpty()) {
            prompts().warning(this, T("attenzione"), errore);
            e->setFocus();
            return;
        }
    }
    bool cambiato = false;
    for (const auto& [campo, e] : _ep_entries) {
        if (!cambiata(*e))
            continue;
        const QString testo = e->text().trimmed();
        if (testo.isEmpty() && !q->contains(campo))
            continue;
        if (q->view(campo) != testo || !q->contains(campo)) {
            q->set(campo, testo);
            cambiato = true;
        }
    }
    if (cambiato)
        _log_modificato = true;
    _ep_riempi(q, false); // what was typed is now the record's
    _aggiorna_tree();
    const int i = posizione(_qsos_attivi(), q);
    if (i >= 0) {
        const QModelIndex idx = m_model->index(m_model->riga_di(i), 0);
        tree->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree->scrollTo(idx);
    }
    prompts().info(this, QStringLiteral("OK"),
                   QStringLiteral("Modifiche applicate al log in memoria.\nRicorda di salvare il file ADIF."));
}

void LudranoApp::_ep_duplica()
{
    const auto [pos, q] = record_pannello(*this);
    if (!q)
        return;
    const QsoPtr copia = std::make_shared<Qso>(*q);
    qsos_caricati.insert(*pos + 1, copia);
    if (!qsos_filtrati.isEmpty())
        if (const int i = posizione(qsos_filtrati, q); i >= 0)
            qsos_filtrati.insert(i + 1, copia);
    _log_modificato = true;
    _aggiorna_tree();
}

void LudranoApp::_ep_su()
{
    const auto [pos, q] = record_pannello(*this);
    if (!q || *pos == 0)
        return;
    qsos_caricati.move(*pos, *pos - 1);
    if (!qsos_filtrati.isEmpty())
        if (const int i = posizione(qsos_filtrati, q); i > 0)
            qsos_filtrati.move(i, i - 1);
    _log_modificato = true;
    _aggiorna_tree();
}

void LudranoApp::_ep_giu()
{
    const auto [pos, q] = record_pannello(*this);
    if (!q || *pos == qsos_caricati.size() - 1)
        return;
    qsos_caricati.move(*pos, *pos + 1);
    if (!qsos_filtrati.isEmpty())
        if (const int i = posizione(qsos_filtrati, q); i >= 0 && i < qsos_filtrati.size() - 1)
            qsos_filtrati.move(i, i + 1);
    _log_modificato = true;
    _aggiorna_tree();
}

void LudranoApp::_ep_elimina()
{
    const auto [pos, q] = record_pannello(*this);
    if (!q)
        return;
    if (!prompts().ask_yes_no(this, QStringLiteral("Elimina QSO"),
                              QStringLiteral("Eliminare il QSO con %1?").arg(q->get(u"call").toUpper())))
        return;
    // The question may have let another log take the place of this one.
    if (!qsos_caricati.contains(q)) {
        prompts().warning(this, T("attenzione"), T("ep_non_nel_log"));
        return;
    }
    // Emptied first: what the panel held goes with the contact the operator chose to delete.
    _ep_svuota();
    _elimina_qsos({q});
}

void LudranoApp::_ep_svuota()
{
    _ep_qso.reset();
    _ep_intestazione();
    for (const auto& [campo, e] : _ep_entries) {
        e->clear();
        e->setProperty(kMostrato, QString());
    }
}

void LudranoApp::_ep_colonna()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("warn_carica_prima"));
        return;
    }
    // The value goes into the contacts the confirmation counted (those that arrived before it
    // included, not those that arrived while it was up), or nowhere when one of them has left
    // the log.
    ImpostaColonnaDialog d(this, qsos_caricati);
    if (d.exec() != QDialog::Accepted)
        return;
    if (!non_nel_log(qsos_caricati, d.contati()).isEmpty()) {
        prompts().warning(this, T("attenzione"), T("log_cambiato_nulla_scritto"));
        return;
    }
    normalizza::compila_campo(d.contati(), d.campo(), d.valore());
    _log_modificato = true;
    _aggiorna_tree();
}

void LudranoApp::_ep_normalizza()
{
    if (qsos_caricati.isEmpty())
        return;
    const int n_sat = _correggi_banda_satellite(qsos_caricati);
    const int n_formati = normalizza::uniforma_formati(qsos_caricati);
    const normalizza::EsitoFase1 f1 = _normalizza_fase1_omogenizza(qsos_caricati);
    if (n_sat || n_formati || f1.non_vuoti)
        _log_modificato = true;
    _senza_filtro();
    sb_filt->clear();
    _aggiorna_tree();
    _normalizza_fase2_dialogo(qsos_caricati, f1.campi, f1.n, this, [this] { _aggiorna_tree(); }, n_sat, false,
                              f1.critici_assenti);
}

void LudranoApp::_ep_calcola_distanza()
{
    const QString titolo = T("dist_calc_title");
    const QString locator = _ep_qso ? estrai_locator_da_testo(_ep_qso->get(u"gridsquare")) : QString();
    if (locator.isEmpty()) {
        prompts().info(this, titolo, T("dist_calc_no_locator"));
        return;
    }
    if (estrai_locator_da_testo(entry_details->text()).isEmpty())
        prompts().info(this, titolo, T("dist_calc_no_my_locator"));
    apri_calcolatore_distanza(locator);
}

bool LudranoApp::_banda_non_valida(const QString& banda) const
{
    return normalizza::banda_non_valida(banda);
}

int LudranoApp::_correggi_banda_satellite(const QsoList& qsos)
{
    return normalizza::correggi_banda_satellite(qsos);
}

normalizza::EsitoFase1 LudranoApp::_normalizza_fase1_omogenizza(const QsoList& qsos)
{
    return normalizza::fase1_omogenizza(qsos);
}

void LudranoApp::_normalizza_fase2_dialogo(const QsoList& qsos, const QSet<QString>& tutti_campi, int n_omogenea,
                                           QWidget* parent, std::function<void()> on_done, int n_sat_corretti,
                                           bool silenzioso, const QStringList& campi_critici_assenti,
                                           std::function<const QsoList*()> dove)
{
    const QList<normalizza::CampoAssente> assenti =
        normalizza::campi_assenti(tutti_campi, entry_owner->text(), entry_details->text());
    const QString prefisso = normalizza::prefisso_messaggi(campi_critici_assenti, n_sat_corretti);
    const QPointer<QWidget> sopra = parent ? parent : this;
    const auto in_primo_piano = [sopra] {
        if (sopra) {
            sopra->raise();
            sopra->activateWindow();
        }
    };
    if (assenti.isEmpty()) {
        if (!(silenzioso && campi_critici_assenti.isEmpty())) {
            in_primo_piano();
            prompts().info(sopra, T("completato"),
                           prefisso + T("completa_tutto_ok", {{"n", n_omogenea}, {"tot", static_cast<qlonglong>(qsos.size())}}));
        }
        if (on_done)
            on_done();
        return;
    }
    QString avviso = normalizza::prefisso_messaggi(campi_critici_assenti, 0);
    auto* d = new CompletaCampiDialog(sopra, assenti, n_omogenea, n_sat_corretti, avviso);
    d->setAttribute(Qt::WA_DeleteOnClose);
    connect(d, &QDialog::finished, this, [this, d, qsos, prefisso, n_omogenea, in_primo_piano, sopra, on_done, dove] {
        // The records the dialog was opened on, found again by identity: another log may have
        // taken their place meanwhile, and that one is left exactly as it is, follow-up included.
        const QsoList* lista = dove ? dove() : &qsos_caricati;
        if (!lista || !non_nel_log(*lista, qsos).isEmpty()) {
            in_primo_piano();
            if (d->scelti())
                prompts().warning(sopra, T("attenzione"), T("log_cambiato_nulla_scritto"));
            return;
        }
        if (const auto& scelti = d->scelti()) {
            // Into the log as it is now, contacts that arrived under the dialog included, and
            // counted as such.
            const QsoList log = *lista;
            int scritti = 0;
            for (const auto& [campo, valore] : *scelti)
                scritti += normalizza::compila_campo(log, campo, valore);
            // Only the main log's own records make the log changed (a window on a file of
            // its own completes that file's).
            if (scritti > 0 && lista == &qsos_caricati)
                _log_modificato = true;
            in_primo_piano();
            prompts().info(sopra, T("completato"),
                           prefisso + T("completa_finale", {{"n1", n_omogenea}, {"n2", scritti},
                                                            {"n3", static_cast<qlonglong>(log.size())}}));
        } else
            in_primo_piano();
        if (on_done)
            on_done();
    });
    d->open();
    d->raise();
    d->activateWindow();
}

void LudranoApp::deduci_country_da_nominativo()
{
    if (qsos_caricati.isEmpty()) {
        prompts().warning(this, T("attenzione"), T("warn_carica_prima"));
        return;
    }
    const normalizza::EsitoDeduci e = normalizza::deduci_country(_qsos_attivi());
    if (e.compilati > 0)
        _log_modificato = true;
    _aggiorna_tree();
    prompts().info(this, T("deduci_titolo"), normalizza::messaggio_deduci(e));
}

void LudranoApp::_controlla_campi_post_apertura()
{
    if (qsos_caricati.isEmpty())
        return;
    const normalizza::EsitoFase1 f1 = _normalizza_fase1_omogenizza(qsos_caricati);
    if (f1.non_vuoti > 0)
        _log_modificato = true; // the log now differs from its file
    _aggiorna_tree();
    _normalizza_fase2_dialogo(qsos_caricati, f1.campi, f1.n, this, [this] { _aggiorna_tree(); }, 0, true,
                              f1.critici_assenti);
}

} // namespace ludrano
