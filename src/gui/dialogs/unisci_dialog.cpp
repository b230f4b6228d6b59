/*
 * Runs the merge window: it gathers file paths and options, passes them to unione::unisci and
 * keeps the result for the caller. The path list in files is the source of truth, and the list
 * widget and the count are redrawn from it. During a run the merge calls back into the window to
 * log lines, report unread files and ask which callsign to use. A finished run stores its records
 * and base name, then either closes the window or, in save mode, leaves it open for another run.
 * In save mode the file is written first, and a failed write leaves the stored result as it was.
 */
#include "gui/dialogs/unisci_dialog.h"

#include "config.h"
#include "core/file_atomico.h"
#include "core/orologio.h"
#include "gui/main_window.h"
#include "gui/lavoro_in_corso.h"
#include "gui/prompts.h"
#include "gui/stile.h"
#include "gui/tema.h"
#include "gui/tasti_finestra.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace ludrano {

namespace {

const Coppia kGrigioChiaro{"#E2E8F0", "#4A5568"};
const Coppia kGrigioChiaroHover{"#CBD5E0", "#2D3748"};

// Plain text keeps file names and callsigns literal even when they contain markup characters. The
// theme is read once, when the label is built.
QLabel* etichetta(const QString& testo, QWidget* parent, Coppia colore, int pt, bool grassetto = false)
{
    auto* l = new QLabel(testo, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(foglio_etichetta(tema_scuro(), colore, pt, grassetto));
    return l;
}

QPushButton* pulsante(const QString& testo, const char* nome, Coppia faccia, Coppia hover, Coppia colore_testo,
                      QWidget* parent)
{
    auto* b = new QPushButton(testo, parent);
    b->setObjectName(QString::fromLatin1(nome));
    // Push buttons in a QDialog are auto-default, so Enter in a text field could otherwise press
    // one of them.
    b->setAutoDefault(false);
    b->setStyleSheet(foglio_pulsante(tema_scuro(), faccia, hover, colore_testo, 10));
    return b;
}

QFrame* riquadro(QWidget* parent)
{
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::StyledPanel);
    return f;
}

// The day on the operator's clock, which can differ from the UTC day: 23:30 UTC is already
// tomorrow at UTC+1.
QDate oggi()
{
    return adesso().toLocalTime().date();
}

// Only the height of these windows follows the operator.
void solo_altezza(QDialog* d, int larghezza, int altezza, int altezza_minima)
{
    // Equal minimum and maximum widths pin the width. The merge window stays 640 wide, opens 680
    // high and cannot be made lower than 580.
    d->setMinimumSize(larghezza, altezza_minima);
    d->setMaximumWidth(larghezza);
    d->resize(larghezza, altezza);
}

} // namespace

