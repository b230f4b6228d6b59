/*
 * Lists the satellite contacts whose fields have problems, lets the user choose corrections, and
 * writes them into the log or exports the contacts that need manual work. The static analizza
 * turns a log into Voce entries, and the dialog keeps ticks and typed values in those entries
 * while its cards come and go. For a log analysed in the background, AnalisiDottoreSat runs
 * analizza on copies in a pool thread, swaps the log's own records back in and posts the result to
 * the UI thread. There consegna opens the dialog, or starts over if the records have changed. A
 * shared atomic flag stops the worker and can outlive the object that set it.
 */
#include "gui/dialogs/dottore_sat.h"

#include "config.h"
#include "core/adif.h"
#include "core/duplicati.h"
#include "gui/main_window.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/lavoro_in_corso.h"
#include "gui/widgets/elenco_schede.h"
#include "gui/tasti_finestra.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace ludrano {

namespace {

// Turns an eight-character ADIF date into day/month/year, so 20240315 becomes 15/03/2024. Text of
// another length is returned as it is.
QString data_mostrata(const QString& d)
{
    return d.size() == 8 ? d.mid(6, 2) + u'/' + d.mid(4, 2) + u'/' + d.left(4) : d;
}

// Plain text is forced because the strings can carry values from the log: a "<" in a field would
// otherwise let QLabel take the text for markup.
QLabel* etichetta(const QString& testo, QWidget* parent, const QString& stile)
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(stile);
    return l;
}

QPushButton* pulsante(const QString& testo, QWidget* parent, const char* nome, const char* colore, const char* hover,
                      bool grassetto)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setFixedHeight(36);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; padding: 0 14px;"
                                    " font-size: 12pt; %3 } QPushButton:hover { background: %2; }")
                         .arg(QLatin1String(colore), QLatin1String(hover),
                              grassetto ? QStringLiteral("font-weight: bold;") : QString()));
    return b;
}

// The text of a problem's row: a proposal names the field and both values.
QString testo_riga(const ProblemaSat& p)
{
    // No proposed value means the problem is a manual one: the row shows only its description, and
    // the card adds an input field below it.
    if (!p.valore_proposto)
        return p.testo;
    // With campo sat_name, valore_attuale ao7 and valore_proposto AO-7, the row ends in SAT_NAME:
    // 'ao7' ⟹ 'AO-7'.
    return p.testo + QStringLiteral("  →  ") + p.campo.toUpper() + QStringLiteral(": '") + p.valore_attuale +
           QStringLiteral("' ⟹ '") + *p.valore_proposto + u'\'';
}

// Cards with the same rows have the same height.
QString forma_scheda(const QList<ProblemaSat>& problemi)
{
    // The letter before each row keeps the two kinds apart even when their texts match: a manual
    // row wraps at a narrower width and has an input line under it, so its height differs.
    QString out;
    for (const ProblemaSat& p : problemi)
        out += (p.valore_proposto ? u'A' : u'M') + testo_riga(p) + u'\n';
    return out;
}

} // namespace

// One problem without a proposal is enough. A value typed for it in valori does not change the
// answer, so the contact still counts as unresolved for the export.
bool DottoreSatDialog::Voce::irrisolto() const
{
    for (const ProblemaSat& p : problemi)
        if (!p.valore_proposto)
            return true;
    return false;
}

