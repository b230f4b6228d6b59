// The menu bar, the toolbar strip and the keyboard shortcuts.

#include "gui/main_window.h"

#include "config.h"
#include "core/profili_file.h"
#include "core/toolbar.h"
#include "gui/dialogs/personalizza_toolbar.h"
#include "gui/prompts.h"
#include "gui/scorciatoie.h"
#include "gui/widgets/tooltip.h"
#include "gui/widgets/wrap_toolbar.h"
#include "gui/tema.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace ludrano {

// Builds the menu bar, the toolbar strip and the keyboard shortcuts from command names, and lets
// the operator rearrange the strip. Menu entries, toolbar buttons and keys turn a name into a
// callable through comando, so they share one record of the commands still running, and a name it
// does not know gives a disabled entry or button. A rebuild of the menu bar also binds the keys
// again. The strip is laid out from the active profile's order and hidden ids, with a null profile
// when none is active. The customisation dialog writes the new layout to that profile before the
// strip is redrawn.
std::function<void()> LudranoApp::comando(const QString& nome)
{
    // The commands whose feature exists; every other entry is shown disabled.
    const QHash<QString, std::function<void()>> comandi = {
        {"sfoglia_file", [this] { sfoglia_file(); }},
        {"salva_adif", [this] { salva_adif(); }},
        {"_chiudi_app", [this] { _chiudi_app(); }},
        {"_apri_manuale", [this] { _apri_manuale(); }},
        {"_about", [this] { _about(); }},
        {"apri_personalizza_toolbar", [this] { apri_personalizza_toolbar(); }},
        {"importa_adif_intelligente", [this] { importa_adif_intelligente(); }},
        {"importa_cbr", [this] { importa_cbr(); }},
        {"apri_dx_cluster", [this] { apri_dx_cluster(); }},
        {"apri_aggiungi_qso", [this] { apri_aggiungi_qso(); }},
        {"apri_storico", [this] { apri_storico(); }},
        {"salva_profilo", [this] { salva_profilo(); }},
        {"apri_colori", [this] { apri_colori(); }},
        {"apri_colori_html", [this] { apri_colori_html(); }},
        {"processa_e_salva", [this] { processa_e_salva(); }},
        {"apri_opzioni_registro_pdf", [this] { apri_opzioni_registro_pdf(); }},
        {"_apri_dialog_colonne", [this] { _apri_dialog_colonne(); }},
        {"_apri_dialog_formato", [this] { _apri_dialog_formato(); }},
        {"_undo_main", [this] { _undo_main(); }},
        {"_elimina_selezione", [this] { _elimina_selezione(); }},
        {"apri_unisci", [this] { apri_unisci(); }},
        {"apri_duplicati", [this] { apri_duplicati(); }},
        {"apri_personalizza_colonne", [this] { apri_personalizza_colonne(); }},
        {"apri_gestione_profili", [this] { apri_gestione_profili(); }},
        {"esporta_csv", [this] { esporta_csv(); }},
        {"esporta_excel", [this] { esporta_excel(); }},
        {"esporta_html", [this] { esporta_html(); }},
        {"esporta_cabrillo_standalone", [this] { esporta_cabrillo_standalone(); }},
        {"apri_filtri", [this] { apri_filtri(); }},
        {"apri_grafici", [this] { apri_grafici(); }},
        {"importa_log4om", [this] { importa_log4om(); }},
        {"importa_hrd", [this] { importa_hrd(); }},
        {"deduci_country_da_nominativo", [this] { deduci_country_da_nominativo(); }},
        {"apri_preview", [this] { apri_preview(); }},
        {"apri_preferenze", [this] { apri_preferenze(); }},
        {"apri_qsl_card", [this] { apri_qsl_card(); }},
        {"_hint_cerca_manager", [this] { _hint_cerca_manager(); }},
        {"apri_qsl_card_designer", [this] { apri_qsl_card_designer(); }},
        {"apri_calcolatore_distanza", [this] { apri_calcolatore_distanza(); }},
        {"apri_impostazioni_radio", [this] { apri_impostazioni_radio(); }},
        {"apri_display_radio", [this] { apri_display_radio(); }},
        {"apri_satelliti", [this] { apri_satelliti(); }},
        {"apri_dottore_sat", [this] { apri_dottore_sat(); }},
        {"apri_cloudlog_upload", [this] { apri_cloudlog_upload(); }},
        {"apri_clublog_upload", [this] { apri_clublog_upload(); }},
        {"apri_lotw_upload", [this] { apri_lotw_upload(); }},
        {"apri_eqsl_upload", [this] { apri_eqsl_upload(); }},
        {"apri_qo100_upload", [this] { apri_qo100_upload(); }},
        {"apri_lotw_download", [this] { apri_lotw_download(); }},
        {"apri_eqsl_download", [this] { apri_eqsl_download(); }},
        {"_hint_hamqth", [this] { _hint_hamqth(); }},
        {"apri_wsjtx", [this] { apri_wsjtx(); }},
    };
    // A name not in the table gives an empty function, and the empty result returned for it is
    // what the callers test to disable an entry or leave a key unbound.
    const auto f = comandi.value(nome);
    if (!f)
        return {};
    // A command still running (its dialog open) is not started a second time.
    return [this, nome, f] {
        // The set belongs to the window and is keyed by name, so the wrappers made separately for
        // the menu, the button and the key see one another: Ctrl+S pressed while the menu's
        // salva_adif is still running does nothing. Two different commands can still overlap, and
        // a command that opens a window and returns at once is free to run again.
        if (m_comandi_in_corso.contains(nome))
            return;
        m_comandi_in_corso.insert(nome);
        try {
            f();
        } catch (...) {
            // Without this removal a command that threw once would be taken as still running and
            // ignored from then on.
            m_comandi_in_corso.remove(nome);
            throw;
        }
        m_comandi_in_corso.remove(nome);
    };
}