UnisciDialog::UnisciDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(T("unisci_titolo"));
    setModal(true);
    solo_altezza(this, 640, 680, 580);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(16, 12, 16, 12);
    lay->setSpacing(8);
    lay->addWidget(etichetta(T("unisci_header"), this, kTesto, 15, true));

    auto* sel = riquadro(this);
    auto* sel_lay = new QVBoxLayout(sel);
    sel_lay->addWidget(etichetta(T("unisci_file_sel"), sel, kTesto, 10, true));
    m_lista = new QListWidget(sel);
    m_lista->setObjectName(QStringLiteral("lista_file"));
    m_lista->setAlternatingRowColors(true);
    m_lista->setFixedHeight(100);
    sel_lay->addWidget(m_lista);
    auto* riga_btn = new QHBoxLayout;
    auto* b_adif = pulsante(T("unisci_aggiungi_file"), "btn_aggiungi_file", uguale("#2B6CB0"), uguale("#2C5282"),
                            kBianco, sel);
    auto* b_cbr = pulsante(T("unisci_aggiungi_cbr"), "btn_aggiungi_cbr", uguale("#718096"), uguale("#4A5568"),
                           kBianco, sel);
    auto* b_rimuovi = pulsante(T("unisci_rimuovi_ultimo"), "btn_rimuovi_ultimo", kGrigioChiaro, kGrigioChiaroHover,
                               kTesto, sel);
    riga_btn->addWidget(b_adif);
    riga_btn->addWidget(b_cbr);
    riga_btn->addWidget(b_rimuovi);
    riga_btn->addStretch(1);
    sel_lay->addLayout(riga_btn);
    m_conteggio = etichetta(QStringLiteral("0 file selezionati"), sel, kGrigio, 9);
    m_conteggio->setObjectName(QStringLiteral("lbl_conteggio"));
    sel_lay->addWidget(m_conteggio);
    lay->addWidget(sel);

    auto* opz = riquadro(this);
    auto* opz_lay = new QVBoxLayout(opz);
    opz_lay->addWidget(etichetta(T("unisci_opt_titolo"), opz, kTesto, 10, true));
    var_dedup_esatto = new QCheckBox(T("unisci_dedup_esatto"), opz);
    // All three options start on, so an untouched window removes exact duplicates, removes those
    // within 60 seconds and sorts.
    var_dedup_esatto->setChecked(true);
    opz_lay->addWidget(var_dedup_esatto);
    auto* riga_tol = new QHBoxLayout;
    var_dedup_60s = new QCheckBox(T("dv_dup_toll"), opz);
    var_dedup_60s->setChecked(true);
    entry_tol_sec = new QLineEdit(QStringLiteral("60"), opz);
    entry_tol_sec->setFixedWidth(50);
    riga_tol->addWidget(var_dedup_60s);
    riga_tol->addWidget(entry_tol_sec);
    riga_tol->addWidget(etichetta(QStringLiteral("secondi (call + banda + modo + data)"), opz, kGrigio, 9));
    riga_tol->addStretch(1);
    opz_lay->addLayout(riga_tol);
    var_sort = new QCheckBox(T("unisci_ordina"), opz);
    var_sort->setChecked(true);
    opz_lay->addWidget(var_sort);
    lay->addWidget(opz);

    auto* riep = riquadro(this);
    auto* riep_lay = new QVBoxLayout(riep);
    riep_lay->addWidget(etichetta(T("unisci_riepilogo"), riep, kTesto, 10, true));
    m_riepilogo = new QPlainTextEdit(riep);
    m_riepilogo->setObjectName(QStringLiteral("txt_riepilogo"));
    m_riepilogo->setReadOnly(true);
    riep_lay->addWidget(m_riepilogo);
    // The summary is the only block with a stretch factor, so it takes the extra height when the
    // window is made taller.
    lay->addWidget(riep, 1);

    auto* riga_nome = new QHBoxLayout;
    riga_nome->addWidget(etichetta(T("unisci_nome_file"), this, kTesto, 10));
    entry_nome = new QLineEdit(this);
    entry_nome->setFixedWidth(220);
    // Shows the name an empty field will give, since unisci() makes the same call with the field's
    // text. The date is read again at the run, so a window left open past midnight uses the new
    // day.
    entry_nome->setPlaceholderText(unione::nome_base(QString(), oggi()));
    riga_nome->addWidget(entry_nome);
    riga_nome->addWidget(etichetta(QStringLiteral(".adif"), this, kTesto, 10));
    riga_nome->addStretch(1);
    lay->addLayout(riga_nome);

    auto* riga_azioni = new QHBoxLayout;
    auto* b_carica = pulsante(T("unisci_e_carica"), "btn_unisci_carica", uguale("#38A169"), uguale("#2F855A"),
                              kBianco, this);
    auto* b_salva = pulsante(T("unisci_e_salva"), "btn_unisci_salva", uguale("#718096"), uguale("#4A5568"), kBianco,
                             this);
    riga_azioni->addWidget(b_carica, 1);
    riga_azioni->addWidget(b_salva, 1);
    lay->addLayout(riga_azioni);

    connect(b_adif, &QPushButton::clicked, this, &UnisciDialog::aggiungi_file);
    connect(b_cbr, &QPushButton::clicked, this, &UnisciDialog::aggiungi_cbr);
    connect(b_rimuovi, &QPushButton::clicked, this, &UnisciDialog::rimuovi_ultimo);
    connect(b_carica, &QPushButton::clicked, this, [this] { unisci(false); });
    connect(b_salva, &QPushButton::clicked, this, [this] { unisci(true); });
    solo_principale_predefinito(this);
}

void UnisciDialog::aggiungi_file()
{
    aggiungi_da_dialogo(T("dv_sel_adif"), QStringLiteral("ADIF files (*.adi *.adif);;All files (*.*)"));
}

void UnisciDialog::aggiungi_cbr()
{
    aggiungi_da_dialogo(T("dv_sel_cabrillo"), QStringLiteral("Cabrillo files (*.cbr *.log *.txt);;All files (*.*)"));
}

