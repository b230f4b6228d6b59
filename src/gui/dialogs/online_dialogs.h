#pragma once
// The five upload windows (Cloudlog, Club Log, LoTW, eQSL, QO-100 DX Club) on one shared
// base: the scope choice, a progress bar, a log pane, the upload and Cancel buttons; and the
// progress window of the SWL side log's upload.
//
// A run goes on a worker (LavoroServizio) while the window stays live: the worker sends copies
// of the records its list held when the run started (timers may append to the log meanwhile),
// made a slice per turn of the event loop and freed off the UI thread at the end, and each
// outcome comes back to the window as a queued call. Cancel, the title bar and the
// closing program stop the run: the request in flight is aborted, nothing more is sent, logged
// or summed up. A window closed during a run is deleted once its worker has returned.

#include "core/qso.h"
#include "gui/lavoro_servizio.h"
#include "net/uploaders.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace ludrano {

class UploadDialog : public QDialog {
    Q_OBJECT

public:
    // "tutti" (the active list) or "coda" (the export queue).
    QString var_scope() const;
    // Appends a line to the log pane and scrolls to its end.
    void _log(const QString& testo);
    // One run (the upload button); it returns at once, the run goes on its worker.
    virtual void _avvia_upload() = 0;
    // Sets the stop flag, stops the run and closes the window (Cancel, the title bar).
    void _chiudi();
    // A run (or the Cloudlog key check) is still on its worker, or its records are being copied.
    bool in_corsa() const;
    // Runs on the UI thread before each slice of a run's copy of its records (tests close the
    // window there).
    static inline std::function<void()> passo_copia;
    // Closed, and only waiting for its worker to return.
    bool chiusa() const { return m_chiusa; }
    // Stops the run of every upload window of `finestra` and closes them (the program closes).
    static void ferma_tutte(QWidget* finestra);

    bool _annulla = false;
    QProgressBar* progress = nullptr;
    QLabel* lbl_progress = nullptr;
    QPlainTextEdit* txt_log = nullptr;
    QPushButton* btn_carica = nullptr;
    QPushButton* btn_annulla = nullptr;
    QRadioButton *rb_tutti = nullptr, *rb_coda = nullptr;

    void done(int r) override;

protected:
    UploadDialog(QWidget* parent, QsoList* qsos_visibili, QsoList qsos_coda, const QString& marca,
                 const QString& titolo, const QString& sottotitolo, int altezza);

    void aggiungi_scope(const char* chiave_tutti, const char* chiave_coda);
    void aggiungi_progresso(bool con_etichetta, int altezza_log);
    void aggiungi_pulsanti(const QString& testo_carica, const QString& testo_annulla, int pt_carica = 11);
    // The records of the chosen scope, as they stand now.
    QsoList lista_scelta() const;
    // Copies of the records for a worker, which never reads the log's own; whoever lets go of
    // them last sends them to a pool thread to be freed.
    struct Copie {
        QsoList record;
        ~Copie();
    };
    using CopiePronte = std::function<void(std::shared_ptr<const Copie>)>;
    // Copies `lista` a slice per turn of the event loop, then hands the copies to `poi`; a
    // window closed meanwhile drops them. The upload button stays off throughout.
    void con_copie(const QsoList& lista, CopiePronte poi);
    // A run is being prepared or is on its worker.
    bool occupata() const { return m_copiando || m_lavoro.in_corso(); }
    // A further job of the window (the Cloudlog key check): stopped with it, and the window
    // waits for it before it goes.
    void segui(LavoroServizio& lavoro);

    enum class Tipo { Caricato, Duplicato, Errore };
    struct Riga {
        Tipo tipo;
        QString log;
        QString errore;  // the entry of the error list
    };
    // The log line of a Cloudlog or Club Log record outcome.
    static Riga riga_di(const net::EsitoUpload& e, const QString& call, const QString& testo_dup);
    struct Conteggi {
        int ok = 0, dup = 0, err = 0;
        QStringList errori;
    };
    // The progress text of record i of n (UI thread).
    using TestoProgresso = std::function<QString(int i, int n, const QString& call)>;
    // Sends one record and reads the outcome (worker).
    using Invio = std::function<Riga(const Qso&)>;
    // The per-record run: `riepilogo` follows on the UI thread unless the run was stopped.
    // `interrompi` aborts the client's request in flight.
    void corsa_per_record(const QsoList& lista, TestoProgresso testo, Invio invia, std::function<void()> interrompi,
                          std::chrono::milliseconds pausa, std::function<void(const Conteggi&)> riepilogo);
    // The single-transfer run of Club Log's whole log and of eQSL: `invia` runs on the worker,
    // `riepilogo` on the UI thread after the log line, unless the run was stopped.
    void trasferimento(const QString& testo_in_corso, const QsoList& lista,
                       std::function<net::Esito(const QsoList&)> invia, std::function<void()> interrompi,
                       std::function<void(bool ok, const QString& msg)> riepilogo);