void LudranoApp::_crea_menubar()
{
    // Old actions go first: two live actions for one key would make both silent.
    auto* barra = new QMenuBar(this);
    // The main window takes ownership of the new bar and disposes of the previous one with its
    // menus, so a pointer to an old action must not be kept across a rebuild.
    setMenuBar(barra);

    // The key given here is only text: what follows the tab is drawn in the menu's shortcut column
    // and sets no shortcut on the action. The binding is made separately at the end of the method,
    // so a key changed in one place has to be changed in the other as well.
    auto voce = [this](QMenu* m, const QString& testo, const char* cmd, const char* tasto = nullptr) {
        QAction* a = m->addAction(tasto ? testo + u'\t' + QLatin1String(tasto) : testo);
        a->setObjectName(QString::fromLatin1(cmd));
        if (auto f = comando(QString::fromLatin1(cmd)))
            connect(a, &QAction::triggered, this, [f] { f(); });
        else
            a->setEnabled(false);
        return a;
    };
    // The object name is the translation key and not the displayed text, so it stays the same
    // whatever the language.
    auto sotto = [](QMenu* m, const char* key) {
        QMenu* s = m->addMenu(T(key));
        s->setObjectName(QString::fromLatin1(key));
        return s;
    };
    auto menu = [barra](const char* key) {
        QMenu* m = barra->addMenu(T(key));
        m->setObjectName(QString::fromLatin1(key));
        return m;
    };

    QMenu* file = menu("menu_cascade_file");
    voce(file, T("menu_apri_adif"), "sfoglia_file", "Ctrl+O");
    voce(file, T("menu_importa_adif_smart"), "importa_adif_intelligente");
    voce(file, T("menu_unisci_adif"), "apri_unisci");
    voce(file, T("menu_importa_cbr"), "importa_cbr");
    voce(file, T("menu_importa_hrd"), "importa_hrd");
    voce(file, T("menu_importa_log4om"), "importa_log4om");
    file->addSeparator();
    voce(file, T("menu_salva_adif"), "salva_adif", "Ctrl+S");
    file->addSeparator();
    voce(file, T("menu_file_recenti"), "apri_storico");
    file->addSeparator();
    QAction* controllo = file->addAction(T("menu_controllo_apertura"));
    controllo->setObjectName(QStringLiteral("menu_controllo_apertura"));
    controllo->setCheckable(true);
    // The state is set before the signal is connected; the other way round, building the menu with
    // the option on would run the handler and save the settings again.
    controllo->setChecked(var_controllo_post_apertura);
    connect(controllo, &QAction::toggled, this, [this](bool on) {
        var_controllo_post_apertura = on;
        _salva_impostazioni_apertura();
    });
    voce(file, T("menu_deduci_country"), "deduci_country_da_nominativo");
    file->addSeparator();
    // This key is shown but not bound with the others below.
    voce(file, T("menu_esci"), "_chiudi_app", "Alt+F4");

    QMenu* modifica = menu("menu_cascade_modifica");
    voce(modifica, T("menu_aggiungi_qso"), "apri_aggiungi_qso", "Ctrl+N");
    modifica->addSeparator();
    voce(modifica, T("menu_editor_log"), "apri_preview");
    voce(modifica, T("menu_dupe_check"), "apri_duplicati");
    modifica->addSeparator();
    voce(modifica, T("menu_filtri_qso"), "apri_filtri");
    voce(modifica, T("menu_colonne_pdf"), "_apri_dialog_colonne");

    QMenu* esporta = menu("menu_cascade_esporta");
    voce(esporta, T("menu_genera_pdf"), "processa_e_salva", "Ctrl+P");
    voce(esporta, T("menu_esporta_csv"), "esporta_csv");
    voce(esporta, T("menu_esporta_excel"), "esporta_excel");
    voce(esporta, T("menu_esporta_html"), "esporta_html");
    esporta->addSeparator();
    voce(esporta, T("menu_esporta_cbr"), "esporta_cabrillo_standalone");

    QMenu* qsl = menu("menu_cascade_qsl");
    voce(qsl, T("menu_stampa_qsl"), "apri_qsl_card");
    voce(qsl, T("menu_qsl_designer"), "apri_qsl_card_designer");
    qsl->addSeparator();
    voce(qsl, T("menu_cerca_qsl_mgr"), "_hint_cerca_manager");
    voce(qsl, T("menu_info_hamqth"), "_hint_hamqth");
    qsl->addSeparator();
    QMenu* carica = sotto(qsl, "menu_carica_su");
    voce(carica, T("menu_cloudlog_upload"), "apri_cloudlog_upload");
    voce(carica, T("menu_clublog_upload"), "apri_clublog_upload");
    voce(carica, T("menu_lotw_upload"), "apri_lotw_upload");
    voce(carica, T("menu_eqsl_upload"), "apri_eqsl_upload");
    voce(carica, T("menu_qo100_upload"), "apri_qo100_upload");
    QMenu* scarica = sotto(qsl, "menu_scarica_da");
    voce(scarica, T("menu_lotw_download"), "apri_lotw_download");
    voce(scarica, T("menu_eqsl_download"), "apri_eqsl_download");

    QMenu* vista = menu("menu_cascade_visualizza");
    voce(vista, T("menu_grafici"), "apri_grafici");
    voce(vista, T("menu_dx_cluster"), "apri_dx_cluster");
    voce(vista, T("menu_wsjtx"), "apri_wsjtx");
    voce(vista, QStringLiteral("Passaggi satelliti"), "apri_satelliti");
    vista->addSeparator();
    QAction* colora = vista->addAction(T("menu_colora_righe"));
    colora->setObjectName(QStringLiteral("menu_colora_righe"));
    colora->setCheckable(true);
    // Set before connecting, as above, so that a rebuild of the menu does not refresh the grid
    // through the handler.
    colora->setChecked(var_colora_righe);
    connect(colora, &QAction::toggled, this, [this](bool on) {
        var_colora_righe = on;
        _aggiorna_tree();
    });
    vista->addSeparator();
    QMenu* tema = sotto(vista, "menu_tema");
    for (const char* t : {"System", "Light", "Dark"}) {
        QAction* a = tema->addAction(QString::fromLatin1(t));
        a->setObjectName(QStringLiteral("_set_tema_") + QString::fromLatin1(t));
        // The captured pointer refers to a string literal, which lives as long as the program, so
        // it is still good when the action fires long after the loop.
        connect(a, &QAction::triggered, this, [this, t] { _set_tema(QString::fromLatin1(t)); });
    }
    QMenu* lingua = sotto(vista, "menu_lingua");
    // The pairs live only as long as the loop, but the codes in them point to string literals, so
    // the handlers can keep the bare pointer.
    for (const auto& [chiave, codice] : {std::pair{"menu_italiano", "IT"}, std::pair{"menu_english", "EN"}}) {
        QAction* a = lingua->addAction(T(chiave));
        a->setObjectName(QStringLiteral("_set_lingua_") + QString::fromLatin1(codice));
        // Queued: the rebuild deletes the menu this action belongs to.
        connect(a, &QAction::triggered, this, [this, c = codice] { _set_lingua(QString::fromLatin1(c)); },
                Qt::QueuedConnection);
    }

    QMenu* strumenti = menu("menu_cascade_strumenti");
    QMenu* aspetto = sotto(strumenti, "menu_aspetto_pdf");
    voce(aspetto, T("menu_colori_pdf"), "apri_colori");
    voce(aspetto, T("menu_colori_html"), "apri_colori_html");
    voce(aspetto, T("menu_opzioni_reg_pdf"), "apri_opzioni_registro_pdf");
    voce(aspetto, T("menu_formato_pdf"), "_apri_dialog_formato");
    QMenu* calcolatori = sotto(strumenti, "menu_calcolatori");
    voce(calcolatori, T("menu_dist_calc"), "apri_calcolatore_distanza");
    voce(calcolatori, T("menu_dottore_sat"), "apri_dottore_sat");
    strumenti->addSeparator();
    voce(strumenti, T("menu_preferenze"), "apri_preferenze");
    voce(strumenti, T("menu_tb_custom"), "apri_personalizza_toolbar");
    voce(strumenti, T("menu_pers_colonne"), "apri_personalizza_colonne");
    voce(strumenti, T("menu_radio_omnirig"), "apri_impostazioni_radio");
    voce(strumenti, T("menu_radio_display"), "apri_display_radio");
    strumenti->addSeparator();
    QMenu* profili = sotto(strumenti, "menu_profili_op");
    voce(profili, T("menu_profili"), "apri_gestione_profili");
    voce(profili, T("menu_salva_profilo"), "salva_profilo");

    QMenu* aiuto = menu("menu_cascade_aiuto");
    voce(aiuto, T("menu_manuale"), "_apri_manuale");
    aiuto->addSeparator();
    voce(aiuto, T("menu_about"), "_about");

    // The keys, bound again with every rebuild of the menu bar.
    if (!m_scorciatoie)
        m_scorciatoie = new Scorciatoie(this);
    // The shortcut object is made once and outlives the menu bars, so it has to be emptied before
    // the keys are added, or a second rebuild would add them on top of the first ones.
    m_scorciatoie->svuota();
    // These go through comando like the menu entries, so a key and its entry cannot run the same
    // command at once. F1 is bound here although the manual's menu entry does not display it.
    const std::pair<const char*, const char*> globali[] = {
        {"Ctrl+S", "salva_adif"}, {"Ctrl+P", "processa_e_salva"}, {"F1", "_apri_manuale"}};
    for (const auto& [tasto, cmd] : globali)
        if (auto f = comando(QString::fromLatin1(cmd)))
            m_scorciatoie->aggiungi(QKeySequence(QString::fromLatin1(tasto)), f);
    // Open replaces the log: never under a modal window that may hold rows of it. Add QSO is
    // modeless: under a modal window it would take no input.
    const std::pair<const char*, const char*> fuori_dai_modali[] = {{"Ctrl+O", "sfoglia_file"},
                                                                      {"Ctrl+N", "apri_aggiungi_qso"}};
    for (const auto& [tasto, cmd] : fuori_dai_modali)
        if (auto f = comando(QString::fromLatin1(cmd)))
            m_scorciatoie->aggiungi_fuori_dai_modali(QKeySequence(QString::fromLatin1(tasto)), f);
    // Undo has no entry in the menus built above; this binding is how the method makes it
    // reachable.
    if (auto f = comando(QStringLiteral("_undo_main")))
        m_scorciatoie->aggiungi(QKeySequence(QStringLiteral("Ctrl+Z")), f, true);
}