// Shared by both add buttons, which differ only in title and filter. Paths are compared as exact
// strings with the list as it grows, so a repeat within one selection is dropped too. The order of
// adding is kept, and the widget is redrawn only if something was added.
void UnisciDialog::aggiungi_da_dialogo(const QString& titolo, const QString& filtri)
{
    bool cambiata = false;
    for (const QString& path : prompts().open_files(this, titolo, filtri)) {
        if (path.isEmpty() || files.contains(path))
            continue;
        files << path;
        cambiata = true;
    }
    if (cambiata)
        ridisegna_lista();
}

void UnisciDialog::rimuovi_ultimo()
{
    if (files.isEmpty())
        return;
    files.removeLast();
    ridisegna_lista();
}

void UnisciDialog::ridisegna_lista()
{
    m_lista->clear();
    // The type and the name go into one two-argument arg() call, so a file name that itself
    // contains %1 or %3 is not taken for a place marker. Numbering starts at 1: files[0] is shown
    // as "1.".
    for (qsizetype i = 0; i < files.size(); ++i)
        m_lista->addItem(QStringLiteral("  %1. %2 %3")
                             .arg(i + 1)
                             .arg(unione::tipo_file(files[i]), QFileInfo(files[i]).fileName()));
    m_conteggio->setText(QStringLiteral("%1 file selezionati").arg(files.size()));
}

void UnisciDialog::_log(const QString& testo)
{
    m_riepilogo->appendPlainText(testo);
}

// Checks, merges, optionally saves, then stores the result, in that order. Each early return
// leaves risultato_qsos and risultato_nome as they were, so a run that stops midway keeps the
// result of an earlier saved one.
void UnisciDialog::unisci(bool salva_file)
{
    if (files.size() < 2) {
        prompts().warning(this, T("attenzione"), T("unisci_warn"));
        return;
    }
    m_riepilogo->clear();

    // The options are read once, before any question is asked. The tolerance goes on as the raw
    // text of its field and is not parsed here.
    const unione::Opzioni opzioni{var_dedup_esatto->isChecked(), var_dedup_60s->isChecked(), entry_tol_sec->text(),
                                  var_sort->isChecked()};
    // Reading and sorting many files takes a while: the busy cursor until a question or the end.
    LavoroInCorso lavoro(m_conteggio, T("unione_in_corso"));
    // The callbacks hold references to this window and to the local busy indicator, so they must
    // not be kept beyond this call.
    unione::Domande domande;
    domande.riga = [this](const QString& r) { _log(r); };
    // The busy state ends before the message opens. A single run can reach fine() here, in the
    // callsign question and again after the merge, so it has to tolerate repeated calls.
    domande.file_non_letti = [this, &lavoro](const QStringList& errori) {
        lavoro.fine();
        prompts().warning(this, QStringLiteral("Avviso"), QStringLiteral("File non letti:\n") + errori.join('\n'));
    };
    domande.scegli_callsign = [this, &lavoro](const QList<unione::CallsignFile>& c) {
        lavoro.fine();
        return _chiedi_callsign(c);
    };
    const unione::Esito e = unione::unisci(files, opzioni, domande);
    lavoro.fine();
    if (!e.completato)
        return;

    const QString base = unione::nome_base(entry_nome->text(), oggi());
    // Only a failed write stops here. Cancelling the file chooser or declining the confirmation
    // also returns true, and the merged list is still stored.
    if (salva_file && !salva(e.qsos, base))
        return;
    risultato_qsos = e.qsos;
    risultato_nome = base;

    // Save mode skips this block: salva() has already shown its own message and the window stays
    // open. Otherwise the operator reads the totals first, and accept() closes the window with the
    // result already stored.
    if (!salva_file) {
        prompts().info(this, QStringLiteral("Successo"),
                       QStringLiteral("Unione completata!\n\nFile uniti: %1\nQSO originali: %2\n"
                                      "Duplicati rimossi: %3\nQSO nel log finale: %4")
                           .arg(files.size())
                           .arg(e.letti)
                           .arg(e.rimossi())
                           .arg(e.qsos.size()));
        accept();
    }
}

