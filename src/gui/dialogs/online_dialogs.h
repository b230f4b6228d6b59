#pragma once
// The five upload windows (Cloudlog, Club Log, LoTW, eQSL, QO-100 DX Club) on one shared
// base: the scope choice, a progress bar, a log pane, the upload and Cancel buttons.
//
// Transfers run on the UI thread; before each request the window repaints and handles
// pending input, which is where Cancel takes effect. A run iterates the records its list held
// when it started (timers may append to the log meanwhile), and a window closed during a run
// is only deleted once its run has returned.

#include "core/qso.h"
#include "net/uploaders.h"

#include <QDialog>

#include <chrono>
#include <functional>
#include <memory>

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
    // One run (the upload button).
    virtual void _avvia_upload() = 0;
    // Sets the stop flag and closes the window (Cancel, the title bar).
    void _chiudi();
    bool in_corsa() const { return m_in_corsa > 0; }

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
    // Repaints and handles pending input; false when the window was closed meanwhile.
    bool gestisci_input();

    // Keeps the window alive while a run is on the stack.
    class Corsa {
    public:
        explicit Corsa(UploadDialog* d);
        ~Corsa();

    private:
        UploadDialog* m_d;
    };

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
    // The per-record run: false when it was cancelled (no summary then).
    bool corsa_per_record(const QsoList& lista, const std::function<QString(int i, int n, const Qso&)>& etichetta,
                          const std::function<Riga(const Qso&)>& invia, std::chrono::milliseconds pausa,
                          Conteggi& c);
    // The single-transfer run of Club Log's whole log and of eQSL: false when cancelled.
    bool inizia_trasferimento(const QString& testo_in_corso);
    void fine_trasferimento(bool ok, const QString& msg);

    QsoList* qsos_visibili;
    QsoList qsos_coda;
    QVBoxLayout* m_layout = nullptr;

private:
    int m_in_corsa = 0;
    bool m_chiusa = false;
};

class CloudlogUploadDialog : public UploadDialog {
    Q_OBJECT
public:
    CloudlogUploadDialog(QWidget* parent, QsoList* qsos_visibili, QsoList qsos_coda, const QString& cl_url,
                         const QString& cl_key, const QString& cl_station);
    void _avvia_upload() override;
    void _test();

    std::unique_ptr<net::CloudlogUploader> uploader;
    QLabel* lbl_test = nullptr;
    QPushButton* btn_test = nullptr;
};

class ClublogUploadDialog : public UploadDialog {
    Q_OBJECT
public:
    ClublogUploadDialog(QWidget* parent, QsoList* qsos_visibili, QsoList qsos_coda, const QString& cb_email,
                        const QString& cb_password, const QString& cb_callsign, const QString& cb_api);
    void _avvia_upload() override;

    std::unique_ptr<net::ClublogUploader> uploader;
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

    std::unique_ptr<net::EqslUploader> uploader;
};

class QO100UploadDialog : public UploadDialog {
    Q_OBJECT
public:
    QO100UploadDialog(QWidget* parent, QsoList* qsos_visibili, const QString& api_key, const QString& station_callsign,
                      const QString& my_grid);
    void _avvia_upload() override;

    QsoList qsos_qo100;
    std::unique_ptr<net::QO100Uploader> uploader;
    std::chrono::milliseconds pausa{200};
};

} // namespace ludrano