// Goes through the log in order and keeps an entry for each satellite contact with at least one
// problem. The number stored in satellitari also includes the satellite contacts without problems,
// so it can exceed the size of the list. Null records are skipped but still take up an index,
// which keeps posizione equal to the place in the list passed in.
QList<DottoreSatDialog::Voce> DottoreSatDialog::analizza(const QsoList& log, int* satellitari,
                                                         const std::atomic<bool>* fermo)
{
    QList<Voce> out;
    int n = 0;
    for (int i = 0; i < log.size(); ++i) {
        // Relaxed order is enough, since the flag only asks for an early end and publishes no
        // other data. The list returned then is partial.
        if (fermo && fermo->load(std::memory_order_relaxed))
            break;
        if (!log[i] || !e_qso_satellite(*log[i]))
            continue;
        ++n;
        QList<ProblemaSat> p = _analizza_qso_sat(*log[i]);
        if (p.isEmpty())
            continue;
        Voce v{log[i], i, std::move(p), {}, {}};
        // Only proposals marked sicuro start ticked; the other proposals wait for the user's tick,
        // and manual problems get a false that is never shown.
        for (const ProblemaSat& x : v.problemi)
            v.spunte.append(x.valore_proposto && x.sicuro);
        // Keeps problemi, spunte and valori the same length, since cards and applica use one index
        // for all three.
        v.valori.resize(v.problemi.size());
        out.append(std::move(v));
    }
    if (satellitari)
        *satellitari = n;
    return out;
}

// With no entries the dialog is just a message and a close button, and m_elenco stays null.
// Otherwise it holds the summary, the card list and the action buttons.
DottoreSatDialog::DottoreSatDialog(LudranoApp* app, QList<Voce> voci, int satellitari)
    : QDialog(app), m_app(app), m_voci(std::move(voci))
{
    solo_principale_predefinito(this);
    setObjectName(QStringLiteral("DottoreSatDialog"));
    setWindowTitle(QStringLiteral("🛰️ Dazerod UDO — Compatibilità LoTW"));
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(780, 560);
    // The cards name contacts of the log they were found in: nothing to apply or export once
    // another log is on screen.
    connect(app, &LudranoApp::log_sostituito, this, &QDialog::close);
    // Read once and kept, so that cards built later, while scrolling, match those already there.
    m_scuro = tema_scuro();

    auto* l = new QVBoxLayout(this);
    l->addWidget(etichetta(QStringLiteral("🛰️ Dazerod UDO — Verifica compatibilità LoTW"), this,
                           QStringLiteral("font-weight: bold; font-size: 15pt;")));
    if (m_voci.isEmpty()) {
        auto* ok = etichetta(QStringLiteral("Analizzati %1 QSO satellite — nessun problema rilevato. ✅").arg(satellitari),
                             this, QStringLiteral("color: %1; font-size: 12pt;").arg(leggibile(QStringLiteral("#48BB78"), tema_scuro())));
        ok->setObjectName(QStringLiteral("lbl_esito"));
        l->addWidget(ok);
        l->addStretch(1);
        auto* chiudi = new QPushButton(T("cm_chiudi"), this);
        chiudi->setObjectName(QStringLiteral("btn_chiudi"));
        chiudi->setFixedSize(100, 34);
        connect(chiudi, &QPushButton::clicked, this, &QDialog::close);
        l->addWidget(chiudi, 0, Qt::AlignCenter);
        return;
    }

    auto* sommario = etichetta(
        QStringLiteral("Trovati %1 QSO con possibili problemi su %2 QSO satellite totali.\n"
                       "Le correzioni con il segno ✓ sono sicure e pre-selezionate; quelle con ⚠ richiedono la tua "
                       "verifica prima di applicarle.")
            .arg(m_voci.size())
            .arg(satellitari),
        this, QStringLiteral("font-size: 11pt; color: %1;").arg(m_scuro ? "#94A3B8" : "#4A5568"));
    sommario->setObjectName(QStringLiteral("lbl_esito"));
    sommario->setWordWrap(true);
    l->addWidget(sommario);

    // Thousands of contacts may be listed: their cards are built as they scroll into sight.
    m_elenco = new ElencoSchede(
        int(m_voci.size()), [this](int i) { return forma_scheda(m_voci[i].problemi); },
        [this](int i, QWidget* parent) { return scheda(i, parent); }, this);
    l->addWidget(m_elenco, 1);
    // Decides whether the export button exists at all. Typing values does not alter irrisolto, so
    // the answer holds for the life of the dialog.
    const bool irrisolti = std::any_of(m_voci.begin(), m_voci.end(), [](const Voce& v) { return v.irrisolto(); });

    auto* bottoni = new QHBoxLayout;
    QPushButton* applica_b = pulsante(QStringLiteral("✔ Applica correzioni selezionate"), this, "btn_applica",
                                      "#276749", "#2F855A", true);
    connect(applica_b, &QPushButton::clicked, this, &DottoreSatDialog::applica);
    bottoni->addWidget(applica_b);
    if (irrisolti) {
        QPushButton* esporta = pulsante(T("sat_btn_esporta"), this, "btn_esporta", "#C05621", "#9C4221", false);
        connect(esporta, &QPushButton::clicked, this, &DottoreSatDialog::esporta_non_risolti);
        bottoni->addWidget(esporta);
    }
    bottoni->addStretch(1);
    QPushButton* annulla = pulsante(T("cm_annulla"), this, "btn_annulla", "#4A5568", "#2D3748", false);
    annulla->setFixedWidth(100);
    connect(annulla, &QPushButton::clicked, this, &QDialog::close);
    bottoni->addWidget(annulla);
    l->addLayout(bottoni);
}

