#pragma once
// The confirmation downloads from LoTW and eQSL: a since-date, one download on a worker while
// the window stays live, the reading of the report on the same worker (Cancel, closing the
// window or the program's end stop the request and the reading alike), then, back on the UI
// thread, the merge into the open log as it is by then (or, for eQSL, the review of the
// unconfirmed records).

#include "core/conferme.h"
#include "core/qso.h"
#include "gui/lavoro_rete.h"
#include "net/downloaders.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace ludrano {

class LudranoApp;

class DownloadDialog : public QDialog {
    Q_OBJECT

public:
    // Starts the download; its outcome is handled when the worker hands it back.
    virtual void _scarica() = 0;
    // A download, or the merge that follows it, is under way.
    bool in_corso() const { return m_lavoro.in_corso() || m_unione != nullptr; }

    QLineEdit* entry_data = nullptr;
    QLabel* lbl_stato = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* btn_scarica = nullptr;
    // Runs on the worker at each look the check of the reply and the reading take at their stop
    // flag (tests hold it there).
    std::function<void()> passo_lettura;
    // Runs on the worker each time the merge is about to be worked out (tests hold it there).
    std::function<void()> passo_unione;

protected:
    DownloadDialog(LudranoApp* parent, const QString& titolo, const QString& marca, const QString& utente, QSize dim);
    void aggiungi_data(const QString& didascalia, const QString& segnaposto);
    void aggiungi_fondo(const QString& testo_scarica);
    void stato(const QString& testo, const char* colore);
    // The typed date in the service's form; nothing (after a warning) when it cannot be read.
    std::optional<QString> data_digitata(const char* formato);
    // Disables the button and runs the bar before the request; the reverse after it.
    void inizio(const QString& testo);
    void blocca();
    void fine();

    // How the worker reads the report: with `campo_date`, the records keyed for the merge as well
    // (dated `oggi` when they carry no date); stopped by `fermo`.
    struct Lettura {
        QString campo_date;
        QDate oggi;
        bool non_confermati = false; // the unconfirmed records too (the eQSL review of them)
        std::shared_ptr<std::atomic<bool>> fermo = std::make_shared<std::atomic<bool>>(false);
        std::function<void()> passo;
    };
    // What the worker hands back: the client's outcome and, on success, the records read.
    struct Scaricato {
        net::EsitoDownload esito; // its text cleared once read
        qsizetype eor = 0;        // the record marks the reader read
        QsoList record;
        std::shared_ptr<const conferme::Conferme> conferme; // the records keyed for the merge
        QsoList non_confermati;   // conferme::non_confermati of the records, when asked for
        QString errore_lettura;   // the reader failed
        bool fermato = false;     // the reading was stopped: nothing of it is used
    };
    // Reads the text of a successful download on the worker (a report may hold 100,000 contacts).
    static Scaricato leggi(net::EsitoDownload e, const Lettura& come);
    // Starts the run: `richiesta` and then the reading on the worker, the outcome to `dopo` on
    // the UI thread. Cancel raises the reading's flag and calls `annulla_client`; `richiesta`
    // gets the reading's stop for the check of what the service answered.
    using Richiesta = std::function<net::EsitoDownload(const std::function<bool()>& fermato)>;
    void avvia_download(Richiesta richiesta, std::function<void()> annulla_client, Lettura lettura,
                        std::function<void(const Scaricato&)> dopo);
    // The common end of a run: false when the run was cancelled or failed (both already shown).
    bool esito_valido(const Scaricato& s, const char* chiave_errore);
    // Works the merge out on the worker against a copy of the log, then takes it into the log
    // as it is by then (worked out again when the log changed meanwhile); `poi` gets the outcome
    // once it stands in the log and the grid shows it, with the unmatched records reduced too
    // when `riduci`. Cancel leaves the window open with nothing merged; closing it merges nothing.
    void unisci(std::shared_ptr<const conferme::Conferme> c, const QString& campo_rcvd, const QString& campo_date,
                bool riduci, std::function<void(const conferme::EsitoMerge&)> poi);
    struct Unione;
    void unisci_giro(std::shared_ptr<Unione> u);
    void copia_avanti(std::shared_ptr<Unione> u);
    void lavora(std::shared_ptr<Unione> u);
    // The end of a merge: the summary (`poi`) once it stands in the log, or the word that it was
    // cancelled.
    void fine_unione(std::shared_ptr<Unione> u, const conferme::EsitoMerge* m);
    // The counts of the merge (matched, changed, without a match) and, when some records
    // matched nothing, the offer to save `da_salvare`.
    void riepilogo(QWidget* sopra, const conferme::EsitoMerge& m, int scaricati, const QsoList& da_salvare,
                   const QString& sorgente);
    // Cancel: ends the run under way, or closes the window when none is.
    void annulla_o_chiudi();
    void done(int r) override;

    LudranoApp* app_ref;
    QVBoxLayout* m_layout = nullptr;
    QList<QWidget*> m_durante; // inputs read when the run starts, locked while it goes on
    LavoroRete m_lavoro;
    std::shared_ptr<Unione> m_unione; // the merge under way
};

class LotwDownloadDialog : public DownloadDialog {
    Q_OBJECT

public:
    LotwDownloadDialog(LudranoApp* parent, const QString& lw_user, const QString& lw_pass,
                       const QString& default_call = {});
    void _scarica() override;

    std::shared_ptr<net::LotwDownloader> downloader;
    QLineEdit* entry_call = nullptr;

private:
    void dopo_download(const Scaricato& s);
};

class EqslDownloadDialog : public DownloadDialog {
    Q_OBJECT

public:
    EqslDownloadDialog(LudranoApp* parent, const QString& eq_user, const QString& eq_pass, const QString& eq_qth = {});
    void _scarica() override;

    // The profile's stored date, or empty.
    QString _carica_ultima_data();
    QString _lbl_ultima_data() const;
    // Stores eqsl_last_download in the active profile through the profiles writer; silent.
    void _salva_ultima_data(const QString& data_str);

    std::shared_ptr<net::EqslDownloader> downloader;
    QRadioButton *rb_merge = nullptr, *rb_unconf = nullptr;
    QLabel* lbl_ultima = nullptr;

private:
    void dopo_download(const Scaricato& s, bool unconf, const QString& data);

    QString m_ultima;
};

} // namespace ludrano