    QsoList* qsos_visibili;
    QsoList qsos_coda;
    // The contacts shown in the main window as they now are (over it, its view whatever list
    // that is at this moment; else the list given).
    const QsoList& visibili() const;
    QVBoxLayout* m_layout = nullptr;
    LavoroServizio m_lavoro;

private:
    void lavoro_finito();
    void copia_avanti(QsoList lista, std::shared_ptr<CopiaLog> copia, CopiePronte poi);

    std::vector<LavoroServizio*> m_lavori;
    bool m_chiusa = false;
    bool m_copiando = false;
};

class CloudlogUploadDialog : public UploadDialog {
    Q_OBJECT
public:
    CloudlogUploadDialog(QWidget* parent, QsoList* qsos_visibili, QsoList qsos_coda, const QString& cl_url,
                         const QString& cl_key, const QString& cl_station);
    void _avvia_upload() override;
    // The key check, on a worker of its own: it may run between two requests of an upload.
    void _test();

    std::shared_ptr<net::CloudlogUploader> uploader;
    QLabel* lbl_test = nullptr;
    QPushButton* btn_test = nullptr;

private:
    LavoroServizio m_test;
};

class ClublogUploadDialog : public UploadDialog {
    Q_OBJECT
public:
    ClublogUploadDialog(QWidget* parent, QsoList* qsos_visibili, QsoList qsos_coda, const QString& cb_email,
                        const QString& cb_password, const QString& cb_callsign, const QString& cb_api);
    void _avvia_upload() override;

    std::shared_ptr<net::ClublogUploader> uploader;
    std::chrono::milliseconds pausa{300};
};

class LotwUploadDialog : public UploadDialog {
    Q_OBJECT
public:
    LotwUploadDialog(QWidget* parent, QsoList* qsos_visibili, QsoList qsos_coda, const QString& tqsl_path,
                     const QString& station_location);
    void _avvia_upload() override;

    const QString tqsl_path;
    const QString station_location;
    QLineEdit* entry_pw = nullptr;
    std::chrono::milliseconds timeout_tqsl{180000};
};

class EqslUploadDialog : public UploadDialog {
    Q_OBJECT
public:
    EqslUploadDialog(QWidget* parent, QsoList* qsos_visibili, QsoList qsos_coda, const QString& eq_user,
                     const QString& eq_pass, const QString& eq_qth);
    void _avvia_upload() override;

    std::shared_ptr<net::EqslUploader> uploader;
};

class QO100UploadDialog : public UploadDialog {
    Q_OBJECT
public:
    QO100UploadDialog(QWidget* parent, QsoList* qsos_visibili, const QString& api_key, const QString& station_callsign,
                      const QString& my_grid);
    void _avvia_upload() override;

    QsoList qsos_qo100;
    std::shared_ptr<net::QO100Uploader> uploader;
    std::chrono::milliseconds pausa{200};
};

// The progress window of the SWL side log's upload to eQSL, a modal child of the review window:
// the upload runs on its worker, the outcome is shown over the review window, and Cancel (or
// the review window going) stops it: the request in flight is aborted and nothing is shown.
class SwlUploadDialog : public QDialog {
    Q_OBJECT
public:
    SwlUploadDialog(QWidget* parent, const QString& eq_user, const QString& eq_pass);
    // Reads the side log at `path` and sends its text, both on the worker; returns at once.
    void avvia(const QString& path);
    bool in_corsa() const { return m_lavoro.in_corso(); }
    void done(int r) override;
    // The review window is going: the upload is stopped and its worker, whose read of the side
    // log grows with the file, is left to end on its own under `proprietario`, which the
    // review's closing does not wait for.
    void lascia(QWidget* proprietario);
    // Runs on the worker before it reads the side log (tests hold it there).
    static inline std::function<void()> passo_lettura;

    std::shared_ptr<net::EqslUploader> uploader;
    QPushButton* btn_annulla = nullptr;

private:
    // Hides this window and shows the outcome above the review.
    void chiudi_con(bool ok, const QString& titolo, const QString& testo);
    LavoroServizio m_lavoro;
};

} // namespace ludrano