// Returns at once, without waiting for the user. The dialog deletes itself on close, so the
// pointer is good only until then.
DottoreSatDialog* DottoreSatDialog::mostra(LudranoApp* app, QList<Voce> voci, int satellitari)
{
    auto* d = new DottoreSatDialog(app, std::move(voci), satellitari);
    d->show();
    d->raise();
    d->activateWindow();
    return d;
}

// Builds the card for entry i from what m_voci holds now, and its inputs write each change
// straight back there. A card can therefore be destroyed and built again without losing a tick or
// a typed value.
QWidget* DottoreSatDialog::scheda(int i, QWidget* parent)
{
    const Voce& v = m_voci[i];
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("scheda"));
    const QColor sfondo(m_scuro ? QStringLiteral("#161616") : QStringLiteral("#EBF4FF"));
    card->setStyleSheet(QStringLiteral("QFrame#scheda { background: %1; border: 1px solid %2; }")
                            .arg(sfondo.name(), m_scuro ? "#2D3748" : "#CBD5E0"));
    auto* l = new QVBoxLayout(card);
    const QString s = v.qso->get(u"sat_name").trimmed();
    // Positions count from 0, so the log's first record reads QSO #1. The three texts go into a
    // single arg call, so a "%" sequence inside a field is not taken for a placeholder.
    auto* titolo = etichetta(QStringLiteral("QSO #%1 — %2  %3  —  SAT: %4")
                                 .arg(v.posizione + 1)
                                 .arg(v.qso->get(u"call").toUpper(), data_mostrata(v.qso->get(u"qso_date")),
                                      s.isEmpty() ? QStringLiteral("—") : s),
                             card, QStringLiteral("font-weight: bold; font-size: 12pt;"));
    titolo->setObjectName(QStringLiteral("titolo"));
    l->addWidget(titolo);
    const QString colore_testo = m_scuro ? QStringLiteral("#CBD5E0") : QStringLiteral("#2D3748");
    for (int k = 0; k < v.problemi.size(); ++k) {
        const ProblemaSat& p = v.problemi[k];
        auto* riga = new QHBoxLayout;
        const bool manuale = !p.valore_proposto;
        if (!manuale) {
            auto* casella = new QCheckBox(card);
            casella->setFixedSize(18, 18);
            casella->setChecked(v.spunte[k]);
            // The handler captures indexes instead of a reference to the entry; they stay right
            // because m_voci keeps its size and order once the dialog is built.
            connect(casella, &QCheckBox::toggled, this, [this, i, k](bool on) { m_voci[i].spunte[k] = on; });
            riga->addWidget(casella, 0, Qt::AlignTop);
        }
        // The warning sign covers two cases: a proposal not marked sicuro, and a manual problem
        // with no proposal.
        const bool ok = !manuale && p.sicuro;
        // The marks' green and orange, darkened where the light card would wash them out.
        QLabel* segno = etichetta(ok ? QStringLiteral("✓") : QStringLiteral("⚠"), card,
                                  QStringLiteral("color: %1; font-weight: bold; font-size: 12pt;")
                                      .arg(leggibile(QColor(ok ? "#48BB78" : "#F6AD55"), sfondo).name()));
        segno->setFixedWidth(22);
        riga->addWidget(segno, 0, Qt::AlignTop);
        // A fixed wrap width gives the label the height its lines need.
        const int a_capo = manuale ? 460 : 620;
        auto* t = etichetta(testo_riga(p), card, QStringLiteral("font-size: 11pt; color: %1;").arg(colore_testo));
        t->setWordWrap(true);
        t->setFixedWidth(a_capo);
        // Applies the style sheet's font now; otherwise heightForWidth could measure with the
        // default font and give a wrong minimum height.
        t->ensurePolished();
        t->setMinimumHeight(t->heightForWidth(a_capo));
        if (!manuale) {
            riga->addWidget(t, 1);
        } else {
            auto* colonna = new QVBoxLayout;
            colonna->addWidget(t);
            auto* sotto = new QHBoxLayout;
            sotto->setContentsMargins(20, 0, 0, 0);
            auto* nome = etichetta(p.campo.toUpper() + u':', card, QStringLiteral("font-weight: bold; font-size: 10pt;"));
            // 70 wide, or as wide as a longer field name needs.
            nome->setMinimumWidth(70);
            sotto->addWidget(nome);
            // Starts from the stored text, so a rebuilt card shows what was typed before.
            auto* campo = new QLineEdit(v.valori[k], card);
            campo->setFixedWidth(200);
            campo->setPlaceholderText(T("sat_placeholder_valore"));
            connect(campo, &QLineEdit::textChanged, this, [this, i, k](const QString& t) { m_voci[i].valori[k] = t; });
            sotto->addWidget(campo);
            sotto->addStretch(1);
            colonna->addLayout(sotto);
            riga->addLayout(colonna, 1);
        }
        l->addLayout(riga);
    }
    return card;
}