// Gives nothing when no profile is active. No copy is kept here between calls, so a caller that
// needs both bars should take the result once and use it for both, as the rebuild and the dialog
// do.
std::optional<json::Ordered> LudranoApp::profilo_layout() const
{
    if (!profilo_attivo)
        return std::nullopt;
    return profilo_dal_file(profili_path, *profilo_attivo);
}

// The order alone: hidden ids are not taken out here, unlike in _ricostruisci_toolbar1.
QStringList LudranoApp::_ordine_toolbar1() const
{
    const auto p = profilo_layout();
    // The pointer leads into the local copy and is valid during this call only; null stands for no
    // profile.
    return toolbar::ordine(1, p ? &*p : nullptr);
}

QStringList LudranoApp::_ordine_toolbar2() const
{
    const auto p = profilo_layout();
    return toolbar::ordine(2, p ? &*p : nullptr);
}

// Appends to the strip without clearing anything, so the groups appear in the order of the calls.
// The ids must already be without the hidden ones, since a button is made for each id the bar
// knows.
void LudranoApp::aggiungi_gruppo_toolbar(int n, const QStringList& ids)
{
    const bool dark = tema_scuro();
    // Any number other than 1 lands in the second list.
    auto& refs = n == 1 ? _tb1_refs : _tb2_refs;
    for (const QString& id : ids) {
        // The id is looked up in bar n alone; one that this bar does not know, such as a leftover
        // in a saved layout, is skipped and leaves no gap.
        const toolbar::Pulsante* p = toolbar::pulsante(n, id);
        if (!p)
            continue;
        // The id doubles as the translation key of the label.
        auto* b = new QPushButton(QString::fromUtf8(p->emoji) + T(id), _tb_wrap);
        b->setObjectName(QStringLiteral("tb_") + id);
        b->setFixedHeight(32);
        // The style is registered as a function of the dark flag and not as a finished sheet, so
        // the colours can be worked out again for the other theme.
        m_stili.registra(b, [](bool d) {
            return foglio_pulsante(d, {"#D4DCE6", "#253043"}, {"#B8C5D4", "#2A2A2A"}, {"#2D3748", "#CBD5E0"}, 12, 5);
        }, dark);
        _tip(b, QString::fromUtf8(p->suggerimento));
        if (auto f = comando(QString::fromLatin1(p->comando)))
            connect(b, &QPushButton::clicked, this, [f] { f(); });
        else
            b->setEnabled(false);
        _tb_wrap->add(b);
        // The emoji is kept apart from the id, so both parts of the label remain available after
        // the button is made.
        refs.push_back({b, id, QString::fromUtf8(p->emoji)});
    }
}

