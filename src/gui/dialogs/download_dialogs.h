#pragma once
// The confirmation downloads from LoTW and eQSL: a since-date, one download on the UI thread,
// then the merge into the open log (or, for eQSL, the review of the unconfirmed records).

#include "net/downloaders.h"

#include <QDialog>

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
    virtual void _scarica() = 0;

    QLineEdit* entry_data = nullptr;
    QLabel* lbl_stato = nullptr;
    QProgressBar* progress = nullptr;
    QPushButton* btn_scarica = nullptr;

protected:
    DownloadDialog(LudranoApp* parent, const QString& titolo, const QString& marca, const QString& utente, QSize dim);
    void aggiungi_data(const QString& didascalia, const QString& segnaposto);
    void aggiungi_fondo(const QString& testo_scarica);
    void stato(const QString& testo, const char* colore);
    // The typed date in the service's form; nothing (after a warning) when it cannot be read.
    std::optional<QString> data_digitata(const char* formato);
    // Disables the button and runs the bar before the request; the reverse after it.
    void inizio(const QString& testo);
    void fine();
    static int conta_record(const QString& adif);

    LudranoApp* app_ref;
    QVBoxLayout* m_layout = nullptr;
};

class LotwDownloadDialog : public DownloadDialog {
    Q_OBJECT

public:
    LotwDownloadDialog(LudranoApp* parent, const QString& lw_user, const QString& lw_pass,
                       const QString& default_call = {});
    void _scarica() override;

    std::unique_ptr<net::LotwDownloader> downloader;
    QLineEdit* entry_call = nullptr;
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

    std::unique_ptr<net::EqslDownloader> downloader;
    QRadioButton *rb_merge = nullptr, *rb_unconf = nullptr;
    QLabel* lbl_ultima = nullptr;

private:
    QString m_ultima;
};

} // namespace ludrano