// Writes the ticked proposals and typed values into the records, then refreshes the main window,
// reports the counts and closes. The dialog closes even when there was nothing to write.
void DottoreSatDialog::applica()
{
    int automatiche = 0, manuali = 0;
    QsoList listati;
    for (const Voce& v : m_voci)
        listati.append(v.qso);
    // The check against the log is made once for all the entries; the set then answers by address
    // for each one in the loop below.
    const QsoList spariti = non_nel_log(m_app->qsos_caricati, listati);
    QSet<const Qso*> via;
    for (const QsoPtr& q : spariti)
        via.insert(q.get());
    for (const Voce& v : m_voci) {
        // The record is written only while it is still in the log.
        if (via.contains(v.qso.get()))
            continue;
        for (int i = 0; i < v.problemi.size(); ++i) {
            const ProblemaSat& p = v.problemi[i];
            // An unticked proposal falls through both branches, because the second one takes only
            // problems without a proposal. A manual field left empty or holding only spaces is
            // skipped, so it never blanks a value in the record.
            if (p.valore_proposto && v.spunte[i]) {
                v.qso->set(p.campo, *p.valore_proposto);
                ++automatiche;
            } else if (!p.valore_proposto && !v.valori[i].trimmed().isEmpty()) {
                v.qso->set(p.campo, v.valori[i]);
                ++manuali;
            }
        }
    }
    // With nothing written, the modified flag and the contact table are left alone and no summary
    // appears.
    if (automatiche + manuali > 0) {
        m_app->_log_modificato = true;
        m_app->_aggiorna_tree();
        QString testo = T("sat_msg_applicate", {{"n", automatiche}});
        if (manuali)
            testo += T("sat_msg_manuali", {{"n", manuali}});
        prompts().info(this, QStringLiteral("Dazerod UDO"), testo + T("sat_msg_salva"));
    }
    // Independent of the counts above: the user is told about skipped contacts even if no
    // correction was written.
    if (!spariti.isEmpty())
        prompts().warning(this, QStringLiteral("Attenzione"),
                          QStringLiteral("%1 QSO non sono più nel log: le loro correzioni non sono state scritte.")
                              .arg(spariti.size()));
    close();
}