void LudranoApp::aggiungi_separatore_toolbar()
{
    auto* sep = new QLabel(_tb_wrap);
    sep->setObjectName(QStringLiteral("tb_separatore"));
    // One pixel wide and as tall as the buttons, which are fixed at 32 too.
    sep->setFixedSize(1, 32);
    m_stili.registra(sep, [](bool d) { return QStringLiteral("background:%1;").arg(Coppia{"#B0BBC8", "#2A2A2A"}.per(d)); },
                     tema_scuro());
    _tb_wrap->add(sep, true);
}

// Takes the visible ids, in order, and redraws the whole strip. Both reference lists are emptied
// along with it, so they describe only the buttons now on it.
void LudranoApp::ricostruisci_toolbar(const QStringList& gruppo1, const QStringList& gruppo2)
{
    _tb_wrap->clear();
    _tb1_refs.clear();
    _tb2_refs.clear();
    aggiungi_gruppo_toolbar(1, gruppo1);
    // Added even when one of the groups is empty.
    aggiungi_separatore_toolbar();
    aggiungi_gruppo_toolbar(2, gruppo2);
}

// Rebuilds both bars, not just the first, because they share one strip that is cleared as a whole.
// The profile is taken once, so order and hidden ids of the two groups come from the same state.
void LudranoApp::_ricostruisci_toolbar1()
{
    const auto p = profilo_layout();
    auto mostrati = [&](int n) {
        const QSet<QString> nascosti = toolbar::nascosti(n, p ? &*p : nullptr);
        QStringList out;
        // Walks the order and drops what is hidden: with order A, B, C and B hidden, the result is
        // A, C.
        for (const QString& id : toolbar::ordine(n, p ? &*p : nullptr))
            if (!nascosti.contains(id))
                out << id;
        return out;
    };
    ricostruisci_toolbar(mostrati(1), mostrati(2));
}