bool UnisciDialog::salva(const QsoList& qsos, const QString& base)
{
    const QString path = prompts().save_file(this, T("dv_salva_adif_unito"), base + QStringLiteral(".adif"),
                                             QStringLiteral(".adif"), QStringLiteral("ADIF files (*.adif)"));
    if (path.isEmpty())
        return true; // nothing written; the run still stores its result
    // The merged files are not the log on screen.
    LudranoApp* app = app_sopra(this);
    // Still empty after the check below only when there is no main window above this one; with a
    // main window, an empty answer means no write and ends the method.
    std::optional<LudranoApp::ScritturaConfermata> conferma;
    if (app && !(conferma = app->_conferma_scrittura(this, path, {LudranoApp::Scrittura::AltriRecord, qsos.size()})))
        return true;
    try {
        // One writer serves both routes, with or without a main window. The ADIF bytes are built
        // inside it, so an exception while building them reaches the same handler as one from the
        // write.
        const auto scrivi = [&] { scrivi_file_atomico(path, unione::bytes_adif_unito(qsos)); };
        if (conferma)
            app->_scrivi_confermata(*conferma, scrivi);
        else
            scrivi();
    } catch (const std::exception& ex) {
        prompts().error(this, QStringLiteral("Errore"), QStringLiteral("Impossibile salvare:\n") + QString::fromUtf8(ex.what()));
        return false;
    }
    const QString nome = QFileInfo(path).fileName();
    _log(QStringLiteral("Salvato: ") + nome);
    prompts().info(this, QStringLiteral("Salvato"),
                   QStringLiteral("File ADIF salvato:\n%1\n%2 QSO").arg(nome).arg(qsos.size()));
    return true;
}

// Asks which callsign applies when the files carry several. The answer is empty only when there is
// no callsign to offer; once the window has opened, some callsign is always returned, even if the
// operator dismisses it.
std::optional<QString> UnisciDialog::_chiedi_callsign(const QList<unione::CallsignFile>& calls_per_file)
{
    const QStringList distinti = unione::callsign_distinti(calls_per_file);
    if (distinti.isEmpty())
        return std::nullopt;

    QDialog d(this, Qt::Dialog | Qt::WindowStaysOnTopHint);
    d.setObjectName(QStringLiteral("dlg_callsign"));
    d.setWindowTitle(T("call_difformi") + QStringLiteral(" — Dupe Check"));
    d.setModal(true);
    solo_altezza(&d, 480, 380, 0);

    auto* lay = new QVBoxLayout(&d);
    lay->addWidget(etichetta(T("call_difformi"), &d, uguale("#C05621"), 11, true));
    lay->addWidget(etichetta(T("call_quale"), &d, kTesto, 10));
    auto* gruppo = new QButtonGroup(&d);
    QList<QRadioButton*> scelte;
    for (const QString& c : distinti) {
        auto* rb = new QRadioButton(c, &d);
        QFont f = rb->font();
        f.setBold(true);
        rb->setFont(f);
        gruppo->addButton(rb);
        lay->addWidget(rb);
        scelte << rb;
    }
    // The list cannot be empty here because of the early return above. Checking the first entry
    // means Confirm has an answer even if nothing is touched, and it matches the starting value of
    // scelto.
    scelte.constFirst()->setChecked(true);
    lay->addWidget(etichetta(T("dv_oppure_man"), &d, kGrigio, 9));
    auto* manuale = new QLineEdit(&d);
    manuale->setObjectName(QStringLiteral("entry_manuale"));
    manuale->setFixedWidth(180);
    manuale->setPlaceholderText(T("dv_ph_qa8clb"));
    lay->addWidget(manuale, 0, Qt::AlignHCenter);
    lay->addWidget(etichetta(T("call_dettaglio"), &d, kTesto, 10, true));
    auto* dettaglio = new QListWidget(&d);
    dettaglio->setFixedHeight(100);
    for (const auto& [nome, call] : calls_per_file)
        dettaglio->addItem(QStringLiteral("%1: %2").arg(nome, call));
    lay->addWidget(dettaglio);
    lay->addStretch(1);
    auto* conferma = pulsante(T("conferma_btn"), "conferma_btn", uguale("#38A169"), uguale("#2F855A"), kBianco, &d);
    lay->addWidget(conferma);

    QString scelto = distinti.constFirst(); // closing the window any other way keeps the first
    // Capturing locals by reference works because exec() below blocks until the window closes, so
    // they outlive every click.
    connect(conferma, &QPushButton::clicked, &d, [&] {
        // Typed text wins over the radio buttons once trimmed and upper-cased: " qa8clb " becomes
        // "QA8CLB". Blanks alone count as empty and leave the choice to the checked button.
        const QString m = manuale->text().trimmed().toUpper();
        if (!m.isEmpty())
            scelto = m;
        else
            for (QRadioButton* rb : scelte)
                if (rb->isChecked())
                    scelto = rb->text();
        d.accept();
    });
    // The return code is not needed, since only Confirm changes scelto. Checking the second
    // callsign and then closing the window still returns the first.
    d.exec();
    return scelto;
}

} // namespace ludrano