// Writes the full records of the contacts with a manual problem to an ADIF file chosen by the
// user. It changes nothing in the log and leaves the dialog open, so corrections can still be
// applied afterwards.
void DottoreSatDialog::esporta_non_risolti()
{
    QsoList lista;
    for (const Voce& v : m_voci)
        if (v.irrisolto())
            lista.append(v.qso);
    const QString nome = QStringLiteral("dottore_sat_da_correggere.adif");
    std::optional<LudranoApp::ScritturaConfermata> conferma;
    const auto scelta = m_app->_destinazione_adif(this, nome, T("sat_btn_esporta"),
                                                  QStringLiteral("ADIF files (*.adif);;All files (*.*)"), lista.size(),
                                                  &conferma);
    // No destination means the user gave up, and the export ends without a message.
    if (!scelta)
        return;
    const QString path = *scelta;
    // As Apply writes only into contacts still in the log, the export writes only those.
    const QsoList spariti = non_nel_log(m_app->qsos_caricati, lista);
    // Checked after the destination is chosen, so that it reflects the log just before the write.
    // The count in the final message is taken from the reduced list: 10 unresolved contacts with 2
    // gone are reported as 8.
    if (!spariti.isEmpty()) {
        prompts().warning(this, QStringLiteral("Attenzione"), T("sat_export_spariti", {{"n", spariti.size()}}));
        lista = duplicati::senza(lista, spariti);
        if (lista.isEmpty()) {
            // No write will follow, so the confirmation obtained with the destination is closed
            // here as not carried out.
            m_app->_scrittura_conclusa(*conferma, false);
            return;
        }
    }
    // A failed write is reported and the dialog stays open, so the export can be tried again.
    try {
        m_app->_scrivi_confermata(*conferma, [&] { adif::scrivi_adif(path, lista); });
    } catch (const std::exception& e) {
        prompts().error(this, T("errore"), T("sat_export_errore", {{"err", QString::fromUtf8(e.what())}}));
        return;
    }
    prompts().info(this, QStringLiteral("Dazerod UDO"), T("sat_export_fatto", {{"n", lista.size()}, {"path", path}}));
}

// --- the analysis of a large log --------------------------------------------------------------

std::function<void()> AnalisiDottoreSat::prima_dell_analisi;

// Being a child of the main window ties its life to that window and is also how in_corso finds it.
AnalisiDottoreSat::AnalisiDottoreSat(LudranoApp* app) : QObject(app), m_app(app)
{
    setObjectName(QStringLiteral("analisi_dottore_sat"));
    // A quit that never closes the main window still ends the worker at once.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AnalisiDottoreSat::ferma);
    // Its cards would list contacts that are not on screen: the result is of no use.
    connect(app, &LudranoApp::log_sostituito, this, [this] {
        // Stopping takes effect at once, while deletion waits for the event loop because this runs
        // inside a signal of the main window. In the meantime in_corso passes over the stopped
        // object.
        ferma();
        deleteLater();
    });
}

// The worker shares ownership of the flag, so it can still read it after this object is gone and
// finds that it must stop.
AnalisiDottoreSat::~AnalisiDottoreSat()
{
    *m_fermo = true;
}

// Stopped analyses may still be children while they wait for deletion; skipping them lets avvia
// start a new one straight away.
AnalisiDottoreSat* AnalisiDottoreSat::in_corso(LudranoApp* app)
{
    for (AnalisiDottoreSat* a : app->findChildren<AnalisiDottoreSat*>(QString(), Qt::FindDirectChildrenOnly))
        if (!*a->m_fermo)
            return a;
    return nullptr;
}