void LudranoApp::_ricostruisci_toolbar2()
{
    // The first method already redraws both groups, so calling the two in a row would only do the
    // same work twice.
    _ricostruisci_toolbar1();
}

// Draws the given lists without consulting the profile, which is what lets a layout apply when no
// profile is active. A later _ricostruisci_toolbar1 goes back to what the profile says.
void LudranoApp::_applica_ordine_toolbar(const QStringList& visibili1, const QStringList& visibili2)
{
    ricostruisci_toolbar(visibili1, visibili2);
}

} // namespace ludrano

namespace ludrano {

void LudranoApp::apri_personalizza_toolbar()
{
    const auto p = profilo_layout();
    std::array<PersonalizzaToolbarDialog::Gruppo, 2> iniziale;
    // Bar n sits at index n - 1, so bar 1 is group 0. The order includes the hidden ids, which
    // lets the dialog list them and keep their places.
    for (int n = 1; n <= 2; ++n)
        iniziale[n - 1] = {toolbar::ordine(n, p ? &*p : nullptr), toolbar::nascosti(n, p ? &*p : nullptr)};
    PersonalizzaToolbarDialog dlg(this, iniziale);
    // The handler decides whether the dialog closes. Capturing the local dialog by reference holds
    // because exec below keeps this frame alive, and with the dialog as context the connection
    // ends together with it.
    connect(&dlg, &PersonalizzaToolbarDialog::applica_richiesto, &dlg, [this, &dlg] {
        const auto& g = dlg.scelta();
        if (profilo_attivo) {
            auto lista = [](const auto& ids) {
                json::Ordered a = json::Ordered::array();
                for (const QString& id : ids)
                    a.push_back(id.toStdString());
                return a;
            };
            // Hidden ids are written in bar order, which makes the saved list independent of how
            // the group stores them: order A, B, C with C and A hidden gives A, C. A hidden id
            // missing from the order is not written.
            auto nascosti_in_ordine = [](const PersonalizzaToolbarDialog::Gruppo& gr) {
                QStringList out;
                for (const QString& id : gr.ordine)
                    if (gr.nascosti.contains(id))
                        out << id;
                return out;
            };
            // The four keys go to the profile in one call, so order and hidden ids of both bars
            // are handed over together.
            json::Ordered chiavi = json::Ordered::object();
            chiavi["toolbar1_ordine"] = lista(g[0].ordine);
            chiavi["toolbar1_disattivati"] = lista(nascosti_in_ordine(g[0]));
            chiavi["toolbar2_ordine"] = lista(g[1].ordine);
            chiavi["toolbar2_disattivati"] = lista(nascosti_in_ordine(g[1]));
            const EsitoProfilo esito = _scrivi_chiavi_profilo_attivo(chiavi);
            // On a failed write the dialog stays open with the operator's choices and the strip
            // keeps its old layout, so the screen does not show something the profile did not
            // take.
            if (!esito.errore.isEmpty()) {
                prompts().error(&dlg, T("errore"), esito.errore);
                return;
            }
        } else {
            // With no active profile there is nowhere to write: the operator is told, and the
            // layout is still applied below.
            _avvisa_solo_sessione(&dlg);
        }
        // The choice is read by reference from the dialog, so it is used before the dialog is
        // accepted.
        _applica_ordine_toolbar(g[0].visibili(), g[1].visibili());
        dlg.accept();
    });
    // The result is not needed: the handler has done the work by the time the dialog is accepted,
    // and closing it without applying leaves profile and strip as they were.
    dlg.exec();
}

} // namespace ludrano