// Asking again during an analysis returns the one already running, so there is at most one active
// per main window.
AnalisiDottoreSat* AnalisiDottoreSat::avvia(LudranoApp* app)
{
    if (AnalisiDottoreSat* a = in_corso(app))
        return a;
    auto* a = new AnalisiDottoreSat(app);
    a->m_segno = std::make_unique<LavoroInCorso>(app->lbl_status, T("sat_analisi_in_corso"));

    // The worker reads copies: the records themselves stay the UI thread's, which may edit
    // them meanwhile. It hands back the log's own records, never reading them.
    const QsoList log = app->qsos_caricati;
    a->m_log = log;
    // The copies are in the same order as log, which is what lets a position found in one serve as
    // an index into the other. The addresses and stamps kept from here are what consegna compares
    // with the log at the end.
    CopiaLog copia = copia_log(log);
    a->m_indirizzi = std::move(copia.record);
    a->m_versioni = std::move(copia.versioni);
    QsoList copie = std::move(copia.copie);
    // The worker only carries guardia along and never looks through it, since the object belongs
    // to the UI thread and may be deleted there at any moment.
    QThreadPool::globalInstance()->start(
        [guardia = QPointer<AnalisiDottoreSat>(a), fermo = a->m_fermo, log, copie = std::move(copie)]() mutable {
            if (prima_dell_analisi)
                prima_dell_analisi();
            int satellitari = 0;
            QList<DottoreSatDialog::Voce> voci = DottoreSatDialog::analizza(copie, &satellitari, fermo.get());
            // Replaces each copy with the original at the same index: an entry with posizione 41
            // gets log.at(41). Corrections made in the dialog then reach the log's records and not
            // the copies.
            for (DottoreSatDialog::Voce& v : voci)
                v.qso = log.at(v.posizione);
            // The entries no longer refer to the copies, so these are let go on the worker, before
            // the result is posted.
            copie.clear();
            if (*fermo)
                return;
            // Posted to qApp because it outlasts this analysis, which may be deleted before the
            // call runs. For the same reason guardia and the flag are tested again on the UI
            // thread: a stop can come after the worker's own check.
            QMetaObject::invokeMethod(
                qApp,
                [guardia = std::move(guardia), fermo = std::move(fermo), voci = std::move(voci), satellitari]() mutable {
                    if (guardia && !*fermo)
                        guardia->consegna(std::move(voci), satellitari);
                },
                Qt::QueuedConnection);
        });
    return a;
}

// Does not wait for the worker, which sees the flag before its next record. Dropping m_segno gives
// back the cursor and the status text now. Calling it twice does no harm.
void AnalisiDottoreSat::ferma()
{
    *m_fermo = true;
    m_segno.reset();
}

// Runs on the UI thread and ends this object's life in every case. Whatever is needed after the
// deletion must be a local or a parameter, which is why app is copied first and voci is taken by
// value.
void AnalisiDottoreSat::consegna(QList<DottoreSatDialog::Voce> voci, int satellitari)
{
    LudranoApp* app = m_app;
    // A record deleted, added, moved or edited meanwhile: these cards are not the log's.
    const bool stesso_log = stessi_record(app->qsos_caricati, m_indirizzi, m_versioni);
    // It must also come before avvia below: while this object is still an active child, in_corso
    // would return it and no new analysis would start.
    delete this; // the cursor and the status text go back first
    if (app->chiusura_confermata())
        return;
    // If, say, one contact was edited during the analysis, the entries are thrown away and the log
    // is read afresh. This repeats until a run ends with the records unchanged.
    if (!stesso_log)
        avvia(app);
    else
        DottoreSatDialog::mostra(app, std::move(voci), satellitari);
}

} // namespace ludrano
